// The command-processor loop of a session (see launcher.h).
#include "launcher/launcher.h"

#include "platform/files.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vx {

namespace {

constexpr std::array<const char*, 6> SUITE_PROGRAMS = {"VX-MENU", "VX-GEN", "VX-OPT", "VX-STR", "VX-UTL", "VX-PS4"};

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The text after the command word and the one blank that ends it.
std::string rest_after(const std::string& line, size_t command_length) {
    std::string rest = line.substr(std::min(line.size(), command_length));
    if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.erase(0, 1);
    return rest;
}

}  // namespace

BatchLine classify_batch_line(const std::string& raw) {
    BatchLine b;
    std::string line = raw;
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    size_t start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    line.erase(0, start);
    if (!line.empty() && line[0] == '@') line.erase(0, 1);  // @ only keeps the line itself from being echoed
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) return b;
    const std::string command = upper(words[0]);
    if (command == "ECHO") {
        const std::string rest = rest_after(line, 4);
        const std::string what = upper(rest);
        if (what == "ON") b.kind = BatchLine::Kind::echo_on;
        else if (what == "OFF") b.kind = BatchLine::Kind::echo_off;
        else b.kind = BatchLine::Kind::echo_text, b.text = rest;
        return b;
    }
    if (command == "ECHO.") {
        b.kind = BatchLine::Kind::echo_text;
        return b;
    }
    if (command == "REM") {
        b.kind = BatchLine::Kind::remark;
        b.text = line;
        return b;
    }
    if (command == "EDIT" && words.size() >= 2) {
        b.kind = BatchLine::Kind::edit;
        b.text = rest_after(line, 4);
        while (!b.text.empty() && (b.text.front() == ' ' || b.text.front() == '\t')) b.text.erase(0, 1);
        return b;
    }
    // A program of the suite, written with or without ".EXE"/".COM".
    std::string name = command;
    for (const char* ext : {".EXE", ".COM"}) {
        const std::string e = ext;
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            name.erase(name.size() - e.size());
    }
    if (std::find(SUITE_PROGRAMS.begin(), SUITE_PROGRAMS.end(), name) != SUITE_PROGRAMS.end()) {
        b.kind = BatchLine::Kind::program;
        b.program = name;
        b.args.assign(words.begin() + 1, words.end());
        return b;
    }
    b.kind = BatchLine::Kind::refused;
    b.text = line;
    return b;
}

std::vector<std::string> batch_lines(const std::string& bytes) {
    return text_lines(std::string_view(bytes).substr(0, bytes.find('\x1A')));
}

std::vector<std::string> editor_words(const char* visual, const char* editor) {
    for (const char* chosen : {visual, editor}) {
        if (chosen == nullptr) continue;
        std::vector<std::string> words = words_of(chosen);
        if (!words.empty()) return words;
    }
    return {"vi"};
}

namespace {

// Runs one program of the suite; what it wrote as CONTINUE.BAT, if anything.
// The batch file taken before is removed first; when it cannot be, nothing
// runs and `stopped` is set.
std::optional<std::string> run_program(const LauncherHost& host, const std::string& program,
                                       const std::vector<std::string>& args, SessionEnd& end, bool& stopped) {
    if (!host.remove_batch()) {
        host.show(BATCH_NOT_REMOVED);
        stopped = true;
        return std::nullopt;
    }
    end.exit_status = host.run(program, args);
    ++end.programs;
    return host.read_batch();
}

}  // namespace

SessionEnd run_session(const LauncherHost& host, const std::vector<std::string>& first_args) {
    SessionEnd end;
    bool stopped = false;  // the batch file could not be removed
    std::optional<std::string> batch = run_program(host, FIRST_PROGRAM, first_args, end, stopped);
    bool echo = false;  // the launcher runs with the echo off, as a batch that set "echo off"
    while (batch && !stopped) {
        const std::vector<std::string> lines = batch_lines(*batch);
        std::optional<std::string> next;  // the batch file a program of this one wrote
        for (const std::string& raw : lines) {
            const BatchLine b = classify_batch_line(raw);
            switch (b.kind) {
                case BatchLine::Kind::empty:
                    break;
                case BatchLine::Kind::echo_on:
                    echo = true;
                    break;
                case BatchLine::Kind::echo_off:
                    echo = false;
                    break;
                case BatchLine::Kind::echo_text:
                    host.show(b.text);
                    break;
                case BatchLine::Kind::remark:
                    if (echo) host.show(b.text);
                    break;
                case BatchLine::Kind::refused:
                    host.show("CONTINUE.BAT: not a program of the suite, not run: " + b.text);
                    break;
                case BatchLine::Kind::edit: {
                    const std::string refused = host.edit(b.text);
                    if (!refused.empty()) host.show(refused);
                    break;
                }
                case BatchLine::Kind::program:
                    next = run_program(host, b.program, b.args, end, stopped);
                    break;
            }
            if (next || stopped) break;
        }
        // A batch file whose programs wrote none has run to its end; a new
        // one is taken from its start.
        batch = std::move(next);
    }
    return end;
}

}  // namespace vx

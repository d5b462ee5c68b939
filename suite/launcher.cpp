// The command-processor loop of a session (see launcher.h).
#include "suite/launcher.h"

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

int run_session(const LauncherHost& host, const std::vector<std::string>& first_args) {
    int programs = 0;
    host.run(FIRST_PROGRAM, first_args);
    ++programs;
    std::optional<std::string> batch = host.read_batch();
    bool echo = false;  // the launcher runs with the echo off, as a batch that set "echo off"
    while (batch) {
        const std::vector<std::string> lines = batch_lines(*batch);
        bool changed = false;  // a program left another CONTINUE.BAT, or none
        std::optional<std::string> next;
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
                case BatchLine::Kind::program:
                    host.run(b.program, b.args);
                    ++programs;
                    next = host.read_batch();
                    changed = next != batch;
                    break;
            }
            if (changed) break;
        }
        // A batch file that its programs left as it was has run to its end;
        // a new one is taken from its start; a deleted one ends the session.
        if (!changed) break;
        batch = std::move(next);
    }
    return programs;
}

}  // namespace vx

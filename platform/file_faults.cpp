/*
 * Makes chosen file operations fail by counting them against the faults read from VX_FAULT. The
 * first check parses the setting into one process-wide list, and later checks use that list with
 * its running counts. A check first updates the count of each matching fault and only then raises
 * an error, so it has to be called before the real operation if that operation is not to happen.
 */
#include "platform/file_faults.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/process.h"

namespace vx {

namespace {

struct FileFault {
    std::string program;  // empty: every program
    FileOperation operation = FileOperation::write;
    long nth = 1;
    bool and_later = false;
    int error = 0;
    std::string file;     // empty: every file; ".EXT": an extension
    // Kept per fault, so two faults with different files or programs count different operations.
    long seen = 0;        // operations counted so far
};

struct FaultSetting {
    bool loaded = false;
    std::vector<FileFault> faults;
};

FaultSetting& setting() {
    static FaultSetting s;
    return s;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Empty pieces are kept: "a,,b" gives three parts and an empty text gives one. A stray comma in
// VX_FAULT therefore reaches parse_fault as an empty fault and is refused.
std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::optional<long> whole_number(std::string_view text) {
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so "3x", a leading blank and a value too large for long
    // are refused. A minus sign is accepted here; the callers check the range.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<FileFault> parse_fault(std::string_view text) {
    FileFault fault;
    if (const size_t slash = text.find('/'); slash != std::string_view::npos) {
        fault.program = upper(text.substr(0, slash));
        text.remove_prefix(slash + 1);
        // An empty program name means every program, so a bare leading slash is refused rather
        // than widening the fault.
        if (fault.program.empty()) return std::nullopt;
    }
    const auto fields = split(text, ':');
    if (fields.size() < 3 || fields.size() > 4) return std::nullopt;
    if (fields[0] == "open") fault.operation = FileOperation::open;
    else if (fields[0] == "read") fault.operation = FileOperation::read;
    else if (fields[0] == "write") fault.operation = FileOperation::write;
    else return std::nullopt;
    std::string_view count = fields[1];
    // "1+" becomes nth 1 with and_later set; a lone "+" leaves an empty count, which whole_number
    // refuses.
    if (!count.empty() && count.back() == '+') {
        fault.and_later = true;
        count.remove_suffix(1);
    }
    const auto nth = whole_number(count);
    const auto error = whole_number(fields[2]);
    if (!nth || *nth < 1 || !error || *error < 1 || *error > 255) return std::nullopt;
    fault.nth = *nth;
    fault.error = static_cast<int>(*error);
    if (fields.size() == 4) {
        fault.file = upper(fields[3]);
        if (fault.file.empty()) return std::nullopt;
    }
    return fault;
}

void load_setting() {
    FaultSetting& s = setting();
    // Set before parsing, so a bad setting is reported once and not again at each operation.
    s.loaded = true;
    s.faults.clear();
    const char* value = std::getenv("VX_FAULT");
    if (value == nullptr || *value == '\0') return;
    // Collected apart from the shared list, so one bad part leaves no faults at all, even when the
    // parts before it were good.
    std::vector<FileFault> faults;
    for (std::string_view part : split(value, ',')) {
        auto fault = parse_fault(part);
        if (!fault) {
            std::fprintf(stderr, "VX_FAULT: \"%s\" is no fault setting (OPERATION:N[+]:ERROR[:FILE]); no fault injected\n",
                         value);
            return;
        }
        faults.push_back(std::move(*fault));
    }
    s.faults = std::move(faults);
}

// The file's own name: what follows the last drive colon or backslash.
bool names_file(const std::string& wanted, std::string_view dos_name) {
    if (wanted.empty()) return true;
    const size_t cut = dos_name.find_last_of(":\\/");
    const std::string name = upper(cut == std::string_view::npos ? dos_name : dos_name.substr(cut + 1));
    // Only the last extension counts: ".MT" matches "A.B.MT" but not "A.MT.B".
    if (wanted.front() == '.') {
        const size_t dot = name.rfind('.');
        return dot != std::string::npos && name.substr(dot) == wanted;
    }
    return name == wanted;
}

const char* operation_name(FileOperation operation) {
    switch (operation) {
    case FileOperation::open: return "open";
    case FileOperation::read: return "read";
    case FileOperation::write: return "write";
    }
    return "?";
}

}  // namespace

void check_file_fault(FileOperation operation, std::string_view dos_name) {
    FaultSetting& s = setting();
    if (!s.loaded) load_setting();
    // Every fault counts the operation, whichever of them fails it.
    const FileFault* failing = nullptr;
    for (FileFault& fault : s.faults) {
        if (fault.operation != operation || !names_file(fault.file, dos_name)) continue;
        if (!fault.program.empty() && fault.program != upper(program_name())) continue;
        ++fault.seen;
        // The first match in setting order wins. With "write:2:61,write:1+:57" the first write
        // raises 57, the second 61 and later ones 57 again.
        if (failing == nullptr && (fault.seen == fault.nth || (fault.and_later && fault.seen > fault.nth)))
            failing = &fault;
    }
    // Raised after the loop, since throwing inside it would leave the later faults one count
    // behind.
    if (failing != nullptr)
        raise_error(failing->error, std::string("injected fault: ") + operation_name(operation) + " " +
                                        std::to_string(failing->seen) + " of " + std::string(dos_name));
}

// The old faults stay until the next check, which reloads the setting and so starts new counts at
// 0.
void reset_file_faults() { setting().loaded = false; }

}  // namespace vx

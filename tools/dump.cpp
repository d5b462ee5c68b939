/*
 * Turns one host file into text on standard output. The file is read whole into memory first, then
 * one dump routine is chosen for it: by its leading bytes for a hand-off file, by its upper-cased
 * name for the other formats. The routine gets the bytes rather than the path, and its return
 * value becomes the exit status of the command. The text helpers here are shared with those
 * routines.
 */
#include "tools/dump.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "common/handoff.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "common/swap.h"

namespace vx {

// Throws std::runtime_error with the path in it; vx_dump turns that into a line on standard error.
// A missing path also ends in the first throw, since the test is false for it.
std::vector<uint8_t> read_host_file(const std::string& path) {
    // A regular file only, read up to the size it has: a device or a pipe in
    // its place would be read without end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw std::runtime_error(path + " is no regular file");
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in) throw std::runtime_error("cannot read " + path);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Keeps only what was really read, in case the file became shorter after its size was taken.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::string shown_text(const std::string& s) {
    std::string out = "\"";
    // Unsigned, so that a byte such as E9 compares as 233 and prints as <E9>, not as a
    // sign-extended negative number.
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F && c != '"') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "<%02X>", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string hex_bytes(const uint8_t* p, int count) {
    std::string text;
    char buf[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", p[i]);
        if (i > 0) text += ' ';
        text += buf;
    }
    return text;
}

namespace {

std::string upper_base_name(const std::string& path) {
    std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base;
}

bool ends_with(const std::string& s, const std::string& tail) {
    // The size test must come first: with a shorter `s` the subtraction would wrap round.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int vx_dump(const Args& args) {
    if (args.empty()) {
        std::cerr << "usage: vx dump FILE [--ieee|--program]\n";
        return EXIT_USAGE;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = read_host_file(args[0]);
    } catch (const std::exception& e) {
        std::cerr << "vx dump: " << e.what() << '\n';
        return EXIT_FAILED;
    }
    const Args options(args.begin() + 1, args.end());
    const std::string base = upper_base_name(args[0]);
    // Tested before the names, so a hand-off file is known under any name.
    if (bytes.size() >= 4 && std::equal(std::begin(HANDOFF_MAGIC), std::end(HANDOFF_MAGIC), bytes.begin()))
        return dump_handoff_file(bytes, std::cout);
    if (ends_with(base, ".SWP")) return dump_swap_file(bytes, std::cout);
    if (base == "VXSVC.IMG") return dump_service_image(bytes, std::cout);
    if (ends_with(base, ".MAT")) return dump_matrix_file(bytes, options, std::cout);
    if (base == "VX-ENV.CON") return dump_environment_file(bytes, std::cout);
    if (base == "#TUNE") return dump_tune_file(bytes, std::cout);
    // Compared whole: VX.MTC ends in neither .MT nor .MT$, and it needs the active layout.
    if (base == "VX.MTC") return dump_plan_matrix_file(bytes, true, std::cout);
    if (ends_with(base, ".MT") || ends_with(base, ".MT$")) return dump_plan_matrix_file(bytes, false, std::cout);
    std::cerr << "vx dump: " << args[0] << " is no file that vx dump knows\n";
    return EXIT_FAILED;
}

}  // namespace vx

#include "tools/dump.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>

#include "common/handoff.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "common/swap.h"

namespace vx {

std::vector<uint8_t> read_host_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

std::string upper_base_name(const std::string& path) {
    std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A text shown with its bytes: printable as they are, others as <hh>.
std::string shown_text(const std::string& s) {
    std::string out = "\"";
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

struct FieldPrinter {
    std::ostream& out;
    void value(const std::string& name, int16_t v) { out << name << " =" << number_text(static_cast<int>(v)) << '\n'; }
    void value(const std::string& name, float v) { out << name << " =" << number_text(v) << '\n'; }
    void value(const std::string& name, const std::string& v) { out << name << " = " << shown_text(v) << '\n'; }
    template <size_t N>
    void value(const std::string& name, const Table<uint8_t, N>& bytes) {
        out << name << " =";
        for (uint8_t b : bytes) {
            char buf[4];
            std::snprintf(buf, sizeof buf, " %02X", b);
            out << buf;
        }
        out << '\n';
    }
    template <class T, size_t N>
    void value(const std::string& name, const Table<T, N>& items) {
        for (size_t i = 0; i < N; ++i) value(name + "[" + std::to_string(i) + "]", items[i]);
    }
    template <class T>
    void operator()(const char* name, const T& field) { value(name, field); }
};

}  // namespace

int dump_handoff_file(const std::vector<uint8_t>& bytes, std::ostream& out) {
    auto state = std::make_unique<RunState>();
    std::string reason;
    if (!decode_run_state(bytes, *state, reason)) {
        std::cerr << "vx dump: damaged hand-off file: " << reason << '\n';
        return 1;
    }
    out << "hand-off file, format version " << HANDOFF_VERSION << '\n';
    for_each_field(*state, FieldPrinter{out});
    return 0;
}

int dump_swap_file(const std::vector<uint8_t>& bytes, std::ostream& out) {
    const size_t records = bytes.size() / SWAP_RECORD_LENGTH;
    if (bytes.size() % SWAP_RECORD_LENGTH != 0)
        out << "note: " << bytes.size() % SWAP_RECORD_LENGTH << " bytes after the last whole record\n";
    auto rec = [&](size_t n) { return &bytes[(n - 1) * SWAP_RECORD_LENGTH]; };
    auto text = [&](size_t n, size_t off, size_t w) { return std::string(rec(n) + off, rec(n) + off + w); };
    if (records < 11) {
        std::cerr << "vx dump: a swap file holds at least 11 records of 34 bytes, this one " << records << '\n';
        return 1;
    }
    out << "validity =" << number_text(static_cast<int>(get_word(rec(1)))) << (get_word(rec(1)) == -1 ? " (valid)" : " (invalid)") << '\n';
    out << "screen_file[10] = " << shown_text(text(1, 2, 32) + text(2, 2, 32)) << '\n';
    for (size_t k = 1; k <= 8; ++k) {
        out << "screen_line[" << k << "] =" << number_text(static_cast<int>(get_word(rec(k + 2)))) << '\n';
        out << "screen_file[" << k << "] = " << shown_text(text(k + 2, 2, 30)) << '\n';
    }
    static const char* names[11] = {"saved_name_count", "names_carried", "swap_word_2", "swap_word_3",
                                    "plan_number",      "scenario_number", "session_mode", "key_code",
                                    "handoff_code",     "swap_word",     "handoff_arg"};
    for (size_t i = 0; i < 11; ++i) out << names[i] << " =" << number_text(static_cast<int>(get_word(rec(11) + 2 * i))) << '\n';
    for (size_t n = 12; n <= records; ++n) {
        out << "entry " << n - 11 << ": code =" << number_text(static_cast<int>(get_word(rec(n)))) << " name = "
            << shown_text(text(n, 2, 32)) << '\n';
        if (get_word(rec(n)) < 0) break;
    }
    return 0;
}

int vx_dump(const Args& args) {
    if (args.empty()) {
        std::cerr << "usage: vx dump FILE [--ieee|--program]\n";
        return 2;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes = read_host_file(args[0]);
    } catch (const std::exception& e) {
        std::cerr << "vx dump: " << e.what() << '\n';
        return 1;
    }
    const Args options(args.begin() + 1, args.end());
    const std::string base = upper_base_name(args[0]);
    if (bytes.size() >= 4 && std::equal(std::begin(HANDOFF_MAGIC), std::end(HANDOFF_MAGIC), bytes.begin()))
        return dump_handoff_file(bytes, std::cout);
    if (ends_with(base, ".SWP")) return dump_swap_file(bytes, std::cout);
    if (base == "VXSVC.IMG") return dump_service_image(bytes, std::cout);
    if (ends_with(base, ".MAT")) return dump_matrix_file(bytes, options, std::cout);
    std::cerr << "vx dump: " << args[0] << " is no file that vx dump knows\n";
    return 1;
}

}  // namespace vx

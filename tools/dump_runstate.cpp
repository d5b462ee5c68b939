// vx dump of the hand-off file and the swap file.
#include <cstdio>
#include <iostream>
#include <memory>

#include "common/handoff.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "common/swap.h"
#include "tools/dump.h"

namespace vx {

namespace {

// Visitor for for_each_field: operator() receives a field's name and value, and overload
// resolution on the field's type picks the way to print it. It holds only a reference, so the
// stream must outlive it.
struct FieldPrinter {
    std::ostream& out;
    void value(const std::string& name, int16_t v) { out << name << " =" << number_text(static_cast<int>(v)) << '\n'; }
    void value(const std::string& name, float v) { out << name << " =" << number_text(v) << '\n'; }
    void value(const std::string& name, const std::string& v) { out << name << " = " << shown_text(v) << '\n'; }
    // More specialised than the general table overload below, so a byte table is chosen here and
    // takes a single line instead of one line per element.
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
    // Goes back through the overloads for each element with the index added to the name, so
    // element 2 of a table `t` prints as t[2] in the form of its own type.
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
    // A file that fails to decode prints nothing on `out`; the reason goes to standard error and
    // the status is 1.
    if (!decode_run_state(bytes, *state, reason)) {
        std::cerr << "vx dump: damaged hand-off file: " << reason << '\n';
        return 1;
    }
    out << "hand-off file, format version " << HANDOFF_VERSION << '\n';
    for_each_field(*state, FieldPrinter{out});
    return 0;
}

// Records 1 to 11 have fixed places: validity and a long name in 1 and 2, the eight screens in 3
// to 10, eleven words in 11. The list of entries begins at record 12.
int dump_swap_file(const std::vector<uint8_t>& bytes, std::ostream& out) {
    const size_t records = bytes.size() / SWAP_RECORD_LENGTH;
    if (bytes.size() % SWAP_RECORD_LENGTH != 0)
        out << "note: " << bytes.size() % SWAP_RECORD_LENGTH << " bytes after the last whole record\n";
    // Record numbers count from 1, so record 3 starts at byte 68. Neither helper checks its range;
    // they may be called only after the test for 11 records.
    auto rec = [&](size_t n) { return &bytes[(n - 1) * SWAP_RECORD_LENGTH]; };
    auto text = [&](size_t n, size_t off, size_t w) { return std::string(rec(n) + off, rec(n) + off + w); };
    if (records < 11) {
        std::cerr << "vx dump: a swap file holds at least 11 records of 34 bytes, this one " << records << '\n';
        return 1;
    }
    out << "validity =" << number_text(static_cast<int>(get_word(rec(1)))) << (get_word(rec(1)) == -1 ? " (valid)" : " (invalid)") << '\n';
    // This name runs over two records, 32 characters from each, behind the leading word of each
    // record.
    out << "screen_file[10] = " << shown_text(text(1, 2, 32) + text(2, 2, 32)) << '\n';
    // Screen k lies in record k + 2: its line in the first word, then 30 characters of name.
    for (size_t k = 1; k <= 8; ++k) {
        out << "screen_line[" << k << "] =" << number_text(static_cast<int>(get_word(rec(k + 2)))) << '\n';
        out << "screen_file[" << k << "] = " << shown_text(text(k + 2, 2, 30)) << '\n';
    }
    static const char* names[11] = {"saved_name_count", "names_carried", "swap_word_2", "swap_word_3",
                                    "plan_number",      "scenario_number", "session_mode", "key_code",
                                    "handoff_code",     "swap_word",     "handoff_arg"};
    for (size_t i = 0; i < 11; ++i) out << names[i] << " =" << number_text(static_cast<int>(get_word(rec(11) + 2 * i))) << '\n';
    // The entry with the first negative code is still printed and ends the list, so records behind
    // it do not show. Without such a code the list runs to the last whole record.
    for (size_t n = 12; n <= records; ++n) {
        out << "entry " << n - 11 << ": code =" << number_text(static_cast<int>(get_word(rec(n)))) << " name = "
            << shown_text(text(n, 2, 32)) << '\n';
        if (get_word(rec(n)) < 0) break;
    }
    return 0;
}

}  // namespace vx

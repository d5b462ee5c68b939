// vx dump of the environment file VX-ENV.CON and of the tune file #TUNE.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>

#include "common/numforms.h"
#include "dispatcher/environment_file.h"
#include "tools/dump.h"

namespace vx {

namespace {

constexpr size_t TUNE_RECORD_LENGTH = 64;
constexpr int TUNE_RECORDS = 75;

// The cast to uint16_t comes before the widening, so a negative word keeps four digits: -1 prints
// as FFFFh, not as eight digits.
std::string hex_word(int16_t w) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04Xh", static_cast<unsigned>(static_cast<uint16_t>(w)));
    return buf;
}

void dump_colours(const char* title, const EnvColours& c, std::ostream& out) {
    out << title << '\n';
    // The word packs two figures, the high one in the upper byte: 0107h shows as palette_high 1
    // and palette_low 7.
    out << "  palette word     " << hex_word(c.palette_word) << " (palette_high " << (c.palette_word / 256)
        << ", palette_low " << (c.palette_word & 255) << ")\n";
    out << "  border_attr      " << hex_word(c.border_attr) << '\n';
    // The tables count from 0 and the screens from 1, so colour[0] belongs to screen 1. The extra
    // blank after a one-digit number keeps the columns aligned.
    for (int k = 0; k < ENV_COLOUR_WORDS; ++k) {
        out << "  screen " << (k + 1) << (k + 1 < 10 ? " " : "") << "        colour "
            << hex_word(c.colour[static_cast<size_t>(k)]) << "  highlight "
            << hex_word(c.highlight[static_cast<size_t>(k)]) << '\n';
    }
}

}  // namespace

// Always returns 0: a wrong identification or a short file is noted in the text, and the remaining
// fields are still printed, so that a damaged file can be looked at.
int dump_environment_file(const std::vector<uint8_t>& bytes, std::ostream& out) {
    const size_t records = bytes.size() / ENV_RECORD_LENGTH;
    out << "environment file, " << bytes.size() << " bytes, " << records << " records of 64 bytes";
    if (bytes.size() % ENV_RECORD_LENGTH != 0) out << " and " << bytes.size() % ENV_RECORD_LENGTH << " bytes more";
    out << '\n';
    int blank = 0;
    // Record n starts at byte (n - 1) * ENV_RECORD_LENGTH. The limit on `records` keeps the index
    // inside the file, and an incomplete last record is not counted as blank.
    for (size_t n = 1; n < ENV_ID_RECORD && n <= records; ++n) {
        bool all_blank = true;
        for (size_t i = 0; i < ENV_RECORD_LENGTH; ++i) all_blank = all_blank && bytes[(n - 1) * ENV_RECORD_LENGTH + i] == ' ';
        blank += all_blank ? 1 : 0;
    }
    // The total is what the file really holds of these records: a file of 10 records shows "of
    // 10", not "of 49".
    out << "records 1-49 (the suite's other programs): " << blank << " of "
        << std::min<size_t>(records, ENV_ID_RECORD - 1) << " blank\n";
    // Records beyond the end of the file read as zero bytes, as the programs read them.
    std::array<EnvRecord, 6> r{};
    // Records 50 to 55 go to r[0] to r[5]. The test on at + i stops the copy at the end of the
    // file, even in the middle of a record, and leaves the rest of r at zero for the decoder.
    for (int n = ENV_ID_RECORD; n <= ENV_SYSTEM_RECORD; ++n) {
        const size_t at = static_cast<size_t>(n - 1) * ENV_RECORD_LENGTH;
        for (size_t i = 0; i < ENV_RECORD_LENGTH && at + i < bytes.size(); ++i)
            r[static_cast<size_t>(n - ENV_ID_RECORD)][i] = bytes[at + i];
    }
    const EnvContents c = decode_env_records(r);
    out << "record 50  identification   " << shown_text(c.identification)
        << (c.identification == "VORTALINE-ENV01" ? "" : "  (wrong: the dispatcher refuses this file)") << '\n';
    out << "record 51  report_zero_threshold =" << number_text(c.report_zero_threshold) << '\n';
    out << "           option_value_3 =" << number_text(c.option_value_3) << '\n';
    out << "           time_per_cell =" << number_text(c.time_per_cell) << '\n';
    // Bit 0 chooses minimize and bit 1 the dual method. The second test first brings the remainder
    // into 0 to 3, because % gives a negative result for a negative mode: 2 shows as maximize,
    // dual method; -1 becomes 3 and shows as minimize, dual method.
    out << "           objective_mode =" << number_text(static_cast<int>(c.objective_mode))
        << ((c.objective_mode & 1) ? "  (minimize" : "  (maximize")
        << ((c.objective_mode % 4 + 4) % 4 >= 2 ? ", dual method)" : ")") << '\n';
    out << "           objective name   " << shown_text(c.objective_name) << '\n';
    out << "           trace_interval =" << number_text(static_cast<int>(c.trace_interval)) << '\n';
    // The stored number is printed as it stands, and the note is added only above 7.
    out << "           trace_flags =" << number_text(static_cast<int>(c.trace_flags))
        << (c.trace_flags > 7 ? "  (read as 0)" : "") << '\n';
    out << "           option_bits =" << number_text(static_cast<int>(c.option_bits)) << '\n';
    out << "           option_word_10 =" << number_text(static_cast<int>(c.option_word_10)) << '\n';
    out << "           option_text      " << shown_text(c.option_text) << '\n';
    // The low four bits are the override and the rest is the record number: 0023h is 35, which
    // gives tune_record 2 and override 3.
    out << "record 52  tune word        " << hex_word(c.tune_word) << " (tune_record " << (c.tune_word / 16)
        << ", display-kind override " << (c.tune_word & 15) << ")\n";
    out << "           data_path        " << shown_text(c.data_path) << '\n';
    out << "           second_path      " << shown_text(c.second_path) << '\n';
    dump_colours("record 53  colours of a monochrome adapter", c.mono, out);
    dump_colours("record 54  colours of a colour adapter", c.colour, out);
    out << "record 55  third_path       " << shown_text(c.third_path) << '\n';
    out << "           system_path      " << shown_text(c.system_path) << '\n';
    return 0;
}

int dump_tune_file(const std::vector<uint8_t>& bytes, std::ostream& out) {
    // Rounded up so that an incomplete last record is listed as well: 130 bytes make 3 records,
    // the third with 2 bytes. An empty file makes none.
    const size_t records = (bytes.size() + TUNE_RECORD_LENGTH - 1) / TUNE_RECORD_LENGTH;
    out << "tune file, " << bytes.size() << " bytes, " << records << " records of 64 bytes";
    if (records != TUNE_RECORDS) out << " (a complete file has " << TUNE_RECORDS << ")";
    out << '\n';
    for (size_t n = 0; n < records; ++n) {
        // Collects one record up to its end or the end of the file, then drops the trailing
        // blanks; a record of blanks alone shows as "".
        std::string tune;
        for (size_t i = n * TUNE_RECORD_LENGTH; i < (n + 1) * TUNE_RECORD_LENGTH && i < bytes.size(); ++i)
            tune += static_cast<char>(bytes[i]);
        while (!tune.empty() && tune.back() == ' ') tune.pop_back();
        char number[24];
        std::snprintf(number, sizeof number, "%3zu", n + 1);
        out << "record " << number << "  " << shown_text(tune) << '\n';
    }
    return 0;
}

}  // namespace vx

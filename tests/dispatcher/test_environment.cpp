// read_environment against environment files built byte by byte here, with a
// real service drive bound in this process.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "screen/screen.h"
#include "screen/service.h"
#include "screen/service_state.h"
#include "tests/dispatcher/dispatcher_fixture.h"
#include "tests/support/files.h"
#include "tools/install_service.h"

namespace {

using vx::test::TempDir;

// One 64-byte record of blanks, filled field by field.
struct Record {
    std::string bytes = std::string(64, ' ');
    // Overwrites only as many bytes as `t` has, so the rest of the field stays blank. The text
    // must end within byte 63: a longer one would lengthen the record and shift all records after
    // it.
    Record& text(size_t at, const std::string& t) {
        bytes.replace(at, t.size(), t);
        return *this;
    }
    // Stores the low byte first; a negative value goes in as two's complement, so -2 becomes FE
    // FF.
    Record& word(size_t at, int v) {
        bytes[at] = static_cast<char>(v & 0xFF);
        bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        return *this;
    }
    // `at` moves on with each byte, so the list fills consecutive places and must end within the
    // record.
    Record& raw(size_t at, std::initializer_list<int> b) {
        for (int x : b) bytes[at++] = static_cast<char>(x);
        return *this;
    }
};

// The fields the tests vary. The defaults make a file that read_environment accepts, so a test
// changes just the field it is about; the other values are fixed in build_environment.
struct EnvFile {
    std::string identification = "VORTALINE-ENV01";
    int objective_mode = 1;
    std::string objective_name = "PROFIT";
    int trace_flags = 7;
    int tune_word = 0x12;  // tune_record 1, override 2
    std::string data_path = "C:\\VXDATA\\";
    std::string system_path = "C:\\VXSYS\\";
};

// Program singles written out by hand: 0.5 = 00 00 00 80, 3.0 = 00 00 40 82,
// -1.5 = 00 00 C0 81, 0.25 = 00 00 00 7F.
std::string build_environment(const EnvFile& e) {
    // The 49 blank records put the identification of record 50 at offset 49 * 64 = 3136. With
    // records 50 to 55 the file comes to 55 * 64 = 3520 bytes, the size the cut-short test relies
    // on.
    std::string file;
    for (int n = 1; n <= 49; ++n) file += std::string(64, ' ');
    file += Record{}.text(0, e.identification).text(30, "not read by the dispatcher..").bytes;
    Record r51;
    // The objective name has bytes 20 to 25 and the trace interval follows at 26, so a name of
    // more than six characters would lose its end to that word.
    r51.raw(0, {0x00, 0x00, 0x00, 0x80})        // report_zero_threshold 0.5
        .raw(4, {0x00, 0x00, 0x00, 0x81})       // not read
        .raw(8, {0x00, 0x00, 0x40, 0x82})       // option_value_3 3.0
        .raw(12, {0x00, 0x00, 0xC0, 0x81})      // time_per_cell -1.5
        .word(16, e.objective_mode)
        .word(18, 0x7777)                       // not read
        .text(20, e.objective_name)
        .word(26, 25)                           // trace_interval
        .word(28, e.trace_flags)
        .word(30, 12)                           // option_bits
        .word(32, -2)                           // option_word_10
        .text(34, " A B C ");                   // option_text
    file += r51.bytes;
    // Bytes 0-1 hold the tune word, 2 to 31 the data path and 32 to 61 the second path.
    file += Record{}.word(0, e.tune_word).text(2, e.data_path).text(32, "C:\\SEC OND\\").bytes;
    Record mono;
    // The palette word carries palette_high in its high byte and palette_low in its low byte: 1
    // and 2 here, 3 and 4 in the colour record. Bytes 2-3 are the border. All of them differ
    // between the two records, so a test can tell which one was taken.
    mono.word(0, 0x0102).word(2, 0x70);
    Record colour;
    colour.word(0, 0x0304).word(2, 0x30);
    // Ten colour words fill bytes 4 to 23 and ten highlight words bytes 24 to 43. The colour
    // record gives each screen its own value, so an entry read from the wrong place shows up.
    for (int k = 0; k < 10; ++k) {
        mono.word(4 + 2 * k, 0x07).word(24 + 2 * k, 0x0F);
        colour.word(4 + 2 * k, 0x10 + k).word(24 + 2 * k, 0x20 + k);
    }
    file += mono.bytes;
    file += colour.bytes;
    file += Record{}.text(0, "C:\\THIRD\\").text(30, e.system_path).bytes;
    return file;
}

class ReadEnvironment : public vx::test::DispatcherInProcess {
protected:
    // A service drive of the given adapter kind, probed and bound as at start-up.
    void start(bool monochrome) { start_drive(monochrome); }
    void write_env(const EnvFile& e) { vx::test::write_file(dir_.path() / "VX-ENV.CON", build_environment(e)); }
};

// Nearly every value in the file is non-zero and unlike its neighbours, so a field taken from a
// wrong offset fails here.
TEST_F(ReadEnvironment, FillsEveryFieldOfRecords51To55) {
    start(false);
    write_env(EnvFile{});
    vx::read_environment();
    ASSERT_EQ(vx::run.status, 0);
    EXPECT_EQ(vx::run.report_zero_threshold, 0.5f);
    EXPECT_EQ(vx::run.option_value_3, 3.0f);
    EXPECT_EQ(vx::run.time_per_cell, -1.5f);
    EXPECT_EQ(vx::run.objective_mode, 1);
    EXPECT_EQ(vx::run.objective_label, " min: PROFIT");
    EXPECT_EQ(vx::run.trace_interval, 25);
    EXPECT_EQ(vx::run.trace_flags, 7);
    EXPECT_EQ(vx::run.option_bits, 12);
    EXPECT_EQ(vx::run.option_word_10, -2);
    EXPECT_EQ(vx::run.option_text, "ABC");
    EXPECT_EQ(vx::run.tune_record, 1);
    EXPECT_EQ(vx::run.display_kind, 2);
    EXPECT_EQ(vx::run.data_path, "C:\\VXDATA\\");
    EXPECT_EQ(vx::run.second_path, "C:\\SECOND\\");  // the blank inside is gone
    EXPECT_EQ(vx::run.third_path, "C:\\THIRD\\");
    EXPECT_EQ(vx::run.system_path, "C:\\VXSYS\\");
    // The colour adapter's record 54.
    EXPECT_EQ(vx::run.palette_high, 3);
    EXPECT_EQ(vx::run.palette_low, 4);
    EXPECT_EQ(vx::run.border_attr, 0x30);
    // Screens count from 1 but the stored words from 0, hence the - 1: screen 1 has 0x10 and 0x20,
    // screen 8 has 0x17 and 0x27.
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(vx::run.screen_colour[k], 0x10 + k - 1) << k;
        EXPECT_EQ(vx::run.screen_highlight[k], 0x20 + k - 1) << k;
    }
    EXPECT_EQ(vx::run.screen_colour[9], 0) << "only screen_count screens take colours";
    EXPECT_EQ(vx::run.main_colour, 0x10);
    EXPECT_EQ(vx::run.main_highlight, 0x20);
    // The main colour 0x10 is split into its low four bits, 0 for the foreground, and its high
    // four, 1 for the background.
    EXPECT_EQ(vx::run.text_fg, 0);
    EXPECT_EQ(vx::run.text_bg, 1);
    EXPECT_EQ(vx::run.work_file, std::string(30, ' '));
    EXPECT_EQ(vx::run.clock_enabled, 0);
    // The name table is marked as initialised.
    EXPECT_EQ(vx::run.name_capacity, 800);
    EXPECT_EQ(vx::run.name_top, 801);
    EXPECT_EQ(vx::run.names_carried, -1);
    EXPECT_EQ(vx::run.name_table[0], "..none..");
    // Screen 1 is defined in the main colours, with the start-up notice.
    const vx::ScreenPage& screen1 = vx::service_state().pages[1];
    // The pair has the highlight 0x20 in the high byte and the normal colour 0x10 in the low byte.
    EXPECT_EQ(screen1.attribute_pair, 0x2010);
    EXPECT_EQ(vx::page_row_text(screen1, 25), "     WAIT!!           VORTALINE  SYSTEM  Initialization");
}

TEST_F(ReadEnvironment, TraceFlagsAboveSevenAreReadAsZero) {
    start(false);
    // The 8 comes after the 7 on purpose of the check: trace_flags still holds 7 then, so the zero
    // must really be written, not just left over.
    for (const auto& [stored, read] : {std::pair{9, 0}, std::pair{7, 7}, std::pair{8, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(stored);
        EnvFile e;
        e.trace_flags = stored;
        write_env(e);
        vx::read_environment();
        EXPECT_EQ(vx::run.trace_flags, read);
    }
}

// Mode 1 gives " min: " in the first test, mode 2 gives " max: " here. The label takes the whole
// six-byte field, so the inner blank of AB CD and the blank that pads it both stay, unlike in
// paths.
TEST_F(ReadEnvironment, EvenObjectiveModeMaximizesAndKeepsTheNameAsStored) {
    start(false);
    EnvFile e;
    e.objective_mode = 2;
    e.objective_name = "AB CD";
    write_env(e);
    vx::read_environment();
    EXPECT_EQ(vx::run.objective_label, " max: AB CD ");
}

TEST_F(ReadEnvironment, BlanksInsideAPathAreRemoved) {
    start(false);
    EnvFile e;
    e.data_path = " C:\\MY  PLANS\\ ";
    e.system_path = "C:\\SYS TEXTS\\";
    write_env(e);
    vx::read_environment();
    EXPECT_EQ(vx::run.data_path, "C:\\MYPLANS\\");
    EXPECT_EQ(vx::run.system_path, "C:\\SYSTEXTS\\");
}

struct OverrideCase {
    const char* meaning;
    bool monochrome_adapter;
    int tune_word;
    int display_kind;
    int border;       // 0x70 from record 53, 0x30 from record 54
    int tune_record;
};

// The tune word is tune_record * 16 + override: 0x31 is record 3 with override 1, 0x10 is record 1
// with override 0.
TEST_F(ReadEnvironment, DisplayKindOverrideChoosesTheColourRecord) {
    const OverrideCase cases[] = {
        {"colour adapter run as monochrome", false, 0x31, 1, 0x70, 3},
        {"colour adapter as it is", false, 0x02, 2, 0x30, 0},
        {"a low nibble that names no adapter kind is ignored", false, 0x10, 2, 0x30, 1},
        {"a monochrome adapter ignores the override", true, 0x22, 1, 0x70, 2},
    };
    for (const OverrideCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        // All cases run inside one test, so the drive of the case before is stopped and the run
        // record cleared before a drive with another adapter is probed. Otherwise the display kind
        // and colours of the last case could pass for this one's.
        vx::service_stop(false);
        vx::run = vx::RunState{};
        start(c.monochrome_adapter);
        EnvFile e;
        e.tune_word = c.tune_word;
        write_env(e);
        vx::read_environment();
        EXPECT_EQ(vx::run.display_kind, c.display_kind);
        EXPECT_EQ(vx::run.border_attr, c.border);
        EXPECT_EQ(vx::run.tune_record, c.tune_record);
        EXPECT_EQ(vx::run.palette_high, c.border == 0x70 ? 1 : 3);
    }
}

TEST_F(ReadEnvironment, AWrongOrMissingIdentificationFails) {
    start(false);
    EnvFile e;
    e.identification = "VORTALINE-ENV02";
    write_env(e);
    // Cleared before each read, so that the 1 can come only from the read that follows.
    vx::run.status = 0;
    vx::read_environment();
    EXPECT_EQ(vx::run.status, 1);

    std::filesystem::remove(dir_.path() / "VX-ENV.CON");
    vx::run.status = 0;
    vx::read_environment();
    EXPECT_EQ(vx::run.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "VX-ENV.CON")) << "a missing file is not created";
}

TEST_F(ReadEnvironment, AFileCutShortOfRecord55IsDamaged) {
    start(false);
    const std::string whole = build_environment(EnvFile{});
    // Guards the lengths below, which are counted from a file of exactly 55 records.
    ASSERT_EQ(whole.size(), 55u * 64);
    // Cut after record 50 (the identification is there), after 54, one byte
    // short of the end: each is refused; the whole file, and one with more
    // records after 55, are read.
    const std::pair<size_t, int> cases[] = {
        {50 * 64, 1}, {51 * 64 + 10, 1}, {54 * 64, 1}, {55 * 64 - 1, 1}, {55 * 64, 0}, {0, 0}};
    // Length 0 is a marker, not an empty file: it stands for the whole file with one more blank
    // record after it.
    for (const auto& [length, status] : cases) {
        SCOPED_TRACE(length);
        const std::string bytes = length == 0 ? whole + std::string(64, ' ') : whole.substr(0, length);
        vx::test::write_file(dir_.path() / "VX-ENV.CON", bytes);
        // A value that is neither result, so the check shows that a good read sets the status to 0
        // and a refused one sets it to 1.
        vx::run.status = 5;
        vx::read_environment();
        EXPECT_EQ(vx::run.status, status);
        if (status == 1) {
            EXPECT_EQ(vx::run.data_path, "") << "nothing of a damaged file is taken";
        }
        // Keeps a path taken from a good file from failing the check of a damaged one, should a
        // good case ever be placed before it.
        vx::run.data_path.clear();
    }
}

// The first read leaves names_carried at -1 and "..none.." in entry 0. Both are changed by hand
// here, so a second read that set up the table again would be seen.
TEST_F(ReadEnvironment, ASecondStartKeepsTheNameTableMarkers) {
    start(false);
    write_env(EnvFile{});
    vx::read_environment();
    vx::run.names_carried = 5;
    vx::run.name_table[0] = "kept";
    vx::read_environment();
    EXPECT_EQ(vx::run.names_carried, 5);
    EXPECT_EQ(vx::run.name_table[0], "kept");
}

}  // namespace

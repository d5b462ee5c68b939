// `vx dump` of the hand-off file and of VX.SWP: every field by name, numbers
// in the general numeric text form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/handoff.h"
#include "common/runstate.h"
#include "support_runstate.h"
#include "swap_bytes.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

namespace {

// Runs vx with the arguments dump and the file's path as a child process. The exit status and both
// output streams come back unjudged, so one helper serves the accepted and the refused files.
vx::test::ChildResult dump(const std::string& file) {
    vx::test::Child child;
    child.program = "vx";
    child.args = {"dump", file};
    return vx::test::run_child(child);
}

// Matches a whole line, not a part of one: "plan_number = 7" is not found in "plan_number = 70".
// The line break put in front of the output lets its very first line match too; a last line
// without a line break at its end would not match.
bool has_line(const std::string& out, const std::string& line) {
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

TEST(DumpHandoff, ShowsEveryFieldByName) {
    vx::test::TempDir dir;
    auto state = std::make_unique<vx::RunState>();
    state->plan_number = 7;
    state->names_carried = -1;
    state->plan_db_file = "P0007.DBS";
    state->countdown = 2.5f;
    state->epsilon = 1.192093E-07f;
    state->screen_file[3] = "C:\\VX.SC3";
    // 1200 and 2000 are the last indices of their arrays, so a dump that stops one element early
    // fails here.
    state->code_table[1200] = 32767;
    state->value_table[2000] = 1E+38f;
    state->reserved_19 = {0x01, 0xAB, 0x00, 0xFF};
    // Three bytes, 41h 1Ah 22h. The dump is expected to write the last two as <1A> and <22>, so a
    // quote inside a text cannot be taken for the closing one.
    state->work_file = std::string("A\x1A\"", 3);
    const auto bytes = vx::encode_run_state(*state);
    const std::string file = dir / "VX.HND";
    vx::test::write_file(file, std::string(bytes.begin(), bytes.end()));

    const auto r = dump(file);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // A negative number has its sign where a positive one has a blank, hence "=-1" beside "= 7".
    const char* lines[] = {
        "display_kind = 0",          "plan_number = 7",
        "names_carried =-1",         "plan_db_file = \"P0007.DBS\"",
        "countdown = 2.5",           "epsilon = 1.192093E-07",
        "screen_file[3] = \"C:\\VX.SC3\"", "screen_file[0] = \"\"",
        "code_table[1200] = 32767",  "value_table[2000] = 1E+38",
        "value_table[0] = 0",        "name_table[800] = \"\"",
        "reserved_19 = 01 AB 00 FF", "reserved_84 = 00 00 00 00 00 00 00 00 00 00",
        "work_file = \"A<1A><22>\"",
    };
    for (const char* line : lines) EXPECT_TRUE(has_line(r.out, line)) << line;
    // Every one of the 84 fields of the record's table appears by its name,
    // in the table's order, an array with every element from index 0.
    size_t at = 0;
    for (const auto& [name, kind] : vxtest::record_table) {
        const int last = kind.last;
        // A field without an array has last = -1 and takes one pass under its plain name; last =
        // 10 gives eleven passes, [0] to [10].
        for (int i = 0; i <= (last < 0 ? 0 : last); ++i) {
            const std::string element = last < 0 ? name : std::string(name) + "[" + std::to_string(i) + "]";
            const size_t found = ("\n" + r.out).find("\n" + element + " =", at);
            // The test must stop at a miss: npos + 1 is 0, so the next search would start again at
            // the top and the order would no longer be checked.
            ASSERT_NE(found, std::string::npos) << element << " (in its place)";
            // Steps past the line break just matched. The one that ends this line is still ahead,
            // so the next element can match directly below.
            at = found + 1;
        }
    }
}

TEST(DumpHandoff, RefusesADamagedFile) {
    vx::test::TempDir dir;
    auto state = std::make_unique<vx::RunState>();
    auto bytes = vx::encode_run_state(*state);
    // One byte short is enough to be refused, and nothing may reach standard output by then.
    bytes.pop_back();
    const std::string file = dir / "VX.HND";
    vx::test::write_file(file, std::string(bytes.begin(), bytes.end()));
    const auto r = dump(file);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("damaged hand-off file"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(DumpSwap, ShowsEveryFieldByName) {
    vx::test::TempDir dir;
    auto swap = vxtest::SwapBytes::session();
    // The count must agree with the entries appended below: two names, in records 12 and 13.
    swap.record11(1, 2);   // saved_name_count
    swap.record11(2, 0);   // names_carried
    swap.word(12, 0, 5);
    // The code word takes bytes 0 and 1, the name padded with blanks the other 32 of the 34-byte
    // record. The dump is expected to keep those blanks.
    swap.text(12, 2, "FIRST-NAME                      ");
    swap.word(13, 0, -1);
    swap.text(13, 2, "LAST-NAME                       ");
    const std::string file = dir / "VX.SWP";
    vx::test::write_file(file, swap.bytes);

    const auto r = dump(file);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    const char* lines[] = {
        "validity =-1 (valid)",
        "screen_file[10] = \"FIRST-HALF-OF-THE-LONG-TEXT-0001SECOND-HALF-OF-THE-LONG-TEXT-064\"",
        "screen_line[1] = 10",
        "screen_file[8] = \"C:\\SCREEN8.TXT                \"",
        "saved_name_count = 2",
        "names_carried = 0",
        "swap_word_2 = 21",
        "swap_word_3 = 22",
        "plan_number = 7",
        "scenario_number = 3",
        "session_mode = 1",
        "key_code = 59",
        "handoff_code = 99",
        "swap_word = 23",
        "handoff_arg = 24",
        "entry 1: code = 5 name = \"FIRST-NAME                      \"",
        "entry 2: code =-1 name = \"LAST-NAME                       \"",
    };
    for (const char* line : lines) EXPECT_TRUE(has_line(r.out, line)) << line << "\n" << r.out;
}

TEST(DumpSwap, RefusesAFileShorterThanElevenRecords) {
    vx::test::TempDir dir;
    const std::string file = dir / "VX.SWP";
    // Three records are 102 bytes, where eleven need 374.
    vx::test::write_file(file, std::string(34 * 3, '\0'));
    const auto r = dump(file);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("at least 11 records"), std::string::npos) << r.err;
}

}  // namespace

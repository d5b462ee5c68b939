// The swap file VX.SWP: restore_swap's nine steps on files built byte by
// byte, and save_swap's records.
#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>

#include <string>

#include "common/numforms.h"
#include "common/runstate.h"
#include "common/swap.h"
#include "swap_bytes.h"
#include "tests/support/files.h"

namespace {

// Parameters show by their name in the test output.
template <class T>
    requires requires(const T& t) { t.name; }
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the same namespace
// as the parameter structs. The constraint limits it to types with a name member, which leaves the
// printing of other types alone.
void PrintTo(const T& t, std::ostream* os) {
    *os << t.name;
}

using vxtest::SwapBytes;

// Drive C: as the home drive, and a record with recognisable values in every
// field that restore_swap may touch.
struct Swap : ::testing::Test {
    // Declared before swp because members are initialised in order of declaration and swp is built
    // from dir.
    vx::test::TempDir dir;
    std::string swp = dir / "VX.SWP";

    // The values differ from field to field, so a failed check shows whether a field was left
    // alone, restored, or filled from the wrong word of the file.
    void SetUp() override {
        ::setenv("VX_DRIVE_C", dir.path().c_str(), 1);
        // The reset comes before the assignments below. session_mode gets no marker value, so it
        // starts at the record's default, which SwapInvalid relies on being 0.
        vx::run = vx::RunState{};
        vx::run.home_path = "C:\\";
        vx::run.status = 42;
        vx::run.handoff_arg = 500;
        vx::run.saved_name_count = 501;
        vx::run.swap_word_2 = 502;
        vx::run.swap_word_3 = 503;
        vx::run.names_carried = 504;
        vx::run.plan_number = 505;
        vx::run.scenario_number = 506;
        vx::run.key_code = 507;
        vx::run.handoff_code = 508;
        vx::run.swap_word = 509;
        // Entries 0 and 9 lie outside the eight screens of the file. They are filled too, so that
        // a loop running one step too far shows up.
        for (int k = 0; k <= 10; ++k) {
            vx::run.screen_line[k] = static_cast<int16_t>(600 + k);
            vx::run.screen_file[k] = "OLD" + std::to_string(k);
        }
        // Replaces the OLD10 of the loop above. Entry 10 is not a screen's file name but the long
        // text that the file carries in records 1 and 2.
        vx::run.screen_file[10] = "OLD-LONG-TEXT";
        for (int i = 0; i <= 10; ++i) {
            vx::run.code_table[i] = static_cast<int16_t>(700 + i);
            vx::run.name_table[i] = "OLDNAME" + std::to_string(i);
        }
    }
    // vx::run is global, so the marker values would otherwise reach whatever test runs next in
    // this process.
    void TearDown() override { vx::run = vx::RunState{}; }
    void write(const SwapBytes& s) { vx::test::write_file(swp, s.bytes); }
};

TEST_F(Swap, AValidSessionFileIsRestoredAndDeleted) {
    // Neither 0 nor the file's own 1: handoff_arg must then stay as it is, while session_mode must
    // still be overwritten.
    vx::run.session_mode = 2;
    write(SwapBytes::session());
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    EXPECT_FALSE(vx::test::exists(swp));
    // Records 1 and 2 hold 32 characters each, and the halves are joined with nothing between them
    // to give 64.
    EXPECT_EQ(vx::run.screen_file[10], "FIRST-HALF-OF-THE-LONG-TEXT-0001SECOND-HALF-OF-THE-LONG-TEXT-064");
    EXPECT_EQ(vx::run.saved_name_count, 0);
    EXPECT_EQ(vx::run.handoff_arg, 500);  // session_mode was not 0 before step 4
    EXPECT_EQ(vx::run.session_mode, 1);
    EXPECT_EQ(vx::run.swap_word_2, 21);
    EXPECT_EQ(vx::run.swap_word_3, 22);
    EXPECT_EQ(vx::run.names_carried, -1);
    EXPECT_EQ(vx::run.plan_number, 7);
    EXPECT_EQ(vx::run.scenario_number, 3);
    EXPECT_EQ(vx::run.key_code, 59);
    EXPECT_EQ(vx::run.handoff_code, 99);
    EXPECT_EQ(vx::run.swap_word, 23);
    for (int k = 1; k <= 8; ++k) {
        // Screen k comes from record k + 2, so screens 1 to 8 fill records 3 to 10.
        EXPECT_EQ(vx::run.screen_line[k], 10 * k);
        // The name keeps its padding: C:\SCREEN1.TXT has 14 characters and comes back as 30. Code
        // that compares these names must allow for that.
        EXPECT_EQ(vx::run.screen_file[k], vx::pad_cut("C:\\SCREEN" + std::to_string(k) + ".TXT", 30));
    }
    EXPECT_EQ(vx::run.screen_line[0], 600);  // outside 1..8 nothing changes
    EXPECT_EQ(vx::run.screen_line[9], 609);
    EXPECT_EQ(vx::run.screen_file[9], "OLD9");
    EXPECT_EQ(vx::run.code_table[1], 701);   // saved_name_count 0: the list is untouched
}

TEST_F(Swap, HandoffArgIsRestoredOnlyWhenSessionModeWasZero) {
    // The file itself holds session_mode 1, yet handoff_arg is restored. The condition therefore
    // looks at the value from before the restore, and testing it after session_mode is overwritten
    // would break this.
    vx::run.session_mode = 0;
    write(SwapBytes::session());
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    EXPECT_EQ(vx::run.handoff_arg, 24);
}

TEST_F(Swap, AMissingFileIsStatus1AndChangesNothing) {
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 1);
    EXPECT_EQ(vx::run.plan_number, 505);
    EXPECT_EQ(vx::run.screen_file[10], "OLD-LONG-TEXT");
}

// Zero bytes are treated like a missing file, which leaves the file in place. A file with even two
// bytes is judged by its first word and deleted when that is invalid.
TEST_F(Swap, AnEmptyFileCountsAsAbsentAndIsNotDeleted) {
    vx::test::write_file(swp, "");
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 1);
    EXPECT_TRUE(vx::test::exists(swp));
    EXPECT_EQ(vx::run.screen_file[10], "OLD-LONG-TEXT");
}

TEST_F(Swap, TheFileIsFoundWhateverTheCaseOfItsName) {
    vx::test::write_file(dir / "vx.swp", SwapBytes::session().bytes);
    vx::run.session_mode = 1;
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    // The deletion has to use the name as found on the host. On a case-sensitive file system,
    // removing VX.SWP would leave this file behind for the next start.
    EXPECT_FALSE(vx::test::exists(dir / "vx.swp"));
}

struct InvalidWord {
    // Also becomes the end of the test's name, so it may hold only letters, digits and
    // underscores, and must differ from case to case.
    const char* name;
    int16_t word;
};

// Swap already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SwapInvalid : public Swap, public ::testing::WithParamInterface<InvalidWord> {};

TEST_P(SwapInvalid, IsDeletedWithStatus1AndNothingRestored) {
    SwapBytes s = SwapBytes::session();
    // Only the first word of record 1 is changed. The rest of the file stays valid, so the
    // rejection can come from nothing else.
    s.word(1, 0, GetParam().word);
    write(s);
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 1);
    EXPECT_FALSE(vx::test::exists(swp));
    EXPECT_EQ(vx::run.screen_file[10], "OLD-LONG-TEXT");
    EXPECT_EQ(vx::run.saved_name_count, 501);
    // The file holds 1 here, so a 0 shows that the restore ended before it took over session_mode.
    EXPECT_EQ(vx::run.session_mode, 0);
    EXPECT_EQ(vx::run.plan_number, 505);
    EXPECT_EQ(vx::run.screen_line[1], 601);
}

// The valid word is -1, as save_swap writes it. 0 and -2 are its neighbours, and the two extremes
// would expose a check that looked only at the sign.
INSTANTIATE_TEST_SUITE_P(Words, SwapInvalid,
                         ::testing::Values(InvalidWord{"zero", 0}, InvalidWord{"one", 1},
                                           InvalidWord{"minus_two", -2}, InvalidWord{"lowest", -32768},
                                           InvalidWord{"highest", 32767}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file cut short would read its missing bytes as zeros: it is invalid,
// deleted, and nothing of it is restored.
TEST_F(Swap, AFileCutShortIsDeletedWithStatus1AndNothingRestored) {
    // A whole file has at least 11 records of 34 bytes, 374 in all, and ends on a record boundary.
    // The 370 bytes of the record 11 case are four too few. The last case has 376: the list code
    // -1 is complete but its name is missing, and that rejects everything, not just the list.
    const struct {
        const char* meaning;
        size_t size;
    } cases[] = {
        {"after record 1", 34},
        {"after record 2", 2 * 34},
        {"inside record 3", 2 * 34 + 10},
        {"inside record 10", 9 * 34 + 20},
        {"after record 10", 10 * 34},
        {"inside record 11", 10 * 34 + 30},
        {"inside the first list record", 11 * 34 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meaning);
        SwapBytes s = SwapBytes::session();
        s.record11(2, 0);  // names carried: a list record may follow
        s.record11(1, 1);
        s.word(12, 0, -1);
        // The cut comes after all records are set, because setting a record beyond the cut would
        // lengthen the file again.
        s.bytes.resize(c.size);
        write(s);
        vx::run.session_mode = 0;
        vx::restore_swap(false);
        EXPECT_EQ(vx::run.status, 1);
        EXPECT_FALSE(vx::test::exists(swp));
        EXPECT_EQ(vx::run.screen_file[10], "OLD-LONG-TEXT");
        EXPECT_EQ(vx::run.session_mode, 0);
        EXPECT_EQ(vx::run.plan_number, 505);
        EXPECT_EQ(vx::run.screen_line[1], 601);
        EXPECT_EQ(vx::run.screen_file[8], "OLD8");
    }
}

TEST_F(Swap, AFileShorterThanOneRecordWithAnInvalidWordIsDeleted) {
    // The explicit length is needed: built from the literal alone, the string would end at the
    // first zero byte, and this would become the empty-file case.
    vx::test::write_file(swp, std::string("\x00\x00", 2));
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 1);
    EXPECT_FALSE(vx::test::exists(swp));
}

// Step 5 rejects a file of the other mode; what steps 3 and 4 set stays.
struct Mismatch {
    const char* name;
    bool utility_mode;     // how the dispatcher was started
    int16_t file_mode;     // session_mode in the file (word 7)
};

// Each case runs on a fresh Swap fixture, so the fields set by one rejected file are not carried
// into the next case.
class SwapMismatch : public Swap, public ::testing::WithParamInterface<Mismatch> {};

TEST_P(SwapMismatch, IsDeletedAndIgnoredWithTheFieldsOfSteps3And4Kept) {
    SwapBytes s = SwapBytes::session();
    // With a count of 3, a list step that ran would replace the 701 in code_table[1], at the least
    // by the mark -1.
    s.record11(1, 3);  // saved_name_count
    s.record11(7, GetParam().file_mode);
    s.word(12, 0, 5);
    s.text(12, 2, vx::pad_cut("NEWNAME", 32));
    write(s);
    // Lets step 4 take handoff_arg from the file, so that the 24 below proves the step ran before
    // the rejection.
    vx::run.session_mode = 0;
    vx::restore_swap(GetParam().utility_mode);
    EXPECT_EQ(vx::run.status, 1);
    EXPECT_FALSE(vx::test::exists(swp));
    // Steps 3 and 4 ran.
    EXPECT_EQ(vx::run.screen_file[10], "FIRST-HALF-OF-THE-LONG-TEXT-0001SECOND-HALF-OF-THE-LONG-TEXT-064");
    EXPECT_EQ(vx::run.saved_name_count, 3);
    EXPECT_EQ(vx::run.handoff_arg, 24);
    // After a rejection session_mode is the file's, not the one from before the call. A caller
    // that sees status 1 cannot assume that the run record is unchanged.
    EXPECT_EQ(vx::run.session_mode, GetParam().file_mode);
    // Steps 6 to 8 did not.
    EXPECT_EQ(vx::run.swap_word_2, 502);
    EXPECT_EQ(vx::run.swap_word_3, 503);
    EXPECT_EQ(vx::run.names_carried, 504);
    EXPECT_EQ(vx::run.plan_number, 505);
    EXPECT_EQ(vx::run.scenario_number, 506);
    EXPECT_EQ(vx::run.key_code, 507);
    EXPECT_EQ(vx::run.handoff_code, 508);
    EXPECT_EQ(vx::run.swap_word, 509);
    EXPECT_EQ(vx::run.code_table[1], 701);
    EXPECT_EQ(vx::run.name_table[1], "OLDNAME1");
    EXPECT_EQ(vx::run.screen_line[1], 601);
    EXPECT_EQ(vx::run.screen_file[1], "OLD1");
}

// A 0 in word 7 means a utility file. Utility mode refuses 1, 9 and -1 alike, so what counts is
// whether the word is zero, not its sign or size.
INSTANTIATE_TEST_SUITE_P(Modes, SwapMismatch,
                         ::testing::Values(Mismatch{"session_file_in_utility_mode", true, 1},
                                           Mismatch{"session_9_in_utility_mode", true, 9},
                                           Mismatch{"no_plan_file_in_utility_mode", true, -1},
                                           Mismatch{"utility_file_in_normal_mode", false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Swap, AUtilityFileInUtilityModeIsRestored) {
    SwapBytes s = SwapBytes::session();
    s.record11(7, 0);
    write(s);
    vx::restore_swap(true);
    EXPECT_EQ(vx::run.status, 0);
    EXPECT_EQ(vx::run.plan_number, 7);
}

// The restore first marks entries 1 to saved_name_count with -1, then fills them from record 12
// on. Here entries 1 to 4 are marked and three records are read, so entry 4 keeps its mark and its
// old name, and entry 5 is never touched.
TEST_F(Swap, AListWithACodeZeroComesBackPacked) {
    // save_swap wrote codes 5, 0, 7, -1 as 5, 7, -1 (the 0 drops out).
    SwapBytes s = SwapBytes::session();
    s.record11(1, 4);  // saved_name_count
    s.record11(2, 0);  // names_carried: not -1
    s.word(12, 0, 5);
    s.text(12, 2, vx::pad_cut("FIVE", 32));
    s.word(13, 0, 7);
    s.text(13, 2, vx::pad_cut("SEVEN", 32));
    s.word(14, 0, -1);
    s.text(14, 2, vx::pad_cut("END", 32));
    write(s);
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    EXPECT_EQ(vx::run.code_table[1], 5);
    EXPECT_EQ(vx::run.code_table[2], 7);
    EXPECT_EQ(vx::run.code_table[3], -1);
    EXPECT_EQ(vx::run.code_table[4], -1);
    EXPECT_EQ(vx::run.name_table[1], vx::pad_cut("FIVE", 32));
    EXPECT_EQ(vx::run.name_table[2], vx::pad_cut("SEVEN", 32));
    // The closing record's name is stored along with its -1; the end mark is an entry like the
    // others.
    EXPECT_EQ(vx::run.name_table[3], vx::pad_cut("END", 32));
    EXPECT_EQ(vx::run.name_table[4], "OLDNAME4");
    EXPECT_EQ(vx::run.code_table[5], 705);
}

TEST_F(Swap, WithoutCarriedNamesTheListIsOnlyMarked) {
    SwapBytes s = SwapBytes::session();
    s.record11(1, 3);   // saved_name_count
    s.record11(2, -1);  // names_carried
    // A list record is present on purpose: with names_carried -1 its code 5 must not reach
    // code_table[1].
    s.word(12, 0, 5);
    write(s);
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(vx::run.code_table[i], -1) << i;
    EXPECT_EQ(vx::run.name_table[1], "OLDNAME1");
    EXPECT_EQ(vx::run.code_table[4], 704);
}

// The file offers codes 10 to 13 but the count is 2, so records 14 and 15 are ignored and entry 3
// is neither marked nor filled.
TEST_F(Swap, TheListStopsAfterSavedNameCountEntries) {
    SwapBytes s = SwapBytes::session();
    s.record11(1, 2);
    s.record11(2, 0);
    for (int i = 0; i < 4; ++i) {
        s.word(12 + i, 0, static_cast<int16_t>(10 + i));
        s.text(12 + i, 2, vx::pad_cut("N" + std::to_string(i), 32));
    }
    write(s);
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.code_table[1], 10);
    EXPECT_EQ(vx::run.code_table[2], 11);
    EXPECT_EQ(vx::run.code_table[3], 703);
}

// This file ends after record 12, at 408 bytes and on a record boundary, so it is valid although
// two announced entries are missing. A file that ends inside a list record is rejected instead.
TEST_F(Swap, AListCutShortByTheEndOfTheFileKeepsItsMarks) {
    SwapBytes s = SwapBytes::session();
    s.record11(1, 3);
    s.record11(2, 0);
    s.word(12, 0, 5);
    s.text(12, 2, vx::pad_cut("ONLY", 32));
    write(s);
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    EXPECT_EQ(vx::run.code_table[1], 5);
    EXPECT_EQ(vx::run.code_table[2], -1);
    EXPECT_EQ(vx::run.code_table[3], -1);
    EXPECT_EQ(vx::run.name_table[2], "OLDNAME2");
}

TEST_F(Swap, AHugeSavedNameCountDoesNotWriteBeyondTheTables) {
    SwapBytes s = SwapBytes::session();
    s.record11(1, 32767);
    s.record11(2, -1);
    write(s);
    // Entries 801 and CODE_LIMIT are beyond those SetUp fills, so they get their own markers to
    // catch marking that runs past entry 800.
    vx::run.code_table[801] = 1234;
    vx::run.code_table[vx::CODE_LIMIT] = 4321;
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    // The count itself is kept as read; only the marking stops at 800. Code that loops up to
    // saved_name_count needs its own limit.
    EXPECT_EQ(vx::run.saved_name_count, 32767);
    EXPECT_EQ(vx::run.code_table[800], -1);
    EXPECT_EQ(vx::run.code_table[801], 1234);
    EXPECT_EQ(vx::run.code_table[vx::CODE_LIMIT], 4321);
}

// A count below zero makes both the marking and the reading loop empty, so the code 5 in record 12
// is not taken even though names_carried allows a list.
TEST_F(Swap, ANegativeSavedNameCountMarksNothing) {
    SwapBytes s = SwapBytes::session();
    s.record11(1, -5);
    s.record11(2, 0);
    s.word(12, 0, 5);
    write(s);
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    EXPECT_EQ(vx::run.code_table[1], 701);
}

// ---- save_swap: the records as the table gives them.
TEST_F(Swap, SaveWritesTheRecordsOfTheTable) {
    // 42 characters, so the text splits after the 32 L's and record 2 gets RIGHT-HALF, padded to
    // 32.
    vx::run.screen_file[10] = std::string(32, 'L') + "RIGHT-HALF";
    for (int k = 1; k <= 8; ++k) {
        vx::run.screen_line[k] = static_cast<int16_t>(k % 2 ? -k : k);  // odd screens locked
        vx::run.screen_file[k] = "C:\\F" + std::to_string(k);
    }
    vx::run.screen_file[3] = std::string(40, 'X');  // cut to 30
    vx::run.screen_line[8] = -32768;                 // no magnitude in 16 bits: the largest line
    vx::run.saved_name_count = 4;
    vx::run.names_carried = 0;
    vx::run.swap_word_2 = 0x0102;
    vx::run.swap_word_3 = -2;
    vx::run.plan_number = 7;
    vx::run.scenario_number = 3;
    vx::run.session_mode = 1;
    vx::run.key_code = 120;
    vx::run.handoff_code = 99;
    vx::run.swap_word = 0x7FFF;
    // The same lowest value as screen 8's line, but this field is written unchanged; only the
    // screen lines lose their sign.
    vx::run.handoff_arg = -32768;
    // Entry 0 is a filler, since the tables are used from index 1.
    const int16_t codes[5] = {0, 5, 0, 7, -1};
    for (int i = 1; i <= 4; ++i) {
        vx::run.code_table[i] = codes[i];
        vx::run.name_table[i] = "NAME" + std::to_string(i);
    }
    vx::save_swap();
    // save_swap changes the run record as well as writing the file. The file still says 0 in word
    // 2, but a second save without setting names_carried again would write no list.
    EXPECT_EQ(vx::run.names_carried, -1);

    SwapBytes want;
    want.word(1, 0, -1);
    want.text(1, 2, std::string(32, 'L'));
    want.word(2, 0, -1);
    want.text(2, 2, vx::pad_cut("RIGHT-HALF", 32));
    for (int k = 1; k <= 8; ++k) {
        want.word(k + 2, 0, static_cast<int16_t>(k == 8 ? 32767 : k));  // the magnitude
        want.text(k + 2, 2, vx::pad_cut(k == 3 ? std::string(30, 'X') : "C:\\F" + std::to_string(k), 30));
        // Two blanks complete the record: 2 bytes of line, 30 of name and these 2 make 34.
        want.text(k + 2, 32, "  ");
    }
    // The order of these words is the layout of record 11: entry w - 1 is word w, so session_mode
    // is word 7 and handoff_arg word 11.
    const int16_t words[11] = {4, 0, 0x0102, -2, 7, 3, 1, 120, 99, 0x7FFF, -32768};
    for (int w = 1; w <= 11; ++w) want.record11(w, words[w - 1]);
    want.word(12, 0, 5);
    want.text(12, 2, vx::pad_cut("NAME1", 32));
    // Entry 2 has code 0 and is left out together with its name, so record 13 pairs code 7 with
    // NAME3.
    want.word(13, 0, 7);
    want.text(13, 2, vx::pad_cut("NAME3", 32));
    want.word(14, 0, -1);
    want.text(14, 2, vx::pad_cut("NAME4", 32));
    // Comparing all bytes also fixes the length at 14 records, with nothing after the closing -1.
    EXPECT_EQ(vx::test::read_file(swp), want.bytes);
}

TEST_F(Swap, SaveWithoutCarriedNamesWritesElevenRecordsAndReplacesALongerFile) {
    // 20 records, longer than the 11 to be written: bytes left over from the old file would later
    // be read as list records.
    vx::test::write_file(swp, std::string(34 * 20, 'Z'));
    vx::run.names_carried = -1;
    vx::run.saved_name_count = 3;
    vx::save_swap();
    EXPECT_EQ(vx::test::read_file(swp).size(), 11u * 34u);
}

TEST_F(Swap, ALockedScreenComesBackUnlockedAfterAReturnTrip) {
    vx::run.screen_line[4] = -5;
    vx::run.screen_line[5] = 5;
    vx::run.screen_line[6] = -32768;
    // Must not be 0, or restore_swap(false) would take the saved file for a utility file and
    // reject it.
    vx::run.session_mode = 1;
    vx::run.names_carried = 0;
    vx::run.saved_name_count = 4;
    const int16_t codes[5] = {0, 5, 0, 7, -1};
    for (int i = 1; i <= 4; ++i) vx::run.code_table[i] = codes[i];
    vx::save_swap();
    // Overwritten after the save, so that the values checked below can only come from the file.
    vx::run.screen_line[4] = 0;
    vx::run.code_table[4] = 99;
    vx::restore_swap(false);
    EXPECT_EQ(vx::run.status, 0);
    EXPECT_EQ(vx::run.screen_line[4], 5);
    EXPECT_EQ(vx::run.screen_line[5], 5);
    EXPECT_EQ(vx::run.screen_line[6], 32767) << "the lowest line comes back unlocked, in range";
    EXPECT_EQ(vx::run.code_table[1], 5);
    EXPECT_EQ(vx::run.code_table[2], 7);
    EXPECT_EQ(vx::run.code_table[3], -1);
    // The list was packed to three records, so this -1 is the mark set for the count of 4; it
    // replaces the 99.
    EXPECT_EQ(vx::run.code_table[4], -1);
}

}  // namespace

// VX-MENU end to end: the real programs in a temporary installation,
// headless, with scripted keys; what the screens showed is read back with
// `vx screens`, what was handed over from the stand-ins' lines.
#include <gtest/gtest.h>

#include <string>

#include "dispatcher_support.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace fs = std::filesystem;

namespace {

using std::filesystem::path;
using vx::test::read_file;
using vx::test::run_menu;
using vx::test::screen_block;
using vx::test::screens;
using vx::test::write_file;

// Tests compare this with the program's whole output, so the leading blanks, the two exclamation
// marks and the final newline all count.
const std::string NOT_ACTIVATED = "               ..VORTALINEs  CONFIG.SYS  ..not ACTIVATED!!\n";
const std::string NOT_FOUND = "               ..VORTALINEs  VX-ENV.CON  ..not FOUND!!\n";
// The exact bytes of the batch file that a session closed from the plan menu leaves behind.
// Several tests use its presence as proof that the menu was reached, since a direct hand-over does
// not write it.
const std::string CONTINUE_BAT =
    "echo on\r\nrem          ..............B A C K   T O   D O S ..............\r\n";
// Row 24 in the form in which the screen listing prints it, row number and bar included. It
// carries no newline, so a test can add one to prove that nothing follows the text on that row.
const std::string CLOSING_ROW =
    "24|           DONE WITH  (V O R T A L I N E)   OPTIMIZED PLANNING ANALYSIS";

// gtest builds a new fixture object for each test, so each test has its own temporary directory
// and a fresh installation. Runs inside one test share that installation: files, screens and
// session files left by one run are there for the next, and several tests rely on this.
class MenuEndToEnd : public ::testing::Test {
protected:
    // A fatal failure here keeps gtest from running the test body. options() is called from SetUp
    // and not from a constructor, so an override in a derived fixture takes effect.
    void SetUp() override { ASSERT_TRUE(vx::test::install(dir(), options())); }
    virtual std::vector<std::string> options() { return {}; }
    path dir() const { return tmp_.path() / "inst"; }
    path c() const { return dir() / "C"; }
    path data() const { return c() / "VXDATA"; }
    // The first line of the text holds the keyword and the plan numbers, as in "plans=1/2"; the
    // lines after it are the menu text that screen 1 shows.
    void plan_table(const std::string& text) { write_file(data() / "VX-TBL", text); }
    // The helper that prints the whole hand-off, in place of a stand-in.
    void record_as(const std::string& program) {
        // Without an overwrite option copy_file throws when the target exists, so this can be
        // called once for each program name in a test.
        fs::copy_file(vx::test::bin_path("prog_menu_helper"), dir() / program);
    }
    vx::test::TempDir tmp_;
};

// ── Fatal start-up messages ────────────────────────────────────────────────

TEST_F(MenuEndToEnd, NoServiceImageIsNotActivated) {
    // The image is the one thing missing here; the environment file is still in place, so the
    // message must come from the check of the image.
    fs::remove(c() / "VXSVC.IMG");
    const auto r = run_menu(dir(), "");
    EXPECT_EQ(r.out, NOT_ACTIVATED);
    EXPECT_EQ(r.exit_status, 1);
}

TEST_F(MenuEndToEnd, AWrongCheckByteIsNotActivated) {
    std::string image = read_file(c() / "VXSVC.IMG");
    // The size and the old byte are pinned before the change. Offset 200h is byte 512, the start
    // of the second half of the 1024 bytes. If the image were laid out differently, the test would
    // stop here instead of passing for some other reason.
    ASSERT_EQ(image.size(), 1024u);
    ASSERT_EQ(static_cast<unsigned char>(image[0x200]), 0xFD);
    image[0x200] = static_cast<char>(0xFC);
    write_file(c() / "VXSVC.IMG", image);
    const auto r = run_menu(dir(), "");
    EXPECT_EQ(r.out, NOT_ACTIVATED);
}

TEST_F(MenuEndToEnd, NoEnvironmentFileOrAWrongOneIsNotFound) {
    // The content is read before the file is removed, because the second half of the test writes
    // it back with one byte changed.
    std::string env = read_file(dir() / "VX-ENV.CON");
    fs::remove(dir() / "VX-ENV.CON");
    auto r = run_menu(dir(), "");
    EXPECT_EQ(r.out, NOT_FOUND);
    // The failed start must not leave a new, empty environment file behind.
    EXPECT_FALSE(fs::exists(dir() / "VX-ENV.CON"));
    // Records are 64 bytes, so record 50 starts at 49 * 64 = 3136. The identification has 15
    // characters, and offset 14 in it is the last one, the '1' of ENV01. The file keeps its size
    // and differs in this byte alone.
    env[49 * 64 + 14] = '2';  // VORTALINE-ENV02
    write_file(dir() / "VX-ENV.CON", env);
    r = run_menu(dir(), "");
    EXPECT_EQ(r.out, NOT_FOUND);
}

// ── The plan menu ──────────────────────────────────────────────────────────

TEST_F(MenuEndToEnd, ShowsThePlanTableTextInLockedScreenOneAndEndsWithAltZero) {
    // The two blanks before each menu line matter for the check below: the listing puts one blank
    // of its own after the bar, so the rows show three. The first menu line lands on row 2.
    plan_table("plans=1/2\r\n  first menu line\r\n  second menu line\r\n");
    // F2 and F1 come first to show that they neither hand over nor end the session; Alt-0 is still
    // read after them.
    const auto r = run_menu(dir(), "F2 F1 ALT-0");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "") << "nothing was handed over";
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CONTINUE_BAT);
    EXPECT_FALSE(fs::exists(c() / "VX.ATB")) << "the menu text goes with the session";
    const std::string s1 = screen_block(screens(dir()).out, 1);
    EXPECT_NE(s1.find(" 2|   first menu line\n 3|   second menu line\n"), std::string::npos) << s1;
    EXPECT_NE(s1.find(CLOSING_ROW + "\n"), std::string::npos) << s1;
    EXPECT_NE(s1.find("frame:  ..PLAN select: 0"), std::string::npos) << s1;
}

TEST_F(MenuEndToEnd, TheMenuTitleAndPromptStandWhileTheMenuIsUp) {
    // Alt-1 on plan 1 hands over while the menu's title and prompt still stand.
    record_as("VX-STR");
    // No plan table is written here, so the menu text is the one that came with the installation.
    // The screens can be read after the program has ended because their state outlives it.
    const auto r = run_menu(dir(), "ALT-1");
    ASSERT_NE(r.out.find("VX-STR:"), std::string::npos) << r.out;
    const std::string s1 = screen_block(screens(dir()).out, 1);
    EXPECT_NE(s1.find("title:                VORTALINE    Application DISPATCHER   M E N U"), std::string::npos) << s1;
    EXPECT_NE(s1.find("frame:  ..PLAN select: 1"), std::string::npos) << s1;
    EXPECT_NE(s1.find("THE PLANS OF THIS INSTALLATION"), std::string::npos) << s1;
    EXPECT_NE(s1.find("file: \"C:\\VX.ATB\""), std::string::npos) << s1;
}

TEST_F(MenuEndToEnd, TheClosingLineOfAnEarlierSessionDoesNotStandUnderTheMenu) {
    // The screen service keeps screen 1 from one session to the next; the
    // menu's screen 1 has no closing line on row 24 until Alt-0 writes one.
    record_as("VX-STR");
    ASSERT_EQ(run_menu(dir(), "ALT-0").exit_status, 0);
    // Makes sure that the first session did write the closing line; otherwise its absence after
    // the second run would prove nothing.
    ASSERT_NE(screen_block(screens(dir()).out, 1).find(CLOSING_ROW), std::string::npos);
    const auto r = run_menu(dir(), "ALT-1");
    ASSERT_NE(r.out.find("VX-STR:"), std::string::npos) << r.out;
    const std::string s1 = screen_block(screens(dir()).out, 1);
    // Searches for a short piece of the line and not for the whole row, so that a partly
    // overwritten remnant is found too.
    EXPECT_EQ(s1.find("DONE WITH"), std::string::npos) << s1;
    EXPECT_NE(s1.find("THE PLANS OF THIS INSTALLATION"), std::string::npos) << s1;
}

TEST_F(MenuEndToEnd, AltOnAnEmptySlotIsIgnored) {
    // The entries do not map one to one to slots. The blank entry between 12 and 7 takes no slot,
    // since Alt-2 gives plan 7. Of the empty entry and the 0 between 7 and 30, just one takes a
    // slot: slot 3 is empty and Alt-4 gives plan 30.
    plan_table("plans=12/ /7//0/30\r\nmenu\r\n");
    record_as("VX-STR");
    auto r = run_menu(dir(), "ALT-3 ALT-9 ALT-0");
    EXPECT_EQ(r.out, "") << "slots 3 and 9 are empty: no hand-over";
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CONTINUE_BAT);
    // The ignored Alt-3 must not swallow the key after it: Alt-4 is still read and hands over plan
    // 30, whose number is padded to four digits in the file name.
    r = run_menu(dir(), "ALT-3 ALT-4");
    EXPECT_NE(r.out.find("VX-STR: handoff_code=99 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" plan_number=30 scenario_number=1 plan_db_file=P0030.DBS"), std::string::npos) << r.out;
    r = run_menu(dir(), "ALT-2");
    EXPECT_NE(r.out.find(" plan_number=7 "), std::string::npos) << r.out;
}

TEST_F(MenuEndToEnd, AltOneCreatesTheSessionFileAndHandsOverToTheSession) {
    record_as("VX-STR");
    const auto r = run_menu(dir(), "ALT-1");
    // rfind with position 0 matches at the start of the text only, so nothing may be printed ahead
    // of the hand-off line.
    EXPECT_EQ(r.out.rfind("VX-STR: handoff_code=99 handoff_arg=0 return_flag=0 session_mode=0 ", 0), 0u) << r.out;
    // Plan 1 has no session file yet, so one is made from the plan number alone: scenario 1, the
    // database name, then the same name ending in -01 for both the master plan and the scenario.
    EXPECT_EQ(read_file(data() / "P0001.SSS"), "1,1,\"P0001.DBS\",\"P0001-01\",\"P0001-01\"\r\n");
    EXPECT_FALSE(fs::exists(dir() / "CONTINUE.BAT"));
}

TEST_F(MenuEndToEnd, AnExistingSessionFileWinsWithItsScenario) {
    record_as("VX-STR");
    // Scenario 4 differs from the 1 that a newly made session file gets, so the hand-off line
    // shows which of the two sources was used.
    const std::string session = "2,4,\"P0002.DBS\",\"P0002-01\",\"P0002-04\"\r\n";
    write_file(data() / "P0002.SSS", session);
    const auto r = run_menu(dir(), "ALT-2");
    EXPECT_NE(r.out.find("VX-STR: handoff_code=99 handoff_arg=0 return_flag=0 session_mode=0 plan_number=2 "
                         "scenario_number=4 plan_db_file=P0002.DBS master_plan_name=P0002-01 "
                         "scenario_name=P0002-04 names_carried=-1 screen_line1=1 tutorial_on=0"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(read_file(data() / "P0002.SSS"), session) << "read, not rewritten";
}

TEST_F(MenuEndToEnd, TheEndOfTheScriptIsAltZeroEvenWithTutorialsOn) {
    // With tutorials on, Alt-0 only changes what the screens show and the menu keeps reading. The
    // script is then used up, and its end acts as an Alt-0 that does close the session, so the run
    // cannot hang.
    const auto r = run_menu(dir(), "ALT-H ALT-0");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CONTINUE_BAT);
}

TEST_F(MenuEndToEnd, AltZeroWithTutorialsOnShowsSelectionZeroAndTheSessionGoesOn) {
    // Alt-H after Alt-0 is still read: the screens get their own files back.
    run_menu(dir(), "ALT-H ALT-3 ALT-0");
    // Alt-3 had put another tutorial text on screen 1 and Alt-0 brings the menu's text back. The
    // plain TUT-MENU here therefore proves that Alt-0 was handled as a selection.
    EXPECT_NE(screen_block(screens(dir()).out, 1).find("file: \"C:\\VXSYS\\TUT-MENU\""), std::string::npos);
    // The second Alt-H can only give screen 1 its own file back if the Alt-0 before it did not end
    // the session.
    run_menu(dir(), "ALT-H ALT-0 ALT-H");
    EXPECT_NE(screen_block(screens(dir()).out, 1).find("file: \"C:\\VX.ATB\""), std::string::npos)
        << screen_block(screens(dir()).out, 1);
}

TEST_F(MenuEndToEnd, AltZeroEndsTheSessionEvenWhenSlotTenHoldsAPlan) {
    plan_table("plans=1/2/3/4/5/6/7/8/9/10\r\nten plans\r\n");
    // Alt-1 is a probe: had Alt-0 been taken for slot ten, or been ignored, one of the plans would
    // have been handed over and the output would not be empty.
    const auto r = run_menu(dir(), "ALT-0 ALT-1");
    EXPECT_EQ(r.out, "") << "Alt-0 ended it before Alt-1";
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CONTINUE_BAT);
}

TEST_F(MenuEndToEnd, VxDumpShowsTheEnvironmentAndTheTuneFile) {
    const auto dump = [&](const path& file) {
        return vx::test::run_child(vx::test::session_program(dir(), vx::test::bin_path("vx"), {"dump", file.string()}));
    };
    auto r = dump(dir() / "VX-ENV.CON");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.out.find("record 50  identification   \"VORTALINE-ENV01\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("data_path        \"C:\\VXDATA\\"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("records 1-49 (the suite's other programs): 49 of 49 blank"), std::string::npos) << r.out;
    r = dump(c() / "VXSYS" / "#TUNE");
    EXPECT_EQ(r.exit_status, 0);
    // 75 records of 64 bytes make the 4800 bytes.
    EXPECT_NE(r.out.find("tune file, 4800 bytes, 75 records of 64 bytes\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("record  75  \""), std::string::npos) << r.out;
}

TEST_F(MenuEndToEnd, ARunTimeErrorAfterTheChecksEndsTheDispatcherSilently) {
    plan_table("plans=1/99999\r\nmenu\r\n");  // a plan number beyond 16 bits
    const auto r = run_menu(dir(), "ALT-1");
    // The status is the same as for the fatal start-up messages, so only the empty output tells
    // the two apart.
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "") << "no message and no hand-over";
    EXPECT_FALSE(fs::exists(dir() / "CONTINUE.BAT"));
    // Slot 1 holds a valid plan, and Alt-1 on it would have made this file. Its absence shows that
    // the bad second number stops the program before the key has any effect.
    EXPECT_FALSE(fs::exists(data() / "P0001.SSS"));
    EXPECT_EQ(read_file(data() / "VX-TBL"), "plans=1/99999\r\nmenu\r\n") << "the plan table is left as it was";
}

// A null table means that no file is written, while an empty string writes a file of zero length;
// both must lead to the default session. The expected text is a piece of the hand-off line, not
// the whole of it.
struct NoTableCase {
    const char* meaning;
    const char* table;   // nullptr: no plan table
    bool session_file;
    const char* expected;
};

TEST_F(MenuEndToEnd, WithoutAUsablePlanTableTheDefaultSessionIsHandedOver) {
    record_as("VX-STR");
    // The session file decides the outcome: without it the session mode is -1, with it the mode is
    // 0 and the plan and scenario are the 3 and 2 of its first two fields. The menu lines after a
    // bare keyword do not make the table usable.
    const NoTableCase cases[] = {
        {"no plan table, no SESSION", nullptr, false, "session_mode=-1 plan_number=0 "},
        {"no plan table, a SESSION", nullptr, true, "session_mode=0 plan_number=3 scenario_number=2 "},
        {"the keyword alone, menu lines after it", "plans=\r\nAlt-1 a plan\r\n", true,
         "session_mode=0 plan_number=3 scenario_number=2 "},
        {"no keyword", "PLAN=1/2\r\n", false, "session_mode=-1 "},
        {"an empty plan table", "", false, "session_mode=-1 "},
    };
    for (const NoTableCase& t : cases) {
        SCOPED_TRACE(t.meaning);
        // The cases share one installation, so both files go first; otherwise a table or session
        // file of the case before would decide this one. Removing a file that is not there is no
        // error for fs::remove.
        fs::remove(data() / "VX-TBL");
        fs::remove(data() / "SESSION");
        if (t.table != nullptr) plan_table(t.table);
        if (t.session_file) write_file(data() / "SESSION", "3,2,\"P0003.DBS\",\"P0003-01\",\"P0003-02\"\r\n");
        // The script is empty: the hand-over must come without any key being pressed.
        const auto r = run_menu(dir(), "");
        EXPECT_NE(r.out.find("VX-STR: handoff_code=99 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(t.expected), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(c() / "VX.ATB"));
    }
}

TEST_F(MenuEndToEnd, UtilityModeHandsOverToTheUtilities) {
    record_as("VX-UTL");
    // Left over as if from an earlier session, so that its removal at the start can be seen below.
    write_file(c() / "VX.SC1", "old screen 1\r\n");
    const auto r = run_menu(dir(), "", {"/0"});
    EXPECT_NE(r.out.find("VX-UTL: handoff_code=0 handoff_arg=0 return_flag=0 session_mode=0 "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" tutorial_on=0 key_code=0 "), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(c() / "VX.SC1"));
    const std::string out = screens(dir()).out;
    EXPECT_NE(screen_block(out, 1).find("title:                VORTALINE    UTILITY  Operations   M E N U"),
              std::string::npos)
        << screen_block(out, 1);
    EXPECT_NE(screen_block(out, 1).find("file: \"C:\\#KEYBD\""), std::string::npos) << "utility mode gives screen 1 the layout";
}

TEST_F(MenuEndToEnd, AFullStartCopiesTheSystemTextsAndTheTuneFileButKeepsTheHomeCopies) {
    // Written before the start, so this home copy already exists when the system texts are copied.
    // It must survive, unlike the five files checked in the loop.
    write_file(c() / "#KEYBD", "my own layout\r\n");
    run_menu(dir(), "");
    for (const char* f : {"#SYSM", "#MENU", "#UTLT", "#EDIT", "#TUNE"})
        EXPECT_EQ(read_file(c() / f), read_file(c() / "VXSYS" / f)) << f;
    EXPECT_EQ(read_file(c() / "#KEYBD"), "my own layout\r\n");
    // Screen 2 must show the planner's own layout and not the one in the system directory.
    EXPECT_NE(screen_block(screens(dir()).out, 2).find(" 2| my own layout"), std::string::npos);
}

TEST_F(MenuEndToEnd, TheTuneFileIsCopiedRecordForRecord) {
    // Two records of the system's tune file, the first with bytes that are no
    // blanks (a zero byte among them): the home copy holds them as they are.
    std::string record1 = "T120L8CDE";
    // The zero byte is added as a single character because a string literal would end at it. Nine
    // characters, the zero and two more make 12; resize fills up to 64 with blanks, and the last
    // byte then becomes a zero, which a copy that trims or stops early would lose.
    record1 += '\0';
    record1 += "FG";
    record1.resize(64, ' ');
    record1[63] = '\0';
    const std::string record2 = "L4N30N0" + std::string(57, ' ');
    // The source holds just two records, 128 bytes, while the copy must have its full 75; the
    // missing ones are filled with blanks.
    write_file(c() / "VXSYS" / "#TUNE", record1 + record2);
    const auto r = run_menu(dir(), "ALT-0");
    ASSERT_EQ(r.exit_status, 0);
    const std::string copy = read_file(c() / "#TUNE");
    ASSERT_EQ(copy.size(), 75u * 64) << "records 1 to 75";
    EXPECT_EQ(copy.substr(0, 64), record1);
    EXPECT_EQ(copy.substr(64, 64), record2);
    for (int n = 3; n <= 75; ++n)
        EXPECT_EQ(copy.substr(static_cast<size_t>(n - 1) * 64, 64), std::string(64, ' ')) << "record " << n;
}

// ── Tutorials ──────────────────────────────────────────────────────────────

TEST_F(MenuEndToEnd, AltHThenAltThreeThenAltHGiveTheScreensTheirOwnFilesBack) {
    // The helper leaves screen 3 on VX.SC3 from line 23 and hands over to
    // VX-MENU, which reads the scripted keys.
    auto stage = [&](const std::string& keys) {
        // Each call goes through the helper again, so the screens are set up anew for each key
        // script. The drive is passed explicitly because this does not go through run_menu.
        const auto r = vx::test::run_child(
            vx::test::session_program(dir(), vx::test::bin_path("prog_menu_helper"), {"start-menu"},
                                      {{"VX_DRIVE_C", c().string()},
                                       {"VX_DISPLAY", "none"},
                                       {"VX_SOUND", "off"},
                                       {"VX_KEYS", keys}}));
        EXPECT_EQ(r.exit_status, 0);
        return screens(dir()).out;
    };
    std::string out = stage("ALT-H F2");  // F2: the end of the script comes while tutorials are on
    EXPECT_NE(screen_block(out, 1).find("file: \"C:\\VXSYS\\TUT-MENU\""), std::string::npos);
    EXPECT_NE(screen_block(out, 2).find("file: \"C:\\VXSYS\\TUT-KEYS\""), std::string::npos);
    EXPECT_NE(screen_block(out, 3).find("file: \"C:\\VXSYS\\TUT-PLAN\""), std::string::npos);
    EXPECT_NE(screen_block(out, 4).find("file: \"C:\\VXSYS\\TUT-WORK\""), std::string::npos);
    EXPECT_NE(screen_block(out, 2).find("frame:      TUTORIAL Messages  (Atl)-H to disable"), std::string::npos);
    EXPECT_NE(screen_block(out, 5).find("file: \"C:\\#KEYBD\""), std::string::npos) << "screens 5 to 8 keep theirs";

    // With tutorials on, Alt-3 does not select a plan: it exchanges the texts on screens 1 to 4
    // for those of its own topic and the menu stays up.
    out = stage("ALT-H ALT-3");
    EXPECT_NE(screen_block(out, 1).find("file: \"C:\\VXSYS\\TUT-P3\""), std::string::npos) << screen_block(out, 1);
    EXPECT_NE(screen_block(out, 2).find("file: \"C:\\VXSYS\\TUT-SESS\""), std::string::npos);
    EXPECT_NE(screen_block(out, 3).find("file: \"C:\\VXSYS\\TUT-GEN\""), std::string::npos);
    EXPECT_NE(screen_block(out, 4).find("file: \"C:\\VXSYS\\TUT-OPT\""), std::string::npos);

    // Two sets of tutorial texts have been on the screens by now. The last Alt-H must go back to
    // the state before the first one, including the first line and page number of screen 3, and
    // not to the previous set.
    out = stage("ALT-H ALT-3 ALT-H");
    const std::string s3 = screen_block(out, 3);
    EXPECT_NE(s3.find("file: \"C:\\VX.SC3\"  first line: 23"), std::string::npos) << s3;
    EXPECT_NE(s3.find(" 2| report line 23\n"), std::string::npos) << s3;
    EXPECT_NE(s3.find("0002"), std::string::npos) << "its page number: " << s3;
    const std::string s2 = screen_block(out, 2);
    EXPECT_NE(s2.find("file: \"C:\\#KEYBD\""), std::string::npos) << s2;
    // The frame text has to come back as well as the file; the check after it makes sure that no
    // tutorial wording is left on the screen.
    EXPECT_NE(s2.find("frame:                      VORTALINE   Keyboard  LAYOUT"), std::string::npos) << s2;
    EXPECT_EQ(s2.find("TUTORIAL"), std::string::npos) << s2;
    EXPECT_NE(screen_block(out, 1).find("file: \"C:\\VX.ATB\""), std::string::npos);
}

// ── Return trips ───────────────────────────────────────────────────────────

class MenuReturnTrip : public MenuEndToEnd {
protected:
    // Has the helper write a swap file for the given session mode: 1 for an application session, 0
    // for the utilities. A failed ASSERT here returns from this function only; the calling test is
    // marked as failed but runs on.
    void save_swap(int session_mode) {
        const auto r = vx::test::run_child(vx::test::session_program(
            dir(), vx::test::bin_path("prog_menu_helper"), {"save-swap", std::to_string(session_mode)},
            {{"VX_DRIVE_C", c().string()}, {"VX_DISPLAY", "none"}}));
        ASSERT_EQ(r.exit_status, 0);
        ASSERT_TRUE(fs::exists(c() / "VX.SWP"));
    }
};

TEST_F(MenuReturnTrip, RestoresTheSwapFileAndHandsOverAtOnce) {
    record_as("VX-STR");
    save_swap(1);
    write_file(dir() / "CONTINUE.BAT", "VX-MENU\r\n");
    write_file(c() / "VX.SC1", "session text of screen 1\r\n");
    // Alt-0 must never be read. If the plan menu came up, it would close the session and nothing
    // would be handed over.
    const auto r = run_menu(dir(), "ALT-0");
    // These values can only come from the swap file: a full start hands over code 99 with return
    // flag 0.
    EXPECT_NE(r.out.find("VX-STR: handoff_code=42 handoff_arg=5 return_flag=1 session_mode=1 plan_number=7 "
                         "scenario_number=3 plan_db_file=P0007.DBS master_plan_name=P0007-01 "
                         "scenario_name=P0007-03"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(" key_code=4 swap_word=11"), std::string::npos) << r.out;
    // The swap file is used up by the trip; if it stayed, the next start would be taken for
    // another return.
    EXPECT_FALSE(fs::exists(c() / "VX.SWP"));
    EXPECT_FALSE(fs::exists(dir() / "CONTINUE.BAT"));
    const std::string out = screens(dir()).out;
    // The swap file carries the names in 30 characters, blanks and all.
    const std::string s3 = screen_block(out, 3);
    // The name has 9 characters, so 21 blanks follow it up to 30; four of them are enough to tell
    // the padded form from the plain one.
    EXPECT_NE(s3.find("file: \"C:\\VX.SC3    "), std::string::npos) << s3;
    EXPECT_NE(s3.find("first line: 23 "), std::string::npos) << "the lock is gone, the line kept: " << s3;
    EXPECT_NE(s3.find(" 2| report line 23\n"), std::string::npos) << s3;
    EXPECT_NE(s3.find("view:0002"), std::string::npos) << s3;
    const std::string s4 = screen_block(out, 4);
    EXPECT_NE(s4.find("file: \"" + std::string(30, ' ') + "\""), std::string::npos) << "a gone file is emptied: " << s4;
    EXPECT_EQ(s4.find("view:"), std::string::npos) << s4;
    // Here the quote follows the name directly. Screen 1 was thus given its file anew and does not
    // hold the padded name that the swap file would bring.
    EXPECT_NE(screen_block(out, 1).find("file: \"C:\\VX.SC1\""), std::string::npos) << screen_block(out, 1);
    EXPECT_FALSE(fs::exists(c() / "#SYSM")) << "no system text is copied on a return trip";
}

TEST_F(MenuReturnTrip, UtilityModeReturnsToTheUtilities) {
    record_as("VX-UTL");
    // Mode 0 matches the /0 below. Without that match the file would be deleted and the hand-over
    // would carry code 0 instead of 6.
    save_swap(0);
    const auto r = run_menu(dir(), "", {"/0"});
    EXPECT_NE(r.out.find("VX-UTL: handoff_code=6 handoff_arg=8 return_flag=0 session_mode=0 plan_number=7 "),
              std::string::npos)
        << r.out;
    EXPECT_FALSE(fs::exists(c() / "VX.SWP"));
    EXPECT_NE(screen_block(screens(dir()).out, 1).find("UTILITY  Operations   M E N U"), std::string::npos);
}

TEST_F(MenuReturnTrip, AMismatchedOrInvalidSwapFileIsDeletedAndAFullStartFollows) {
    record_as("VX-UTL");
    // Three refusals follow, one after the other in the same installation; each save_swap is
    // needed because the run before it deleted the file.
    save_swap(1);  // an application session's swap file, found in utility mode
    auto r = run_menu(dir(), "", {"/0"});
    EXPECT_NE(r.out.find("VX-UTL: handoff_code=0 "), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(c() / "VX.SWP"));

    save_swap(0);  // a utility swap file found in normal mode
    // Alt-0 is only read if the menu comes up. An accepted swap file would hand over at once and
    // print a line.
    r = run_menu(dir(), "ALT-0");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CONTINUE_BAT) << "the full start reached the plan menu";
    EXPECT_FALSE(fs::exists(c() / "VX.SWP"));

    save_swap(1);
    std::string swap = read_file(c() / "VX.SWP");
    // The word is stored low byte first, so clearing byte 0 turns 00FFh into 0000h. The mode still
    // fits a normal start, so the validity word is the only reason to refuse the file.
    swap[0] = 0;  // validity word 00FFh
    write_file(c() / "VX.SWP", swap);
    r = run_menu(dir(), "ALT-0");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir() / "CONTINUE.BAT"), CONTINUE_BAT);
    EXPECT_FALSE(fs::exists(c() / "VX.SWP"));
}

}  // namespace

namespace {

// The samples of a WAV file written by VX_SOUND=wav:FILE (8000 a second,
// 80h silence, 40h and C0h the halves of a square wave).
std::string wav_samples(const path& file) {
    // The samples start after the 44 bytes of the plain WAV header. A file no longer than that
    // gives an empty string, which also keeps substr from throwing on a start beyond the end.
    const std::string wav = read_file(file);
    return wav.size() > 44 ? wav.substr(44) : std::string();
}

TEST(MenuSound, TheTitleTunesPlayOnlyWithTuneRecordOneAndTheSessionEndsWithA50HzTick) {
    // 0 and 2 are the neighbours of the one value that turns the tunes on. Each round has its own
    // installation and sound file, so no samples carry over.
    for (int tune_record : {0, 1, 2}) {
        SCOPED_TRACE(tune_record);
        vx::test::TempDir tmp;
        const path dir = tmp.path() / "inst";
        ASSERT_TRUE(vx::test::install(dir, {"--tune-record", std::to_string(tune_record)}));
        const path wav = tmp.path() / "sound.wav";
        const auto r = run_menu(dir, "ALT-0", {}, {{"VX_SOUND", "wav:" + wav.string()}});
        ASSERT_EQ(r.exit_status, 0);
        const std::string samples = wav_samples(wav);
        if (tune_record == 1) {
            // 8000 samples are one second, far more than the closing tone alone can give. The
            // exact checks below do not apply to this case, so it goes on to the next record.
            EXPECT_GT(samples.size(), 8000u) << "the two title tunes last seconds";
            continue;
        }
        // Only the closing tone: one clock tick (8000 / 18.2 = 440 samples) of
        // 50 Hz, a half wave every 80 samples.
        size_t sounding = 0;
        int changes = 0;
        char last = 0;
        for (char s : samples) {
            // The cast is needed because char may be signed: 80h would then read as -128 and never
            // equal 0x80. Silence leaves the last level untouched, so a gap between two equal
            // levels does not count as a change.
            if (static_cast<unsigned char>(s) == 0x80) continue;
            ++sounding;
            // Zero stands for no sounding sample yet, so the first one is not counted as a change.
            if (last != 0 && s != last) ++changes;
            last = s;
        }
        // 8000 / 18.2 is about 439.6, so 437 to 442 sounding samples pass.
        EXPECT_NEAR(static_cast<double>(sounding), 8000 / 18.2, 3.0);
        // 440 samples at 80 to a half wave are 5.5 half waves, that is six levels with five
        // changes between them. The bounds leave room for one more or one less.
        EXPECT_GE(changes, 4);
        EXPECT_LE(changes, 6);
    }
}

}  // namespace

// The vortaline launcher: the command-processor loop of a session.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dispatcher_support.h"
#include "suite/launcher.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace fs = std::filesystem;

namespace {

using vx::BatchLine;

TEST(BatchLines, AreEchoRemarksOrTheSuitesProgramsAndNothingElse) {
    struct Case {
        const char* line;
        BatchLine::Kind kind;
        const char* text;
        const char* program;
        size_t args;
    };
    const Case cases[] = {
        {"echo on", BatchLine::Kind::echo_on, "", "", 0},
        {"ECHO OFF", BatchLine::Kind::echo_off, "", "", 0},
        {"@echo off", BatchLine::Kind::echo_off, "", "", 0},
        {"echo  two  blanks", BatchLine::Kind::echo_text, " two  blanks", "", 0},
        {"rem   a remark", BatchLine::Kind::remark, "rem   a remark", "", 0},
        {"vx-menu /0", BatchLine::Kind::program, "", "VX-MENU", 1},
        {"  VX-UTL.EXE ", BatchLine::Kind::program, "", "VX-UTL", 0},
        {"VX-MENU; rm -rf /", BatchLine::Kind::refused, "VX-MENU; rm -rf /", "", 0},
        {"rm -rf /", BatchLine::Kind::refused, "rm -rf /", "", 0},
        {"..\\VX-MENU", BatchLine::Kind::refused, "..\\VX-MENU", "", 0},
        {"/bin/sh", BatchLine::Kind::refused, "/bin/sh", "", 0},
        {"", BatchLine::Kind::empty, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const BatchLine b = vx::classify_batch_line(c.line);
        EXPECT_EQ(b.kind, c.kind);
        EXPECT_EQ(b.text, c.text);
        EXPECT_EQ(b.program, c.program);
        EXPECT_EQ(b.args.size(), c.args);
    }
    EXPECT_EQ(vx::batch_lines("a\r\nb\nc\x1A" "d\r\n"), (std::vector<std::string>{"a", "b", "c"}));
}

// A host that plays back what each program leaves as CONTINUE.BAT.
struct FakeHost {
    std::optional<std::string> batch;
    std::deque<std::optional<std::string>> left_by_program;  // the batch after each run
    std::vector<std::string> runs;
    std::vector<std::string> shown;

    vx::LauncherHost host() {
        return {[this](const std::string& p, const std::vector<std::string>& args) {
                    std::string run = p;
                    for (const auto& a : args) run += " " + a;
                    runs.push_back(run);
                    if (!left_by_program.empty()) {
                        batch = left_by_program.front();
                        left_by_program.pop_front();
                    }
                },
                [this] { return batch; }, [this](const std::string& l) { shown.push_back(l); }};
    }
};

const std::string CLOSING_BATCH = "echo on\r\nrem          ..............B A C K   T O   D O S ..............\r\n";

TEST(LauncherSession, TheDispatchersClosingBatchEndsTheSession) {
    FakeHost f;
    f.left_by_program = {CLOSING_BATCH};
    EXPECT_EQ(vx::run_session(f.host(), {}), 1);
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU"}));
    EXPECT_EQ(f.shown, (std::vector<std::string>{"rem          ..............B A C K   T O   D O S .............."}));
}

TEST(LauncherSession, NoBatchFileEndsTheSessionAfterTheFirstProgram) {
    FakeHost f;
    EXPECT_EQ(vx::run_session(f.host(), {"/0"}), 1);
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU /0"}));
    EXPECT_TRUE(f.shown.empty());
}

TEST(LauncherSession, AReturnTripRunsTheDispatcherAgainUntilTheSessionEnds) {
    FakeHost f;
    // VX-MENU hands over to a program that leaves a return-trip batch; the
    // dispatcher deletes it, and the second run ends the session.
    f.left_by_program = {std::string("VX-MENU\r\n"), std::nullopt};
    EXPECT_EQ(vx::run_session(f.host(), {}), 2);
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU", "VX-MENU"}));

    FakeHost g;
    g.left_by_program = {std::string("VX-MENU /0\r\n"), CLOSING_BATCH};
    EXPECT_EQ(vx::run_session(g.host(), {}), 2);
    EXPECT_EQ(g.runs, (std::vector<std::string>{"VX-MENU", "VX-MENU /0"}));
    EXPECT_EQ(g.shown.size(), 1u);
}

TEST(LauncherSession, ABatchThatStaysAsItWasRunsOnceAndOtherLinesAreOnlyShown) {
    FakeHost f;
    const std::string batch = "echo start\r\nrm -rf /\r\nrem not shown with the echo off\r\nVX-STR\r\nVX-UTL\r\n";
    f.left_by_program = {batch};  // the later programs leave it unchanged
    EXPECT_EQ(vx::run_session(f.host(), {}), 3);
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU", "VX-STR", "VX-UTL"}));
    EXPECT_EQ(f.shown, (std::vector<std::string>{"start", "CONTINUE.BAT: not a program of the suite, not run: rm -rf /"}));
}

TEST(LauncherProgram, RunsASessionInAnInstallation) {
    vx::test::TempDir tmp;
    const auto dir = tmp.path() / "inst";
    ASSERT_TRUE(vx::test::install(dir));
    // The session program leaves a batch that asks for the utilities and for
    // something that is not part of the suite.
    vx::test::write_file(dir / "VX-STR",
                         "#!/bin/sh\nprintf 'echo from the batch\\r\\ntouch HACKED\\r\\nVX-UTL\\r\\n' > CONTINUE.BAT\n");
    fs::permissions(dir / "VX-STR", fs::perms::owner_all);
    const vx::test::Environment env = {{"VX_DISPLAY", "none"}, {"VX_SOUND", "off"}, {"VX_KEYS", "ALT-1"},
                                          {"VX_DRIVE_C", "/nonexistent"}};
    const auto r = vx::test::run_child(vx::test::session_program(dir, (dir / "vortaline").string(), {}, env));
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out,
              "from the batch\n"
              "CONTINUE.BAT: not a program of the suite, not run: touch HACKED\n"
              "VX-UTL: handoff_code=0 handoff_arg=0 return_flag=0 session_mode=0\n");
    EXPECT_FALSE(fs::exists(dir / "HACKED"));

    // Alt-0 ends the session with the dispatcher's own batch.
    fs::remove(dir / "VX-STR");
    const auto end = vx::test::run_child(vx::test::session_program(
        dir, (dir / "vortaline").string(), {}, {{"VX_DISPLAY", "none"}, {"VX_SOUND", "off"}, {"VX_KEYS", "ALT-0"}}));
    EXPECT_EQ(end.out, "rem          ..............B A C K   T O   D O S ..............\n");
}

}  // namespace

// The vortaline launcher: the command-processor loop of a session.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "dispatcher_support.h"
#include "launcher/launcher.h"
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
        {"EDIT C:\\VXDATA\\P0001-02.DTA", BatchLine::Kind::edit, "C:\\VXDATA\\P0001-02.DTA", "", 0},
        {"  edit   C:\\MY FILE.TXT ", BatchLine::Kind::edit, "C:\\MY FILE.TXT", "", 0},
        {"EDIT", BatchLine::Kind::refused, "EDIT", "", 0},
        {"EDITOR C:\\X", BatchLine::Kind::refused, "EDITOR C:\\X", "", 0},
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

TEST(BatchLines, TheEditorIsVisualElseEditorElseViSplitOnBlanks) {
    const struct {
        const char* visual;
        const char* editor;
        std::vector<std::string> words;
    } cases[] = {
        {"emacs -nw", "nano", {"emacs", "-nw"}},
        {nullptr, "  nano  --nohelp ", {"nano", "--nohelp"}},
        {"  ", "nano", {"nano"}},
        {nullptr, nullptr, {"vi"}},
        {"", "", {"vi"}},
        {"ed; rm -rf /", nullptr, {"ed;", "rm", "-rf", "/"}},  // words for one program, never a shell
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vx::editor_words(c.visual, c.editor), c.words) << (c.visual ? c.visual : "-") << " / "
                                                                  << (c.editor ? c.editor : "-");
    }
}

// A host whose CONTINUE.BAT is `batch`: each program run may write one
// (`written_by_program`, in the order of the runs; nothing = it writes none).
struct FakeHost {
    std::optional<std::string> batch;
    std::deque<std::optional<std::string>> written_by_program;
    bool removable = true;
    std::deque<int> exit_statuses;  // of each program run, in order (0 when none is left)
    std::vector<std::string> runs;
    std::vector<std::string> edits;
    std::vector<std::string> shown;

    vx::LauncherHost host() {
        return {[this](const std::string& p, const std::vector<std::string>& args) {
                    std::string run = p;
                    for (const auto& a : args) run += " " + a;
                    runs.push_back(run);
                    if (!written_by_program.empty()) {
                        if (written_by_program.front()) batch = written_by_program.front();
                        written_by_program.pop_front();
                    }
                    if (exit_statuses.empty()) return 0;
                    const int status = exit_statuses.front();
                    exit_statuses.pop_front();
                    return status;
                },
                [this] { return batch; },
                [this] {
                    if (removable) batch.reset();
                    return removable || !batch;
                },
                [this](const std::string& name) -> std::string {
                    if (name.find("..") != std::string::npos) return "refused " + name;
                    edits.push_back(name);
                    return {};
                },
                [this](const std::string& l) { shown.push_back(l); }};
    }
};

const std::string CLOSING_BATCH = "echo on\r\nrem          ..............B A C K   T O   D O S ..............\r\n";
const std::string CLOSING_REMARK = "rem          ..............B A C K   T O   D O S ..............";

TEST(LauncherSession, TheDispatchersClosingBatchEndsTheSession) {
    FakeHost f;
    f.written_by_program = {CLOSING_BATCH};
    EXPECT_EQ(vx::run_session(f.host(), {}).programs, 1);
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU"}));
    EXPECT_EQ(f.shown, (std::vector<std::string>{CLOSING_REMARK}));
}

TEST(LauncherSession, NoBatchFileEndsTheSessionAfterTheFirstProgram) {
    FakeHost f;
    EXPECT_EQ(vx::run_session(f.host(), {"/0"}).programs, 1);
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU /0"}));
    EXPECT_TRUE(f.shown.empty());
}

// Only what the program that just ended wrote is run.
TEST(LauncherSession, RunsTheBatchFileOnlyWhenTheProgramThatEndedWroteIt) {
    const struct {
        const char* meaning;
        std::optional<std::string> before;                   // CONTINUE.BAT when the session starts
        std::deque<std::optional<std::string>> written;      // by each program run
        std::vector<std::string> runs;
        std::vector<std::string> shown;
    } cases[] = {
        {"a return trip runs the dispatcher again", {}, {"VX-MENU\r\n", {}}, {"VX-MENU", "VX-MENU"}, {}},
        {"two return trips with the same text run it twice",
         {},
         {"VX-MENU\r\n", "VX-MENU\r\n", CLOSING_BATCH},
         {"VX-MENU", "VX-MENU", "VX-MENU"},
         {CLOSING_REMARK}},
        {"a return trip in utility mode, then the end", {}, {"VX-MENU /0\r\n", CLOSING_BATCH},
         {"VX-MENU", "VX-MENU /0"}, {CLOSING_REMARK}},
        {"the closing batch of an earlier session is not run", CLOSING_BATCH, {{}}, {"VX-MENU"}, {}},
        {"an earlier return trip's batch is not run", "VX-MENU\r\n", {{}}, {"VX-MENU"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meaning);
        FakeHost f;
        f.batch = c.before;
        f.written_by_program = c.written;
        EXPECT_EQ(vx::run_session(f.host(), {}).programs, static_cast<int>(c.runs.size()));
        EXPECT_EQ(f.runs, c.runs);
        EXPECT_EQ(f.shown, c.shown);
    }
}

TEST(LauncherSession, LinesAfterAProgramThatWritesNoBatchRunOnAndOtherLinesAreOnlyShown) {
    FakeHost f;
    const std::string batch = "echo start\r\nrm -rf /\r\nrem not shown with the echo off\r\nVX-STR\r\nVX-UTL\r\n";
    f.written_by_program = {batch};  // the later programs write none
    EXPECT_EQ(vx::run_session(f.host(), {}).programs, 3);
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU", "VX-STR", "VX-UTL"}));
    EXPECT_EQ(f.shown, (std::vector<std::string>{"start", "CONTINUE.BAT: not a program of the suite, not run: rm -rf /"}));
}

TEST(LauncherSession, EditLinesStartTheEditorAndARefusedNameIsShown) {
    FakeHost f;
    f.written_by_program = {"EDIT C:\\VXDATA\\P0001-02.DTA\r\nEDIT C:\\..\\..\\etc\\passwd\r\nVX-MENU\r\n", {}};
    EXPECT_EQ(vx::run_session(f.host(), {}).programs, 2);
    EXPECT_EQ(f.edits, (std::vector<std::string>{"C:\\VXDATA\\P0001-02.DTA"}));
    EXPECT_EQ(f.shown, (std::vector<std::string>{"refused C:\\..\\..\\etc\\passwd"}));
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU", "VX-MENU"}));
}

// The launcher's exit status is that of the last program of the session.
TEST(LauncherSession, EndsWithTheExitStatusOfTheLastProgram) {
    const struct {
        const char* meaning;
        std::deque<std::optional<std::string>> written;  // by each program run
        std::deque<int> statuses;                        // of each program run
        int exit_status;
    } cases[] = {
        {"the end of the system", {CLOSING_BATCH}, {0}, 0},
        {"a fatal start-up of the dispatcher", {{}}, {1}, 1},
        {"a return trip, then a fatal start-up", {"VX-MENU\r\n", {}}, {0, 1}, 1},
        {"a failed program before the end of the system", {"VX-STR\r\nVX-MENU\r\n", {}, CLOSING_BATCH}, {0, 3, 0}, 0},
        {"a program that a signal ended", {"VX-STR\r\n", {}}, {0, 130}, 130},
        {"a program that could not be started", {"VX-STR\r\n", {}}, {0, vx::PROGRAM_NOT_STARTED},
         vx::PROGRAM_NOT_STARTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meaning);
        FakeHost f;
        f.written_by_program = c.written;
        f.exit_statuses = c.statuses;
        const vx::SessionEnd end = vx::run_session(f.host(), {});
        EXPECT_EQ(end.exit_status, c.exit_status);
        EXPECT_EQ(end.programs, static_cast<int>(c.statuses.size()));
    }
}

TEST(LauncherSession, ABatchFileThatCannotBeRemovedIsNeverRunTwice) {
    FakeHost f;
    f.written_by_program = {"VX-MENU\r\n"};
    f.removable = false;
    f.batch = std::nullopt;
    // The first program runs (there is nothing to remove); its batch file
    // then stays, so the launcher cannot tell a new one from it: it stops.
    EXPECT_EQ(vx::run_session(f.host(), {}).programs, 1);
    EXPECT_EQ(f.runs, (std::vector<std::string>{"VX-MENU"}));
    EXPECT_EQ(f.shown, (std::vector<std::string>{vx::BATCH_NOT_REMOVED}));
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

namespace {

// The installation's own launcher, headless, with scripted keys.
vx::test::ChildResult run_launcher(const fs::path& dir, const std::string& keys, const vx::test::Environment& extra = {}) {
    vx::test::Environment env = {{"VX_DISPLAY", "none"}, {"VX_SOUND", "off"}, {"VX_KEYS", keys}};
    env.insert(env.end(), extra.begin(), extra.end());
    return vx::test::run_child(vx::test::session_program(dir, (dir / "vortaline").string(), {}, env));
}

size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

// A session program that asks for two return trips in a row, each with the
// same CONTINUE.BAT: both are made, and the session ends with neither the
// swap file nor the batch file left, so the next start is a full start.
TEST(LauncherProgram, TwoReturnTripsInARowWithTheSameBatchAreBothMade) {
    vx::test::TempDir tmp;
    const auto dir = tmp.path() / "inst";
    ASSERT_TRUE(vx::test::install(dir));
    fs::create_symlink(vx::test::bin_path("prog_return_trip"), dir / "VX-STR");
    const auto r = run_launcher(dir, "ALT-1");
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(count_of(r.out, "VX-STR: "), 3u) << r.out;
    EXPECT_NE(r.out.find("VX-STR: handoff_code=99 handoff_arg=0 return_flag=0 session_mode=0 swap_word=0\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("return_flag=1 session_mode=1 swap_word=1\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("return_flag=1 session_mode=1 swap_word=2\n"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(dir / "C" / "VX.SWP"));
    EXPECT_FALSE(fs::exists(dir / "CONTINUE.BAT"));

    // The next start shows the menu (Alt-0 ends it) instead of a return trip.
    fs::remove(dir / "VX-STR");
    const auto next = run_launcher(dir, "ALT-0");
    EXPECT_EQ(next.out, CLOSING_REMARK + "\n");
}

// The closing CONTINUE.BAT of a session stays on disk; a later start that
// ends in a fatal start-up message shows that message and nothing else.
TEST(LauncherProgram, AnOldBatchFileIsNotRunAfterAFatalStart) {
    vx::test::TempDir tmp;
    const auto dir = tmp.path() / "inst";
    ASSERT_TRUE(vx::test::install(dir));
    const auto closed = run_launcher(dir, "ALT-0");
    EXPECT_EQ(closed.out, CLOSING_REMARK + "\n");
    EXPECT_EQ(closed.exit_status, 0);
    ASSERT_TRUE(fs::exists(dir / "CONTINUE.BAT"));
    fs::rename(dir / "VX-ENV.CON", dir / "VX-ENV.OLD");
    const auto fatal = run_launcher(dir, "");
    EXPECT_EQ(fatal.out, "               ..VORTALINEs  VX-ENV.CON  ..not FOUND!!\n");
    // A batch caller sees that the system did not start: the dispatcher's
    // status is the launcher's.
    EXPECT_EQ(fatal.exit_status, 1);
}

// EDIT lines start the planner's editor on a file of the installation: the
// editor variable is split into a program and its arguments, the file's host
// path comes as one argument, and no shell sees any of it. A name that
// leaves its drive is refused with a line and nothing is started.
TEST(LauncherProgram, EditStartsThePlannersEditorOnAFileOfTheInstallation) {
    vx::test::TempDir tmp;
    const auto dir = tmp.path() / "inst";
    ASSERT_TRUE(vx::test::install(dir));
    const fs::path editor = tmp.path() / "editor";
    const fs::path log = tmp.path() / "EDITOR.LOG";
    vx::test::write_file(editor, "#!/bin/sh\n"
                                 "printf '%s|' \"$@\" >> '" + log.string() + "'\n"
                                 "printf '\\n' >> '" + log.string() + "'\n"
                                 "for last; do :; done\n"
                                 "printf 'edited\\r\\n' >> \"$last\"\n");
    fs::permissions(editor, fs::perms::owner_all);
    vx::test::write_file(dir / "C" / "VXDATA" / "P0001-02.DTA", "1,2\r\n");
    vx::test::write_file(dir / "VX-STR", "#!/bin/sh\n"
                                         "printf 'EDIT C:\\\\vxdata\\\\p0001-02.dta\\r\\n"
                                         "EDIT C:\\\\..\\\\..\\\\OUTSIDE.TXT\\r\\n"
                                         "EDIT /tmp/OUTSIDE.TXT\\r\\n"
                                         "EDIT C:\\\\NEW FILE.TXT\\r\\n' > CONTINUE.BAT\n");
    fs::permissions(dir / "VX-STR", fs::perms::owner_all);
    const auto r = run_launcher(dir, "ALT-1", {{"VISUAL", ""}, {"EDITOR", editor.string() + "  --wait"}});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out,
              "CONTINUE.BAT: EDIT C:\\..\\..\\OUTSIDE.TXT: not a file of the installation, not edited\n"
              "CONTINUE.BAT: EDIT /tmp/OUTSIDE.TXT: not a file of the installation, not edited\n");
    EXPECT_EQ(vx::test::read_file(dir / "C" / "VXDATA" / "P0001-02.DTA"), "1,2\r\nedited\r\n");
    EXPECT_EQ(vx::test::read_file(dir / "C" / "NEW FILE.TXT"), "edited\r\n");
    EXPECT_EQ(vx::test::read_file(log), "--wait|" + (dir / "C" / "VXDATA" / "P0001-02.DTA").string() + "|\n" +
                                            "--wait|" + (dir / "C" / "NEW FILE.TXT").string() + "|\n");
    EXPECT_FALSE(fs::exists(tmp.path() / "OUTSIDE.TXT"));

    // An editor that cannot be started is said so; the session goes on to its end.
    vx::test::write_file(dir / "VX-STR", "#!/bin/sh\nprintf 'EDIT C:\\\\X.TXT\\r\\necho after\\r\\n' > CONTINUE.BAT\n");
    const auto missing = run_launcher(dir, "ALT-1", {{"VISUAL", (tmp.path() / "no-such-editor").string()}});
    EXPECT_NE(missing.out.find("CONTINUE.BAT: EDIT C:\\X.TXT: cannot start"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("after\n"), std::string::npos) << missing.out;
}

// Headless, or with a key script, the title tunes hold nothing up, whatever
// the sound (the title screen's wait would outlast the time limit).
TEST(LauncherProgram, AHeadlessTitleScreenDoesNotWaitForItsTunes) {
    vx::test::TempDir tmp;
    const auto dir = tmp.path() / "inst";
    ASSERT_TRUE(vx::test::install(dir));
    for (const char* display : {"none", "terminal"}) {
        const auto r = run_launcher(dir, "ALT-0", {{"VX_SOUND", "bell"}, {"VX_DISPLAY", display}});
        EXPECT_FALSE(r.timed_out) << display;
        EXPECT_NE(r.out.find(CLOSING_REMARK), std::string::npos) << display << ": " << r.out;
    }
}

namespace {

// A scripted session through the real session program: the key script goes
// on across the return trip of Alt-E from where the session left it, so the
// editor runs once for each Alt-E in the script and the session ends when the
// script does, never replaying the keys taken before the trip.
TEST(LauncherProgram, AScriptedReturnTripGoesOnWithTheRestOfTheScript) {
    vx::test::TempDir tmp;
    const auto dir = tmp.path() / "inst";
    ASSERT_TRUE(vx::test::install(dir));
    const fs::path editor = tmp.path() / "editor";
    const fs::path log = tmp.path() / "EDITOR.LOG";
    vx::test::write_file(editor, "#!/bin/sh\nprintf 'x' >> '" + log.string() + "'\n");
    fs::permissions(editor, fs::perms::owner_all);
    const struct {
        const char* keys;
        size_t edits;
    } cases[] = {
        {"ALT-1 ALT-E", 1},
        {"ALT-1 ALT-1 ALT-E", 1},
        {"ALT-1 ALT-E ALT-E", 2},
        {"ALT-1 ALT-E ALT-0 ALT-0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        fs::remove(log);
        const auto r = run_launcher(dir, c.keys, {{"VISUAL", ""}, {"EDITOR", editor.string()}});
        ASSERT_FALSE(r.timed_out) << r.out;
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(vx::test::read_file(log), std::string(c.edits, 'x'));
        EXPECT_EQ(count_of(r.out, "return_flag=1"), c.edits) << r.out;
        EXPECT_EQ(vx::test::read_file(dir / "CONTINUE.BAT"), "echo on\r\n" + CLOSING_REMARK + "\r\n");
        EXPECT_FALSE(fs::exists(dir / "C" / "VX.SWP"));
    }
}

}  // namespace

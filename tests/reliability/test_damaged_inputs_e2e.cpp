// The programs against damaged and missing input files and against injected
// file faults (VX_FAULT: open, read, write, a full disk), one case each, run
// for real in a temporary installation where plan 1 has been generated and
// optimized once, so that its master plan files exist. Every case ends with
// the documented message and exit, never hangs, and leaves the master plan
// files byte for byte as they were.
//
// VX-GEN is started as the session program starts it: with the run record
// and the VX.DTA that VX-STR handed over for scenario 1 (which writes the
// master plan anew) or scenario 2 (which reads it), caught once on their way.
// The real VX-OPT and VX-PS4 follow; in place of VX-STR and VX-UTL a recorder
// prints what it was handed and leaves the screens as the chain left them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/terminal_pane.h"

namespace fs = std::filesystem;

namespace {

using namespace vx;

const std::string ABORTED = "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1";
const std::string COMPLETED = "VX-STR: handoff_code=4";
const std::string SYSTEM_ERROR = "<abort> SYSTEM ERROR has been detected, ERR:= ";
const std::string NOT_OPTIMIZED = "<abort> ERROR, Equation SETUP, master PLAN not yet OPTIMIZED!";
const std::string INTERNAL_ERROR = "<abort> INTERNAL ERROR!!! please report this.";
const std::string NOT_FOUND = "               ..VORTALINEs  VX-ENV.CON  ..not FOUND!!\n";
const std::string NOT_ACTIVATED = "               ..VORTALINEs  CONFIG.SYS  ..not ACTIVATED!!\n";
const char* MASTER_FILES[] = {"P0001-01.ML", "P0001-01.MT"};

class DamagedInputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        base_ = test::make_temp_dir("damaged");
        ready_ = make_base();
    }
    static void TearDownTestSuite() { fs::remove_all(base_); }
    void SetUp() override { ASSERT_TRUE(ready_) << "the base installation could not be made"; }

    static test::ChildResult run_session(const fs::path& dir, const std::string& keys) {
        test::Child child;
        child.program = (dir / "vortaline").string();
        child.env = {{"VX_DRIVE_C", (dir / "C").string()}, {"VX_KEYS", keys}};
        child.unset = {"VX_HANDOFF", "VX_FAULT"};
        child.cwd = dir;
        child.time_limit = 60;
        return test::run_child(child);
    }
    // The installation with plan 1 generated and optimized, and the hand-over
    // to the generator of scenarios 1 and 2 caught by a VX-GEN of our own.
    static bool make_base() {
        const fs::path inst = base_ / "inst";
        if (!test::install(inst)) return false;
        if (run_session(inst, "ALT-1 ALT-1").exit_status != 0) return false;
        for (int scenario : {1, 2}) {
            const std::string n = std::to_string(scenario);
            test::write_file(inst / "VX-GEN", "#!/bin/sh\ncp \"$VX_HANDOFF\" ../HANDOFF-" + n + " && cp C/VX.DTA ../DATA-" +
                                                  n + "\n");
            fs::permissions(inst / "VX-GEN", fs::perms::owner_all);
            run_session(inst, "ALT-1 ALT-" + n);
            if (!fs::exists(base_ / ("HANDOFF-" + n))) return false;
        }
        fs::remove(inst / "VX-GEN");
        for (const std::string& m : master_files(inst))
            if (m.empty()) return false;
        return true;
    }

    // A fresh copy of the base installation for one case; with `recorders`
    // the session and utility programs only record what they are handed.
    fs::path fresh_copy(bool recorders = true) {
        const fs::path dir = tmp_.path() / ("case-" + std::to_string(cases_++));
        fs::copy(base_ / "inst", dir, fs::copy_options::recursive);
        if (recorders) test::put_hand_over_recorders(dir);
        return dir;
    }
    // What the session program leaves for the generator of `scenario`: the
    // hand-off file and VX.DTA.
    static void hand_to_generator(const fs::path& dir, int scenario) {
        const std::string n = std::to_string(scenario);
        fs::copy_file(base_ / ("HANDOFF-" + n), dir / "C" / "VX.HND", fs::copy_options::overwrite_existing);
        std::string data = test::read_file(base_ / ("DATA-" + n));
        // Scenario 1 with another price than the master plan holds: a master
        // plan written anew differs from the old one.
        if (scenario == 1) data.replace(data.find("1,4,1,2,0,3\r\n"), 13, "1,4,1,2,0,4\r\n");
        test::write_file(dir / "C" / "VX.DTA", data);
    }
    // VX-GEN started as the session program starts it.
    static test::ChildResult run_generator(const fs::path& dir, const std::string& fault) {
        return run_program(dir, "VX-GEN", fault, "", {{"VX_HANDOFF", (dir / "C" / "VX.HND").string()}});
    }
    // `program` (a program of the build, or a path) run headless in the
    // installation with the fault and the keys.
    static test::ChildResult run_program(const fs::path& dir, const std::string& program, const std::string& fault,
                                         const std::string& keys = "", const test::Environment& more = {}) {
        test::Child child;
        child.program = program;
        child.env = {{"VX_DRIVE_C", (dir / "C").string()}, {"VX_KEYS", keys}, {"VX_FAULT", fault}};
        child.env.insert(child.env.end(), more.begin(), more.end());
        if (more.empty()) child.unset = {"VX_HANDOFF"};
        child.cwd = dir;
        child.time_limit = 60;
        return test::run_child(child);
    }
    // The master plan files of an installation, as they are now.
    static std::vector<std::string> master_files(const fs::path& dir) {
        std::vector<std::string> bytes;
        for (const char* m : MASTER_FILES) bytes.push_back(test::read_file(dir / "C" / "VXDATA" / m));
        return bytes;
    }

    static inline fs::path base_;
    static inline bool ready_ = false;
    test::TempDir tmp_{"damaged-case"};
    int cases_ = 0;
};

// Standard error holds `err`, or nothing when `err` is empty.
void expect_standard_error(const test::ChildResult& r, const char* err) {
    if (*err) {
        EXPECT_NE(r.err.find(err), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
}

void cut_file(const fs::path& file, size_t keep) {
    std::string bytes = test::read_file(file);
    bytes.resize(std::min(bytes.size(), keep));
    test::write_file(file, bytes);
}

struct ChainCase {
    const char* meaning;
    int scenario;
    const char* fault;                   // VX_FAULT
    void (*damage)(const fs::path& dir); // nullptr: none
    const char* handed_over;             // the line of the recorder in place of VX-STR
    std::string message;                 // shown in the abort box; "" none
    bool master_replaced = false;        // the run put a complete new master plan in place
};

TEST_F(DamagedInputs, TheGeneratorAndTheOptimizerEndInTheirMessages) {
    const ChainCase cases[] = {
        {"no fault: scenario 2 over the master plan", 2, "", nullptr, "VX-STR: handoff_code=4", ""},
        {"no fault: scenario 1 writes the master plan anew", 1, "", nullptr, "VX-STR: handoff_code=4", "", true},
        {"VX.DTA missing", 2, "", [](const fs::path& d) { fs::remove(d / "C" / "VX.DTA"); }, ABORTED.c_str(),
         SYSTEM_ERROR + "53"},
        // "1,4,1,2,0,3" CR LF "1,4,2,2,0,8" CR LF "1,4,3,": the third record's body is missing.
        {"VX.DTA cut in a record", 1, "", [](const fs::path& d) { cut_file(d / "C" / "VX.DTA", 30); },
         ABORTED.c_str(), SYSTEM_ERROR + "62"},
        {"master list file missing", 2, "",
         [](const fs::path& d) { fs::remove(d / "C" / "VXDATA" / "P0001-01.ML"); }, ABORTED.c_str(), NOT_OPTIMIZED},
        {"master matrix file cut short", 2, "",
         [](const fs::path& d) { cut_file(d / "C" / "VXDATA" / "P0001-01.MT", 20); }, ABORTED.c_str(), NOT_OPTIMIZED},
        // A data key whose group is beyond 16 bits is the run time's overflow.
        {"a key too large for its group", 2, "",
         [](const fs::path& d) { test::write_file(d / "C" / "VX.DTA", "1,4,400000000,2,0,3\r\n"); },
         ABORTED.c_str(), SYSTEM_ERROR + "6"},
        {"open of VX.DTA fails", 2, "VX-GEN/open:1:53:VX.DTA", nullptr, ABORTED.c_str(), SYSTEM_ERROR + "53"},
        {"read of the master matrix file fails", 2, "VX-GEN/read:1:57:.MT", nullptr, ABORTED.c_str(), SYSTEM_ERROR + "57"},
        {"write of the new master list fails", 1, "VX-GEN/write:1:57:.ML$", nullptr, ABORTED.c_str(), SYSTEM_ERROR + "57"},
        {"disk full at the new master matrix", 1, "VX-GEN/write:1+:61:.MT$", nullptr, ABORTED.c_str(), SYSTEM_ERROR + "61"},
        // The active matrix file comes after the new master plan is in place.
        {"disk full at the active matrix file", 1, "VX-GEN/write:1+:61:VX.MTC", nullptr, ABORTED.c_str(),
         SYSTEM_ERROR + "61", true},
        {"disk full at the store file", 2, "VX-GEN/write:1+:61:VX.MAT", nullptr, ABORTED.c_str(), SYSTEM_ERROR + "61"},
        {"disk full at the tableau report", 2, "VX-GEN/write:1+:61:VX.SC4", nullptr, ABORTED.c_str(), SYSTEM_ERROR + "61"},
        // The screen state is saved at the hand-over to the optimizer; when
        // that fails the run ends in the abort (shown on the console). The
        // box itself is not in the saved state: the one save of the program
        // was the one that failed.
        {"write of the screen state fails", 2, "VX-GEN/write:1:61:VXSCREEN.DAT", nullptr, ABORTED.c_str(), ""},
        {"open of the store fails in the optimizer", 2, "VX-OPT/open:1:53:VX.MAT", nullptr, ABORTED.c_str(),
         INTERNAL_ERROR},
        {"read of the store fails in the optimizer's open", 2, "VX-OPT/read:1:57:VX.MAT", nullptr, ABORTED.c_str(),
         INTERNAL_ERROR},
        {"disk full at the solution records", 2, "VX-OPT/write:1+:61:VX.DTA", nullptr, ABORTED.c_str(), SYSTEM_ERROR + "61"},
        {"write of the solution report fails", 2, "VX-OPT/write:1:57:VX.SC3", nullptr, ABORTED.c_str(), SYSTEM_ERROR + "57"},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        const fs::path dir = fresh_copy();
        hand_to_generator(dir, c.scenario);
        if (c.damage) c.damage(dir);
        const std::vector<std::string> before = master_files(dir);
        const test::ChildResult r = run_generator(dir, c.fault);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.handed_over), std::string::npos) << r.out << r.err;
        const std::string screens = test::screens(dir).out;
        if (!c.message.empty()) {
            EXPECT_NE(screens.find(c.message), std::string::npos) << screens;
        }
        const std::vector<std::string> after = master_files(dir);
        if (c.master_replaced) {
            EXPECT_TRUE(after != before) << "the new price is not in the master plan";
            EXPECT_FALSE(after[0].empty() || after[1].empty());
        } else {
            EXPECT_TRUE(after == before) << "the master plan files changed";
        }
    }
}

struct MenuCase {
    const char* meaning;
    void (*damage)(const fs::path& dir);  // nullptr: none
    const char* fault;                    // VX_FAULT
    int exit_status;
    std::string out;                      // the whole standard output
    const char* err;                      // found in standard error; "" nothing there
    bool continue_bat;                    // the session ended with CONTINUE.BAT
};

TEST_F(DamagedInputs, TheDispatcherEndsInItsMessages) {
    const MenuCase cases[] = {
        {"no fault: the session ends with Alt-0", nullptr, "", 0, "", "", true},
        // A fatal start-up message ends the dispatcher with exit status 1.
        {"service image missing", [](const fs::path& d) { fs::remove(d / "C" / "VXSVC.IMG"); }, "", 1,
         NOT_ACTIVATED, "", false},
        {"service image cut short", [](const fs::path& d) { cut_file(d / "C" / "VXSVC.IMG", 600); }, "", 1,
         NOT_ACTIVATED, "", false},
        {"environment file missing", [](const fs::path& d) { fs::remove(d / "VX-ENV.CON"); }, "", 1, NOT_FOUND, "",
         false},
        {"environment file cut after record 50", [](const fs::path& d) { cut_file(d / "VX-ENV.CON", 50 * 64); }, "",
         1, NOT_FOUND, "", false},
        {"environment file of another kind",
         [](const fs::path& d) { test::write_file(d / "VX-ENV.CON", std::string(4000, 'x')); }, "", 1, NOT_FOUND, "",
         false},
        {"screen state damaged: fresh screens",
         [](const fs::path& d) { cut_file(d / "C" / "VXSCREEN.DAT", 1000); }, "", 0, "", "", true},
        {"plan table missing: the session program at once",
         [](const fs::path& d) { fs::remove(d / "C" / "VXDATA" / "VX-TBL"); }, "", 0,
         "VX-STR: handoff_code=99 handoff_arg=0 return_flag=0 session_mode=-1\n", "", false},
        {"tutorial table missing everywhere",
         [](const fs::path& d) {
             fs::remove(d / "C" / "#SYSM");
             fs::remove(d / "C" / "VXSYS" / "#SYSM");
         },
         "", 0, "", "", true},
        {"swap file cut short: a full start", [](const fs::path& d) { test::write_file(d / "C" / "VX.SWP", "\xFF\xFF"); },
         "", 0, "", "", true},
        {"a plan number too large for its slot: the run time's overflow, a silent end",
         [](const fs::path& d) { test::write_file(d / "C" / "VXDATA" / "VX-TBL", "plans=1/99999\r\n"); }, "", 1, "",
         "", false},
        {"open of the environment file fails", nullptr, "VX-MENU/open:1:53:VX-ENV.CON", 1, "",
         "VX-MENU: run-time error 53", false},
        {"read of the environment file fails", nullptr, "VX-MENU/read:1:57:VX-ENV.CON", 1, "",
         "VX-MENU: run-time error 57", false},
        // From start-up step 6 on, a run-time error ends the dispatcher at once
        // without a message.
        {"read of the plan table fails", nullptr, "VX-MENU/read:1:57:VX-TBL", 1, "", "", false},
        {"disk full at the menu text", nullptr, "VX-MENU/write:1+:61:VX.ATB", 1, "", "", false},
        {"disk full everywhere: the screen state cannot be saved either", nullptr, "VX-MENU/write:1+:61", 1, "",
         "VX-MENU: run-time error 61", false},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        const fs::path dir = fresh_copy();
        if (c.damage) c.damage(dir);
        const std::vector<std::string> before = master_files(dir);
        const test::ChildResult r = run_program(dir, "VX-MENU", c.fault, "ALT-0");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, c.exit_status) << r.out << r.err;
        EXPECT_EQ(r.out, c.out) << r.err;
        expect_standard_error(r, c.err);
        EXPECT_EQ(fs::exists(dir / "CONTINUE.BAT"), c.continue_bat);
        EXPECT_TRUE(master_files(dir) == before) << "the master plan files changed";
    }
}

TEST_F(DamagedInputs, InATerminalTheBoxWaitsForAKeyAndTheTerminalIsGivenBack) {
    if (!test::TerminalPane::available()) GTEST_SKIP() << "tmux is not installed";
    const fs::path dir = fresh_copy();
    hand_to_generator(dir, 1);
    test::TerminalPane pane;
    pane.start("cd " + test::shell_quoted(dir.string()) + " && s=$(stty -g) && VX_DRIVE_C=" +
               test::shell_quoted((dir / "C").string()) +
               " VX_SOUND=off VX_DISPLAY=terminal TERM=xterm-256color VX_FAULT='VX-GEN/write:1+:61:.MT$' VX_HANDOFF=" +
               test::shell_quoted((dir / "C" / "VX.HND").string()) + " env -u VX_KEYS " +
               test::shell_quoted(test::bin_path("VX-GEN")) +
               "; r=$?; [ \"$(stty -g)\" = \"$s\" ] && m=same || m=changed; echo \"<ended $r modes $m>\"; sleep 60");
    auto rows = pane.wait_for("Hit any KEY to resume!!");
    std::string all = test::TerminalPane::joined(rows);
    ASSERT_NE(all.find(SYSTEM_ERROR + "61"), std::string::npos) << all;
    pane.keys("Enter");
    rows = pane.wait_for("<ended");
    all = test::TerminalPane::joined(rows);
    EXPECT_NE(all.find("<ended 0 modes same>"), std::string::npos) << all;
    EXPECT_NE(all.find("VX-STR: handoff_code=0 handoff_arg=0 return_fla"), std::string::npos) << all;
    EXPECT_TRUE(master_files(dir) == master_files(base_ / "inst")) << "the master plan files changed";
}

struct SessionCase {
    const char* meaning;
    const char* fault;  // VX_FAULT
    const char* err;    // found in standard error; "" nothing there
    int exit_status;    // of the launcher: that of the program that ended the session
};

// The whole session through the launcher (plan 1, scenario 2, then the end
// of the keys): a fault in the session program or in the program after the
// optimizer ends that program with its message, and the session with it.
TEST_F(DamagedInputs, TheSessionProgramsEndInTheirMessages) {
    const SessionCase cases[] = {
        {"no fault", "", "", 0},
        {"the session program cannot open the plan database", "VX-STR/open:1:53:P0001.DBS", "", 0},
        {"the session program cannot read the plan database", "VX-STR/read:1:57:P0001.DBS", "", 0},
        {"disk full in the session program", "VX-STR/write:1+:61", "VX-STR: run-time error 61", 1},
        {"disk full in the program after the optimizer", "VX-PS4/write:1+:61", "VX-PS4: run-time error 61", 1},
    };
    for (const SessionCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        const fs::path dir = fresh_copy(false);
        const std::vector<std::string> before = master_files(dir);
        const test::ChildResult r = run_program(dir, (dir / "vortaline").string(), c.fault, "ALT-1 ALT-2");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, c.exit_status) << r.out << r.err;
        expect_standard_error(r, c.err);
        EXPECT_TRUE(master_files(dir) == before) << "the master plan files changed";
    }
}

}  // namespace

// One run per installation, end to end: a second vx command or launcher on
// a held installation is refused at once naming the holder (or waits with
// --wait); two vx solve --home at once never report each other's optimum; a
// vx solve killed with kill -9 takes its chain with it, and its fresh folder
// goes at the next start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/lock.h"
#include "tests/batch/batch_support.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TempDir;
using vx::test::write_model;

// min x1 + 2 x2, x1 + x2 <= 4, x1 >= 1: optimum 1.
constexpr const char* MODEL_A =
    "NAME          A\nROWS\n N  COST\n L  LIM1\n G  LIM2\nCOLUMNS\n"
    "    X1        COST         1.0   LIM1         1.0\n    X1        LIM2         1.0\n"
    "    X2        COST         2.0   LIM1         1.0\nRHS\n    RHS       LIM1         4.0   LIM2         1.0\nENDATA\n";
// max 3 y1 + y2, y1 + y2 <= 5, y1 <= 2: optimum 9.
constexpr const char* MODEL_B =
    "NAME          B\nROWS\n N  GAIN\n L  CAP\n L  TOP\nCOLUMNS\n"
    "    Y1        GAIN        -3.0   CAP          1.0\n    Y1        TOP          1.0\n"
    "    Y2        GAIN        -1.0   CAP          1.0\nRHS\n    RHS       CAP          5.0   TOP          2.0\nENDATA\n";
constexpr double OPTIMUM_A = 1;
constexpr double OPTIMUM_B = -9;

// A model whose chain runs long enough to be caught running: 150 rows, 200
// columns, some 160 iterations, the optimizer's trace on.
std::string long_model() {
    std::string text = "NAME          LONG\nROWS\n N  COST\n";
    for (int i = 0; i < 150; ++i) text += " L  R" + std::to_string(i) + "\n";
    text += "COLUMNS\n";
    for (int j = 0; j < 200; ++j) {
        const std::string col = "X" + std::to_string(j);
        text += "    " + col + " COST " + std::to_string(-(1 + j % 7)) + "\n";
        for (int i = 0; i < 150; ++i)
            if ((i * 7 + j * 3) % 2 == 0) text += "    " + col + " R" + std::to_string(i) + " " + std::to_string(1 + (i * j) % 5) + "\n";
    }
    text += "RHS\n";
    for (int i = 0; i < 150; ++i) text += "    RHS R" + std::to_string(i) + " " + std::to_string(10 + i % 9) + "\n";
    return text + "ENDATA\n";
}

// vx started in the background, its output into files.
struct Started {
    pid_t pid = -1;
    fs::path out, err;
};

Started start_vx(const std::vector<std::string>& args, const fs::path& tmp, const std::string& tag) {
    Started s;
    s.out = tmp / (tag + ".out");
    s.err = tmp / (tag + ".err");
    const std::string program = vx::test::bin_path("vx");
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    s.pid = fork();
    if (s.pid == 0) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        if (!freopen(s.out.c_str(), "w", stdout) || !freopen(s.err.c_str(), "w", stderr)) _exit(126);
        // Nothing of this process beyond its standard files: a lock it holds
        // stays its own (a lock goes with every descriptor of its open file).
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        setenv("TMPDIR", tmp.c_str(), 1);
        setenv("VX_DISPLAY", "none", 1);
        setenv("VX_SOUND", "off", 1);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return s;
}

int wait_exit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits (at most 60 s) until `done` holds; whether it did.
template <class Done>
bool eventually(Done done) {
    for (int i = 0; i < 6000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// The fields of /proc/PID/stat after the command name: state, parent.
bool process_state(pid_t pid, char& state, pid_t& parent) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 4 >= line.size()) return false;
    state = line[close + 2];
    parent = static_cast<pid_t>(std::stol(line.substr(close + 4)));
    return true;
}

bool process_alive(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    return process_state(pid, state, parent) && state != 'Z' && state != 'X';
}

// A child process of `parent`, or -1.
pid_t child_of(pid_t parent) {
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        char state = 0;
        pid_t p = 0;
        if (process_state(static_cast<pid_t>(std::stol(name)), state, p) && p == parent && state != 'Z')
            return static_cast<pid_t>(std::stol(name));
    }
    return -1;
}

// The live processes whose current directory is `dir` or beneath it.
std::vector<pid_t> processes_in(const fs::path& dir) {
    std::vector<pid_t> found;
    const std::string root = fs::weakly_canonical(dir).string();
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code link_ec;
        const std::string cwd = fs::read_symlink(it->path() / "cwd", link_ec).string();
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (!link_ec && cwd.rfind(root, 0) == 0 && process_alive(pid)) found.push_back(pid);
    }
    return found;
}

std::vector<fs::path> fresh_folders(const fs::path& tmp) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("vx-solve-", 0) == 0) found.push_back(e.path());
    return found;
}

std::string holder_words() { return "vx solve (process " + std::to_string(getpid()) + ")"; }

// Each command that works in an installation, run while another run holds it.
struct HeldCase {
    const char* meaning;
    std::vector<std::string> args;  // INST and MODEL stand for the installation and a model
};

TEST(OneRunPerInstallation, EveryCommandIsRefusedAtOnceNamingTheHolder) {
    TempDir dir;
    const std::string model = write_model(dir, "a.mps", MODEL_A);
    const fs::path inst = dir / "inst";
    ASSERT_EQ(vx::test::run_solve({model, "--home", inst.string()}, dir.path()).child.exit_status, 0);
    const std::vector<HeldCase> cases = {
        {"vx solve --home", {"solve", "MODEL", "--home", "INST"}},
        {"vx solve --home --json", {"solve", "MODEL", "--json", "--home", "INST"}},
        {"vx import", {"import", "MODEL", "--home", "INST"}},
        {"vx export", {"export", "--home", "INST", "OUT"}},
    };
    vx::InstallationLock lock;
    std::string why;
    ASSERT_EQ(lock.take(inst, "vx solve", false, why), vx::InstallationLock::Take::held) << why;
    const auto record_before = vx::test::read_bytes(inst / "C" / "VX.END");
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        vx::test::Child child;
        child.program = vx::test::bin_path("vx");
        for (const std::string& a : c.args)
            child.args.push_back(a == "INST" ? inst.string() : a == "MODEL" ? model : a == "OUT" ? (dir / "out.mps").string() : a);
        child.env = {{"TMPDIR", dir.path().string()}};
        const auto r = vx::test::run_child(child);
        EXPECT_EQ(r.exit_status, 3) << r.out << r.err;
        EXPECT_NE(r.err.find("the installation " + inst.string() + " is in use by " + holder_words()), std::string::npos)
            << r.err;
        EXPECT_EQ(r.out.find("OPTIMAL"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir / "out.mps"));
    }
    EXPECT_EQ(vx::test::read_bytes(inst / "C" / "VX.END"), record_before) << "a refused run wrote the installation";

    // The launcher of the installation too, through its own script.
    vx::test::Child session;
    session.program = (inst / "vortaline").string();
    session.cwd = inst;
    session.env = {{"VX_KEYS", "ALT-0"}};
    session.time_limit = 20;
    const auto r = vx::test::run_child(session);
    EXPECT_EQ(r.exit_status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("vortaline: the installation " + inst.string() + " is in use by " + holder_words()),
              std::string::npos)
        << r.err;

    // Once the holder has ended, the installation is free again.
    lock.release();
    const auto after = vx::test::run_solve({model, "--json", "--home", inst.string()}, dir.path());
    EXPECT_EQ(after.child.exit_status, 0) << after.child.err;
    EXPECT_NEAR(after.json.value("objective", 1e30), OPTIMUM_A, 1e-6);
}

using vx::test::files_of;

// A program of the suite started by hand in an installation that a vx solve
// --home holds: each one is refused before it touches a file, even with the
// run record that vx import left it (VX-GEN would generate from it).
TEST(OneRunPerInstallation, AProgramStartedByHandInAHeldInstallationIsRefused) {
    TempDir dir;
    const std::string model = write_model(dir, "a.mps", MODEL_A);
    const fs::path inst = dir / "inst";
    ASSERT_EQ(vx::test::run_solve({model, "--home", inst.string()}, dir.path()).child.exit_status, 0);
    vx::test::Child import;
    import.program = vx::test::bin_path("vx");
    import.args = {"import", model, "--home", inst.string()};
    ASSERT_EQ(vx::test::run_child(import).exit_status, 0);
    const fs::path handoff = inst / "C" / "VX.HND";
    ASSERT_TRUE(fs::exists(handoff));

    vx::InstallationLock lock;
    std::string why;
    ASSERT_EQ(lock.take(inst, "vx solve", false, why), vx::InstallationLock::Take::held) << why;
    const auto before = files_of(inst);
    for (const char* program : {"VX-GEN", "VX-OPT", "VX-MENU", "VX-STR", "VX-UTL", "VX-PS4"}) {
        SCOPED_TRACE(program);
        vx::test::Child child;
        child.program = vx::test::bin_path(program);
        child.cwd = inst;
        child.env = {{"VX_DRIVE_C", (inst / "C").string()}, {"VX_HANDOFF", handoff.string()}, {"VX_KEYS", "ALT-1 ALT-1"}};
        child.unset = {vx::LOCK_VARIABLE};
        const auto r = vx::test::run_child(child);
        EXPECT_EQ(r.exit_status, 3) << r.out << r.err;
        EXPECT_EQ(r.err, std::string(program) + ": the installation " + fs::canonical(inst).string() +
                             " is in use by " + holder_words() + "; run again when it has ended\n");
        EXPECT_EQ(files_of(inst), before) << "a refused program touched the installation";
    }

    // With the holder gone, the chain runs as ever: the launcher's session
    // through the plan menu, the session, the generator and the optimizer.
    lock.release();
    fs::remove(inst / "C" / "VX.SC3");
    vx::test::Child session;
    session.program = (inst / "vortaline").string();
    session.cwd = inst;
    session.env = {{"VX_KEYS", "ALT-1 ALT-1"}};
    session.unset = {"VX_HANDOFF", vx::LOCK_VARIABLE};
    session.time_limit = 60;
    const auto r = vx::test::run_child(session);
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(r.err.find("in use by"), std::string::npos) << r.err;
    // The solution list of the plan's optimum (VX-PS4 after VX-OPT).
    EXPECT_NE(vx::test::read_file(inst / "C" / "VX.SC3").find("R A W   S O L U T I O N"), std::string::npos)
        << "the optimizer did not run in the session";
    const auto again = vx::test::run_solve({model, "--json", "--home", inst.string()}, dir.path());
    EXPECT_EQ(again.child.exit_status, 0) << again.child.err;
    EXPECT_NEAR(again.json.value("objective", 1e30), OPTIMUM_A, 1e-6);
}

TEST(OneRunPerInstallation, WithWaitARunWaitsForTheHolderAndThenRuns) {
    TempDir dir;
    const std::string model = write_model(dir, "b.mps", MODEL_B);
    const fs::path inst = dir / "inst";
    fs::create_directories(inst);
    vx::InstallationLock lock;
    std::string why;
    ASSERT_EQ(lock.take(inst, "vx solve", false, why), vx::InstallationLock::Take::held) << why;
    const Started waiting = start_vx({"solve", model, "--json", "--wait", "--home", inst.string()}, dir.path(), "w");
    ASSERT_TRUE(eventually([&] { return vx::test::read_file(waiting.err).find("waiting for " + holder_words()) != std::string::npos; }))
        << vx::test::read_file(waiting.err);
    EXPECT_TRUE(process_alive(waiting.pid)) << "it did not wait";
    lock.release();
    EXPECT_EQ(wait_exit(waiting.pid), 0) << vx::test::read_file(waiting.err);
    const auto json = nlohmann::json::parse(vx::test::read_file(waiting.out), nullptr, false);
    EXPECT_NEAR(json.value("objective", 1e30), OPTIMUM_B, 1e-6) << vx::test::read_file(waiting.out);
}

// Two runs started together on one installation: each reports its own
// model's optimum or is refused naming the other; never the other's value.
TEST(OneRunPerInstallation, TwoRunsAtOnceNeverReportEachOthersOptimum) {
    TempDir dir;
    const std::string a = write_model(dir, "a.mps", MODEL_A);
    const std::string b = write_model(dir, "b.mps", MODEL_B);
    const fs::path inst = dir / "inst";
    int refused = 0;
    constexpr int ROUNDS = 15;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Started ra = start_vx({"solve", a, "--json", "--home", inst.string()}, dir.path(), "a");
        const Started rb = start_vx({"solve", b, "--json", "--home", inst.string()}, dir.path(), "b");
        const struct {
            const Started& run;
            double optimum;
            pid_t other;
        } both[] = {{ra, OPTIMUM_A, rb.pid}, {rb, OPTIMUM_B, ra.pid}};
        const int status_a = wait_exit(ra.pid);
        const int status_b = wait_exit(rb.pid);
        for (const auto& one : both) {
            const int status = &one.run == &ra ? status_a : status_b;
            const std::string err = vx::test::read_file(one.run.err);
            if (status == 3) {
                ++refused;
                EXPECT_NE(err.find("is in use by vx solve (process " + std::to_string(one.other) + ")"), std::string::npos)
                    << err << "expected process " << one.other << " (runs " << ra.pid << ", " << rb.pid << ")";
                continue;
            }
            ASSERT_EQ(status, 0) << err;
            const auto json = nlohmann::json::parse(vx::test::read_file(one.run.out), nullptr, false);
            EXPECT_NEAR(json.value("objective", 1e30), one.optimum, 1e-6) << vx::test::read_file(one.run.out);
        }
    }
    std::printf("%d of %d runs refused\n", refused, 2 * ROUNDS);
}

// kill -9 of vx solve while its chain runs: the chain ends with it, and
// what it leaves is no obstacle: the lock is gone, and its fresh folder is
// removed at the next start.
struct KillCase {
    const char* meaning;
    bool home;  // --home INST, else a fresh folder under TMPDIR
};

// The test takes in what vx leaves (a subreaper), so that a chain held
// stopped is no orphaned group, which the kernel would hang up.
class KilledRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    void TearDown() override {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
};

TEST_F(KilledRun, TheChainEndsWithVxAndNothingOfItStaysInTheWay) {
    const KillCase cases[] = {{"in a planner's installation (--home)", true}, {"in a fresh folder", false}};
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        TempDir dir;
        const std::string model = write_model(dir, "long.mps", long_model());
        const std::string small = write_model(dir, "a.mps", MODEL_A);
        const fs::path inst = dir / "inst";
        std::vector<std::string> args = {"solve", model, "--trace", "7"};
        if (c.home) args.insert(args.end(), {"--home", inst.string()});
        // The chain is caught running (the first tries may end before).
        pid_t chain = -1;
        for (int attempt = 0; attempt < 40 && chain < 0; ++attempt) {
            const Started vx_run = start_vx(args, dir.path(), "k");
            while (process_alive(vx_run.pid) && (chain = child_of(vx_run.pid)) < 0) {
            }
            if (chain > 0) {
                kill(chain, SIGSTOP);  // held where it is: it cannot end by itself
                if (!process_alive(chain)) chain = -1;
            }
            if (chain > 0) kill(vx_run.pid, SIGKILL);
            wait_exit(vx_run.pid);
        }
        ASSERT_GT(chain, 0) << "the chain was never caught running";
        const bool chain_ended = eventually([&] {
            while (waitpid(-1, nullptr, WNOHANG) > 0) {  // the chain, once it is this test's
            }
            return !process_alive(chain);
        });
        if (!chain_ended) kill(chain, SIGKILL);
        EXPECT_TRUE(chain_ended) << "the chain of a killed vx goes on";
        EXPECT_TRUE(eventually([&] { return processes_in(dir.path()).empty(); }));

        if (c.home) {
            // The lock of the killed run is no lock.
            const auto r = vx::test::run_solve({small, "--json", "--home", inst.string()}, dir.path());
            EXPECT_EQ(r.child.exit_status, 0) << r.child.err;
            EXPECT_NEAR(r.json.value("objective", 1e30), OPTIMUM_A, 1e-6);
        } else {
            ASSERT_EQ(fresh_folders(dir.path()).size(), 1u);
            const auto r = vx::test::run_solve({small, "--json"}, dir.path());
            EXPECT_EQ(r.child.exit_status, 0) << r.child.err;
            EXPECT_TRUE(fresh_folders(dir.path()).empty()) << "the killed run's folder stays";
        }
    }
}

// A kept fresh folder is the planner's: a later start leaves it.
TEST_F(KilledRun, AKeptFolderIsNoAbandonedOne) {
    TempDir dir;
    const std::string small = write_model(dir, "a.mps", MODEL_A);
    auto r = vx::test::run_solve({small, "--keep"}, dir.path());
    ASSERT_EQ(r.child.exit_status, 0) << r.child.err;
    ASSERT_EQ(fresh_folders(dir.path()).size(), 1u);
    const fs::path kept = fresh_folders(dir.path()).front();
    r = vx::test::run_solve({small}, dir.path());
    EXPECT_EQ(r.child.exit_status, 0) << r.child.err;
    EXPECT_TRUE(fs::exists(kept / "VX-ENV.CON"));
}

}  // namespace

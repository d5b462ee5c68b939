// A program's own check of the installation's lock at its start: with no
// run holding the installation, the program's run takes it and the program
// it starts in its place still holds it; started by the run that holds it
// (the descriptor named in VX_LOCK), it goes on; while another run holds it,
// it is refused with one line naming the holder and touches no file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/lock.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace {

namespace fs = std::filesystem;
using vx::test::Child;
using vx::test::run_child;

using vx::test::files_of;

std::string test_holder() { return "vx solve (process " + std::to_string(::getpid()) + ")"; }

// The descriptor that a held lock hands on, as VX_LOCK names it; the
// variable is dropped again from this process.
std::string handed_on(const vx::InstallationLock& lock) {
    lock.hand_on();
    const char* fd = std::getenv(vx::LOCK_VARIABLE);
    const std::string text = fd != nullptr ? fd : "";
    ::unsetenv(vx::LOCK_VARIABLE);
    return text;
}

struct ProgramLock : ::testing::Test {
    vx::test::TempDir dir{"lock"};
    fs::path inst = dir / "inst";    // the installation the probe runs in
    fs::path other = dir / "other";  // another installation
    void SetUp() override {
        fs::create_directories(inst);
        fs::create_directories(other);
    }
    Child probe(const std::string& lock_variable) const {
        Child c;
        c.program = "prog_lock_probe";
        c.cwd = inst;
        c.unset = {"VX_HANDOFF", vx::LOCK_VARIABLE};
        if (!lock_variable.empty()) {
            c.unset = {"VX_HANDOFF"};
            c.env = {{vx::LOCK_VARIABLE, lock_variable}};
        }
        return c;
    }
};

TEST_F(ProgramLock, WithNoRunHoldingItTheProgramsRunTakesItAndHandsItOn) {
    const auto r = run_child(probe(""));
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    const std::string pid = vx::test::output_field(r.out, "pid");
    ASSERT_FALSE(pid.empty()) << r.out;
    // Both the program and the one it started in its place (the same
    // process) hold the installation: a second run is refused meanwhile.
    const std::string holder = "holder=PROG-PROBE (process " + pid + ") second=busy pid=" + pid;
    EXPECT_NE(r.out.find("probe 1: " + holder + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("probe 2: " + holder + "\n"), std::string::npos) << r.out;
    // The lock went with the program.
    vx::InstallationLock after;
    std::string why;
    EXPECT_EQ(after.take(inst, "test", false, why), vx::InstallationLock::Take::held) << why;
}

TEST_F(ProgramLock, StartedByTheRunThatHoldsItTheProgramGoesOn) {
    vx::InstallationLock run_lock;
    std::string why;
    ASSERT_EQ(run_lock.take(inst, "vx solve", false, why), vx::InstallationLock::Take::held) << why;
    const auto r = run_child(probe(handed_on(run_lock)));
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    // The words stay the run's: it is there to the end.
    EXPECT_NE(r.out.find("probe 1: holder=" + test_holder() + " second=busy"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("probe 2: holder=" + test_holder() + " second=busy"), std::string::npos) << r.out;
}

// Another run holds the installation; the program is started with VX_LOCK
// naming each of these descriptors (or none). The program always inherits
// the holder's own descriptor too, unnamed.
struct RefusedCase {
    const char* meaning;
    const char* lock_variable;  // "OPEN": a second open of the lock file; "OTHER": the held lock of another installation
};

TEST_F(ProgramLock, WhileAnotherRunHoldsItTheProgramIsRefusedAndTouchesNoFile) {
    vx::InstallationLock holder;
    std::string why;
    ASSERT_EQ(holder.take(inst, "vx solve", false, why), vx::InstallationLock::Take::held) << why;
    vx::InstallationLock other_lock;
    ASSERT_EQ(other_lock.take(other, "vx solve", false, why), vx::InstallationLock::Take::held) << why;
    const std::string other_fd = handed_on(other_lock);
    // Open, inherited, and not the one that holds the lock.
    const int open_fd = ::open((inst / vx::INSTALLATION_LOCK_FILE).c_str(), O_RDONLY);
    ASSERT_GE(open_fd, 0);
    // A hand-off file that the program would take (and delete) at its start.
    vx::test::write_file(inst / "VX.HND", std::string("VXRS\x01\x00", 6));
    const auto before = files_of(inst);
    const RefusedCase cases[] = {
        {"no descriptor named", ""},
        {"a descriptor of the lock file that holds no lock", "OPEN"},
        {"the held lock of another installation", "OTHER"},
        {"standard input", "0"},
        {"a descriptor that is not open", "999"},
        {"no number", "x7"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        const std::string v = c.lock_variable;
        Child child = probe(v == "OPEN" ? std::to_string(open_fd) : v == "OTHER" ? other_fd : v);
        child.env.emplace_back("VX_HANDOFF", (inst / "VX.HND").string());
        const auto r = run_child(child);
        EXPECT_EQ(r.exit_status, vx::EXIT_INSTALLATION_BUSY) << r.out << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "PROG-PROBE: the installation " + fs::canonical(inst).string() + " is in use by " +
                             test_holder() + "; run again when it has ended\n");
        EXPECT_EQ(files_of(inst), before) << "a refused program touched a file";
    }
    ::close(open_fd);
}

TEST_F(ProgramLock, ALinkInPlaceOfTheLockFileIsRefusedAndItsFileLeftAlone) {
    vx::test::write_file(other / "VICTIM", "outside\n");
    fs::create_symlink(other / "VICTIM", inst / vx::INSTALLATION_LOCK_FILE);
    const auto r = run_child(probe(""));
    EXPECT_EQ(r.exit_status, vx::EXIT_INSTALLATION_BUSY) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("PROG-PROBE: the installation " + fs::canonical(inst).string() + " cannot be locked: "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("is a symbolic link"), std::string::npos) << r.err;
    EXPECT_EQ(vx::test::read_file(other / "VICTIM"), "outside\n");
}

}  // namespace

// A run's own folder: its minimal installation made in it as vx install
// makes one, its removal at the end (no link in it followed), and the
// chain's process collected before vx solve ends (vx solve goes on once the
// chain's output has ended, before the process is gone).
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/lock.h"
#include "tests/batch/batch_support.h"
#include "tests/support/files.h"
#include "tools/batch_run.h"
#include "tools/commands.h"
#include "tools/install.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TempDir;

// Everything beneath DIR: for each entry its kind, its mode and, for a
// file, its bytes.
std::map<std::string, std::string> tree_of(const fs::path& dir) {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        EXPECT_EQ(::lstat(e.path().c_str(), &st), 0) << e.path();
        std::string what = S_ISDIR(st.st_mode) ? "folder " : S_ISREG(st.st_mode) ? "file " : "other ";
        what += std::to_string(st.st_mode & 07777);
        if (S_ISREG(st.st_mode)) what += " " + vx::test::read_file(e.path());
        tree[fs::relative(e.path(), dir).string()] = what;
    }
    return tree;
}

struct InstallCase {
    const char* meaning;
    vx::InstallRequest request;
};

std::vector<InstallCase> install_cases() {
    std::vector<InstallCase> cases;
    vx::InstallRequest plain;
    plain.minimal = true;
    cases.push_back({"the defaults", plain});
    vx::InstallRequest run = plain;
    run.env.objective_name = "PROFIT";
    run.env.objective_mode = 2;
    run.env.trace_flags = 7;
    run.env.option_bits = 8;
    run.env.tune_record = 0;
    cases.push_back({"a run's environment", run});
    vx::InstallRequest figures = plain;
    figures.service.monochrome = true;
    figures.service.screen_count = 3;
    figures.service.capacity = 100;
    figures.service.coprocessor = 0;
    figures.service.working_memory = 1000;
    cases.push_back({"other service figures", figures});
    vx::InstallRequest host = plain;
    host.host.ranges = true;
    host.host.slack_start = true;
    cases.push_back({"host settings", host});
    return cases;
}

TEST(RunFolder, AFreshFolderGetsTheInstallationVxInstallMakes) {
    // A umask that takes from the files' mode: the modes are the
    // installation's own either way.
    const mode_t umask_before = ::umask(027);
    for (const InstallCase& c : install_cases()) {
        SCOPED_TRACE(c.meaning);
        TempDir made("made"), fresh("fresh");
        ASSERT_EQ(vx::make_installation(made.path(), c.request), 0);
        vx::InstallRequest in_fresh = c.request;
        in_fresh.fresh_folder = true;
        ASSERT_EQ(vx::make_installation(fresh.path(), in_fresh), 0);
        const auto expected = tree_of(made.path());
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(tree_of(fresh.path()), expected);
    }
    ::umask(umask_before);
}

TEST(RunFolder, AFreshFolderInstallationRefusesWhatIsInTheWay) {
    struct Plant {
        const char* meaning;
        const char* name;  // what is in the folder before the installation
        bool link;         // a link to `target` outside (else a file of its own)
        bool folder;       // the target outside is a folder (else a file)
        bool missing;      // the target is not there (a link to nothing)
    };
    const Plant plants[] = {
        {"drive C: a link to a folder outside", "C", true, true, false},
        {"the environment file a link to a file outside", "VX-ENV.CON", true, false, false},
        {"the environment file a link to a missing file outside", "VX-ENV.CON", true, false, true},
        {"drive C: a file", "C", false, false, false},
        {"the environment file there already", "VX-ENV.CON", false, false, false},
    };
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.meaning);
        TempDir dir("fresh"), outside("outside");
        const fs::path target = outside / "target";
        if (p.folder) fs::create_directory(target);
        else vx::test::write_file(target, "the planner's own");
        if (p.missing) fs::remove(target);
        if (p.link) fs::create_symlink(target, dir / p.name);
        else vx::test::write_file(dir / p.name, "a file");
        vx::InstallRequest request;
        request.minimal = true;
        request.fresh_folder = true;
        EXPECT_EQ(vx::make_installation(dir.path(), request), vx::EXIT_FAILED);
        if (p.missing) {
            EXPECT_FALSE(fs::exists(target)) << "made through the link";
        } else if (p.folder) {
            EXPECT_TRUE(fs::is_empty(target)) << "written through the link";
        } else {
            EXPECT_EQ(vx::test::read_file(target), "the planner's own");
        }
        if (!p.link) {
            EXPECT_EQ(vx::test::read_file(dir / p.name), "a file");
        }
    }
}

TEST(RunFolder, ItsRemovalTakesAllAndFollowsNoLink) {
    struct RemovalCase {
        const char* meaning;
        int depth;              // folders inside one another, a file in each
        bool link_to_file;      // a link to a file outside
        bool link_to_folder;    // a link to a folder outside
    };
    const RemovalCase cases[] = {
        {"files and folders", 3, false, false},
        {"a link to a file outside", 1, true, false},
        {"a link to a folder outside", 2, false, true},
        {"folders deeper than a run makes", 12, true, true},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        TempDir base("base"), outside("outside");
        const fs::path dir = base / "run";
        fs::path at = dir;
        for (int d = 0; d < c.depth; ++d) {
            at /= "F" + std::to_string(d);
            fs::create_directories(at);
            vx::test::write_file(at / "VX.DTA", "records");
        }
        vx::test::write_file(outside / "kept", "outside");
        fs::create_directory(outside / "folder");
        vx::test::write_file(outside / "folder" / "kept", "outside");
        if (c.link_to_file) fs::create_symlink(outside / "kept", at / "L1");
        if (c.link_to_folder) fs::create_symlink(outside / "folder", at / "L2");
        vx::remove_run_folder(dir);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
        EXPECT_EQ(vx::test::read_file(outside / "kept"), "outside");
        EXPECT_EQ(vx::test::read_file(outside / "folder" / "kept"), "outside");
    }
    TempDir base("base");
    vx::remove_run_folder(base / "missing");  // nothing there: nothing done
    EXPECT_TRUE(fs::is_empty(base.path()));
}

// min x1 + 2 x2, x1 + x2 <= 4, x1 >= 1: optimum 1.
constexpr const char* MODEL =
    "NAME          A\nROWS\n N  COST\n L  LIM1\n G  LIM2\nCOLUMNS\n"
    "    X1        COST         1.0   LIM1         1.0\n    X1        LIM2         1.0\n"
    "    X2        COST         2.0   LIM1         1.0\nRHS\n    RHS       LIM1         4.0   LIM2         1.0\nENDATA\n";

// The test takes in what vx leaves behind (a subreaper): a chain's process
// that vx did not collect would come to it.
class ChainCollected : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }
    void TearDown() override {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
};

TEST_F(ChainCollected, NoChainProcessOrFolderOutlivesVxSolveAndTheInstallationIsFreeAtOnce) {
    struct ChainCase {
        const char* meaning;
        std::vector<std::string> options;
        bool home;
        int models;
    };
    const ChainCase cases[] = {
        {"in a fresh folder, the chain in one process", {}, false, 1},
        {"in a fresh folder, the exec chain", {"--chain", "exec"}, false, 1},
        {"in a fresh folder, two models", {}, false, 2},
        {"in a planner's installation", {}, true, 1},
        {"in a planner's installation, two models", {}, true, 2},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        TempDir dir("chain");
        const std::string model = vx::test::write_model(dir, "a.mps", MODEL);
        std::vector<std::string> args(static_cast<size_t>(c.models), model);
        args.push_back("--json");
        args.insert(args.end(), c.options.begin(), c.options.end());
        const fs::path inst = dir / "inst";
        if (c.home) args.insert(args.end(), {"--home", inst.string()});
        const auto r = vx::test::run_solve(args, dir.path());
        ASSERT_EQ(r.child.exit_status, 0) << r.child.err;
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a process of the chain came to the test";
        EXPECT_EQ(errno, ECHILD);
        for (const fs::directory_entry& e : fs::directory_iterator(dir.path()))
            EXPECT_NE(e.path().filename().string().rfind("vx-solve-", 0), 0u) << "the run's folder stays: " << e.path();
        if (c.home) {
            vx::InstallationLock lock;
            std::string holder;
            EXPECT_EQ(lock.take(fs::absolute(inst), "test", false, holder), vx::InstallationLock::Take::held) << holder;
        }
    }
}

}  // namespace

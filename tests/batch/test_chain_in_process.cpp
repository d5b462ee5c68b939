// vx solve's chain run both ways: its programs as calls in the chain's one
// process (the default) and each program exec'ed in place of the one before
// (--chain exec). Both leave every file of the installation byte for byte
// alike (the lock file's holder aside, which names the process of each run),
// print the same and end with the same exit status, along every road the
// chain takes: optimal by both methods, a trace, the sensitivity ranges, a
// plan of the system's own (its master plan made first, then the scenario:
// two chains in one run), infeasible, an unbounded abort and an overflow of
// the matrix store (the optimizer hands over to the session program by exec),
// the generator's road to the utility menu, and the faults of a file read or
// written in each program. And the phase clock (VX_PHASES) changes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/batch/batch_support.h"

namespace {

namespace fs = std::filesystem;
using vx::test::dense_rows;
using vx::test::TempDir;

// Every file beneath `root`, by its path from there.
std::map<std::string, std::string> files_beneath(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::string bytes = vx::test::read_file(e.path());
        const std::string name = fs::relative(e.path(), root).string();
        // The holder of the lock is named with its process number, padded
        // with blanks to a fixed length that a long name passes: a number of
        // another length is no other file.
        if (name == "VX.LCK") {
            bytes = std::regex_replace(bytes, std::regex("process [0-9]+"), "process N");
            bytes.erase(bytes.find_last_not_of(' ') + 1);
        }
        files[name] = bytes;
    }
    return files;
}

struct ChainRun {
    vx::test::ChildResult child;
    std::map<std::string, std::string> files;
};

// One run of vx solve in the installation WORK/inst: the model, `args`, and
// `env` over TMPDIR; its output with WORK written as WORK.
ChainRun solve_in(const TempDir& work, const std::string& model, const std::vector<std::string>& args,
                  const vx::test::Environment& env) {
    vx::test::Child c;
    c.program = vx::test::bin_path("vx");
    c.args = {"solve", model, "--home", (work / "inst").string()};
    c.args.insert(c.args.end(), args.begin(), args.end());
    c.env = env;
    c.env.emplace_back("TMPDIR", work.path().string());
    c.time_limit = 120;
    ChainRun r;
    r.child = vx::test::run_child(c);
    for (std::string* text : {&r.child.out, &r.child.err}) {
        size_t at = 0;
        while ((at = text->find(work.path().string(), at)) != std::string::npos)
            text->replace(at, work.path().string().size(), "WORK");
    }
    r.files = files_beneath(work / "inst");
    return r;
}

void expect_same_runs(const ChainRun& a, const ChainRun& b, const std::string& what) {
    EXPECT_EQ(a.child.exit_status, b.child.exit_status) << what << "\n" << a.child.err << "\n" << b.child.err;
    EXPECT_EQ(a.child.out, b.child.out) << what;
    EXPECT_EQ(a.child.err, b.child.err) << what;
    ASSERT_FALSE(a.files.empty()) << what;
    for (const auto& [name, bytes] : a.files) {
        const auto other = b.files.find(name);
        if (other == b.files.end()) {
            ADD_FAILURE() << what << ": " << name << " only in the first run";
            continue;
        }
        EXPECT_TRUE(bytes == other->second) << what << ": " << name << " differs (" << bytes.size() << " and "
                                            << other->second.size() << " bytes)";
    }
    for (const auto& [name, bytes] : b.files)
        EXPECT_TRUE(a.files.count(name) == 1) << what << ": " << name << " only in the second run";
}

const char* const PLAIN =
    "NAME plain\nOBJSENSE\n    MAX\nROWS\n N profit\n L c1\n G c2\n E c3\nCOLUMNS\n x profit 3 c1 1\n x c2 1\n"
    " x c3 1\n y profit 2 c1 1\n y c2 3\n z profit 1 c3 -1\n z c1 2\nRHS\n rhs c1 8 c2 2\n rhs c3 1\nBOUNDS\n UP B x 3\nENDATA\n";
const char* const INFEASIBLE =
    "NAME none\nROWS\n N cost\n L low\n G high\nCOLUMNS\n x cost 1 low 1\n x high 1\nRHS\n rhs low 2 high 5\nENDATA\n";
const char* const UNBOUNDED =
    "NAME ray\nOBJSENSE\n    MAX\nROWS\n N profit\n L r1\nCOLUMNS\n x profit 1 r1 -1\n y r1 1\nRHS\n rhs r1 1\nENDATA\n";

struct ChainCase {
    const char* meaning;
    std::string model;  // the model's text, a Netlib model's name, or a file's absolute path
    std::vector<std::string> args;
    vx::test::Environment env;
    int status;         // vx solve's exit status: the road the chain took
};

const std::vector<ChainCase> CHAIN_CASES = {
    {"optimal, primal", PLAIN, {}, {}, 0},
    {"optimal, dual, the artificial start", PLAIN, {"--dual", "--start", "artificial"}, {}, 0},
    {"optimal with the whole trace", PLAIN, {"--trace", "7"}, {}, 0},
    {"optimal with the sensitivity ranges", PLAIN, {"--ranges"}, {}, 0},
    {"a Netlib model, JSON", "boeing2", {"--json"}, {}, 0},
    {"a plan of the system's own, a scenario over its master plan", std::string(VX_SOURCE_DIR) + "/data/plans/P0001.DBS",
     {"--scenario", "3"}, {}, 0},
    {"infeasible", INFEASIBLE, {}, {}, 10},
    {"unbounded: the optimizer's abort hands over to the session", UNBOUNDED, {}, {}, 20},
    {"the generator's road to the utility menu", PLAIN, {"--stop-after", "gen"}, {}, 0},
    {"a full disk while the last program writes its list", PLAIN, {}, {{"VX_FAULT", "VX-PS4/write:1+:61"}}, 30},
    {"a write error in the generator: its error box, then the session", PLAIN, {}, {{"VX_FAULT", "VX-GEN/write:2:61"}}, 30},
    {"a read error as the optimizer starts", PLAIN, {}, {{"VX_FAULT", "VX-OPT/read:1:57"}}, 30},
    // 150 dense columns outgrow the matrix store in the optimizer with the artificial start
    {"the matrix store overflows in the optimizer", dense_rows(150), {"--start", "artificial"}, {}, 30},
};

TEST(ChainInProcess, LeavesTheSameFilesAndOutputAsTheExecChain) {
    for (const ChainCase& c : CHAIN_CASES) {
        TempDir models("chain-model");
        TempDir one("chain-call");
        TempDir other("chain-exec");
        std::string model = std::string(VX_SOURCE_DIR) + "/data/netlib/" + c.model + ".mps";
        if (c.model.find('\n') != std::string::npos) model = vx::test::write_model(models, "m.mps", c.model);
        else if (c.model.front() == '/') model = c.model;
        std::vector<std::string> in_process = c.args;
        in_process.insert(in_process.end(), {"--chain", "process"});
        std::vector<std::string> by_exec = c.args;
        by_exec.insert(by_exec.end(), {"--chain", "exec"});
        const ChainRun a = solve_in(one, model, in_process, c.env);
        const ChainRun b = solve_in(other, model, by_exec, c.env);
        EXPECT_EQ(a.child.exit_status, c.status) << c.meaning << "\n" << a.child.out << a.child.err;
        expect_same_runs(a, b, c.meaning);
    }
}

// The phase clock writes its own file only: the installation and the
// output are those of a run without it, and every program of the chain has
// its lines in order.
TEST(ChainInProcess, ThePhaseClockChangesNoFile) {
    for (const char* chain : {"process", "exec"}) {
        TempDir models("clock-model");
        TempDir one("clock");
        TempDir other("no-clock");
        const std::string model = vx::test::write_model(models, "m.mps", PLAIN);
        const std::string clock = (models / "phases").string();
        const ChainRun a = solve_in(one, model, {"--chain", chain}, {{"VX_PHASES", clock}});
        const ChainRun b = solve_in(other, model, {"--chain", chain}, {});
        ASSERT_EQ(a.child.exit_status, 0) << a.child.out << a.child.err;
        expect_same_runs(a, b, std::string("with and without the phase clock, chain ") + chain);
        const std::string lines = vx::test::read_file(clock);
        size_t at = 0;
        for (const char* mark : {"vx start", "vx read", "VX-STR session", "VX-GEN start", "VX-GEN sort_names",
                                 "VX-OPT start", "VX-OPT prepare_tableau", "VX-OPT phase_2", "VX-PS4 start",
                                 "VX-PS4 end", "vx chain", "vx report"}) {
            const size_t found = lines.find(std::string(mark) + " ", at);
            ASSERT_NE(found, std::string::npos) << mark << " missing or out of order in\n" << lines;
            at = found;
        }
    }
}

}  // namespace

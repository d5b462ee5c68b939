// Models as the field writes them, solved by vx solve with both methods and
// by glpsol (its LP answer: --nomip, no presolver): the same outcome, and for
// an optimum the same objective within a relative 1E-05. The models: every
// example MPS file that GLPK ships (fixed form, with '$' comments, blank
// names and integer markers), every example MathProg model that glpsol can
// write as free MPS (`glpsol -m X.mod --check --wfreemps F`: long names,
// quotes, brackets), and every Netlib model of /work/shared/netlib from its
// own file and as glpsol writes it. A model glpsol cannot write or solve is
// passed over, and so is one beyond the system's limits (refused as too large
// before any program runs, or the store's "MATRIX overflowed" abort while
// the method runs): those are listed on standard output, by name. Skipped
// where glpsol (glpk-utils) is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/batch/batch_support.h"
#include "tests/batch/lp_support.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TempDir;

constexpr const char* GLPK_EXAMPLES = "/usr/share/doc/glpk-utils/examples";
constexpr const char* NETLIB = "/work/shared/netlib";
constexpr double RELATIVE = 1e-5;

// What came of a set of models.
struct Tally {
    std::vector<std::string> agreed;   // "model (method)"
    std::vector<std::string> skipped;  // "model (method): why"
    int differed = 0;
};

std::vector<fs::path> files_of(const char* folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && e.path().extension() == extension) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Beyond the system's limits: refused before any program runs, or the
// store full while the method runs.
bool beyond_the_system(const vx::test::SolveRun& r) {
    if (r.child.exit_status != 30 || !r.json.is_object()) return false;
    const std::string message = r.json.value("message", std::string());
    return message.find("too large for the system") != std::string::npos ||
           message.find("MATRIX overflowed") != std::string::npos;
}

// The model in `file` (glpsol reads it in fixed form when `fixed_form`),
// solved by vx solve with each method and by glpsol, compared. glpsol runs
// only for a model within the system's limits.
void compare_with_glpsol(const std::string& label, const std::string& file, bool fixed_form, Tally& tally) {
    TempDir dir("glpk-example");
    std::vector<std::pair<std::string, vx::test::SolveRun>> runs;
    for (const bool dual : {false, true}) {
        const std::string who = label + (dual ? " (dual)" : " (primal)");
        std::vector<std::string> args = {file, "--json"};
        if (dual) args.push_back("--dual");
        vx::test::SolveRun r = vx::test::run_solve(args, dir.path(), 600);
        if (beyond_the_system(r)) tally.skipped.push_back(who + ": " + r.json.value("message", std::string()).substr(0, 100));
        else runs.emplace_back(who, std::move(r));
    }
    if (runs.empty()) return;
    const vx::test::GlpkAnswer g = vx::test::run_glpsol_file(dir, file, fixed_form, false);
    if (g.status.empty()) {
        tally.skipped.push_back(label + ": glpsol gives no answer");
        return;
    }
    for (const auto& [who, r] : runs) {
        std::string fault;
        if (!r.json.is_object()) {
            fault = "no JSON answer (exit status " + std::to_string(r.child.exit_status) + ")";
        } else if (r.json.value("status", std::string()) != g.status) {
            fault = "outcome " + r.json.value("status", std::string()) + " where glpsol's is " + g.status + " " +
                    r.json.value("message", std::string());
        } else if (g.status == "optimal") {
            const double objective = r.json.value("objective", std::nan(""));
            if (!(std::fabs(objective - g.objective) <= RELATIVE * std::max(1.0, std::fabs(g.objective))))
                fault = "objective " + std::to_string(objective) + " where glpsol's is " + std::to_string(g.objective);
        }
        if (fault.empty()) {
            tally.agreed.push_back(who);
        } else {
            ++tally.differed;
            ADD_FAILURE() << who << ": " << fault << "\n" << r.child.err;
        }
    }
}

void show(const char* what, const Tally& tally) {
    std::cout << what << ": " << tally.agreed.size() << " runs agree with glpsol, " << tally.differed << " differ, "
              << tally.skipped.size() << " passed over:\n";
    for (const std::string& s : tally.skipped) std::cout << "  " << s << "\n";
}

TEST(GlpkExamples, FixedFormExampleFilesGiveGlpsolsAnswer) {
    if (!vx::test::glpsol_available()) GTEST_SKIP() << "glpsol (glpk-utils) is not installed";
    const std::vector<fs::path> files = files_of(GLPK_EXAMPLES, ".mps");
    if (files.empty()) GTEST_SKIP() << "no example files in " << GLPK_EXAMPLES;
    Tally tally;
    for (const fs::path& f : files) compare_with_glpsol(f.filename().string(), f.string(), true, tally);
    show("GLPK's MPS examples", tally);
    // Each of them is within the system's limits: none may be passed over.
    EXPECT_TRUE(tally.skipped.empty());
    EXPECT_EQ(tally.agreed.size(), 2 * files.size());
}

TEST(GlpkExamples, MathProgExamplesWrittenAsFreeMpsGiveGlpsolsAnswer) {
    if (!vx::test::glpsol_available()) GTEST_SKIP() << "glpsol (glpk-utils) is not installed";
    const std::vector<fs::path> models = files_of(GLPK_EXAMPLES, ".mod");
    if (models.empty()) GTEST_SKIP() << "no example models in " << GLPK_EXAMPLES;
    Tally tally;
    size_t written = 0;
    for (const fs::path& mod : models) {
        TempDir dir("glpk-mod");
        const std::string mps = (dir / (mod.stem().string() + ".mps")).string();
        vx::test::Child c;
        c.program = "/usr/bin/glpsol";
        c.args = {"-m", mod.string(), "--check", "--wfreemps", mps};
        c.cwd = GLPK_EXAMPLES;  // where a model finds its data files
        c.time_limit = 300;
        c.output = vx::test::Output::discard;
        const vx::test::ChildResult made = vx::test::run_child(c);
        if (made.exit_status != 0 || !vx::test::exists(mps)) {
            tally.skipped.push_back(mod.filename().string() + ": glpsol cannot write it");
            continue;
        }
        ++written;
        compare_with_glpsol(mod.filename().string(), mps, false, tally);
    }
    show("GLPK's MathProg examples as free MPS", tally);
    // Most of them fit the system: a pass that compares fewer than half the
    // runs (two a model) has lost them.
    EXPECT_GT(tally.agreed.size(), written);
}

TEST(GlpkExamples, NetlibModelsFromTheirOwnFilesAndAsGlpsolWritesThemGiveGlpsolsAnswer) {
    if (!vx::test::glpsol_available()) GTEST_SKIP() << "glpsol (glpk-utils) is not installed";
    const std::vector<fs::path> files = files_of(NETLIB, ".mps");
    if (files.empty()) GTEST_SKIP() << "no models in " << NETLIB;
    Tally tally;
    for (const fs::path& f : files) {
        compare_with_glpsol(f.filename().string(), f.string(), true, tally);
        TempDir dir("netlib-free");
        const std::string free_form = (dir / f.filename()).string();
        vx::test::Child c;
        c.program = "/usr/bin/glpsol";
        c.args = {"--mps", f.string(), "--check", "--wfreemps", free_form};
        c.output = vx::test::Output::discard;
        const vx::test::ChildResult made = vx::test::run_child(c);
        ASSERT_EQ(made.exit_status, 0) << f;
        compare_with_glpsol(f.filename().string() + " as free MPS", free_form, false, tally);
    }
    show("Netlib", tally);
    EXPECT_GT(tally.agreed.size(), 2 * files.size());
}

// Models of the reader's conventions that glpsol shares, written out here.
TEST(GlpkExamples, TheReadersConventionsGiveGlpsolsAnswer) {
    if (!vx::test::glpsol_available()) GTEST_SKIP() << "glpsol (glpk-utils) is not installed";
    struct Case {
        const char* meaning;
        std::string text;
        bool fixed_form;
    } cases[] = {
        // x has no bounds between the markers: [0, 1], so the optimum is
        // x = 1, y = 3 (-7); read as [0, inf) it would be -13.
        {"integer columns without bounds are at most 1",
         "NAME ints\nROWS\n N obj\n L cap\nCOLUMNS\n M1 'MARKER' 'INTORG'\n x obj -1 cap 1\n y obj -2 cap 1\n"
         " M2 'MARKER' 'INTEND'\nRHS\n RHS cap 10\nBOUNDS\n UP BND y 3\nENDATA\n",
         false},
        // Blank names continue the line above, '$' starts a comment.
        {"fixed form with blank names and comments",
         "NAME          FIXED\nROWS\n N  COST      $ the cost\n G  NEED      $ at least 3\n L  ROOM\nCOLUMNS\n"
         "    A         COST                 2   NEED                 1\n"
         "              ROOM                 1   $ a comment in field 5\n"
         "    B         COST                 3\n"
         "              NEED                 1   ROOM                 2\n"
         "RHS\n    RHS       NEED                 3\n              ROOM                 4\n"
         "BOUNDS\n UP BND       A                    2\nENDATA\n",
         true},
    };
    Tally tally;
    for (const Case& c : cases) {
        TempDir dir("conventions");
        compare_with_glpsol(c.meaning, vx::test::write_model(dir, "m.mps", c.text), c.fixed_form, tally);
    }
    EXPECT_TRUE(tally.skipped.empty());
    EXPECT_EQ(tally.agreed.size(), 2 * std::size(cases));
}

}  // namespace

// LP-format models end to end, against glpsol (skipped without it):
//   - every model of data/netlib and every GLPK example (its .mps files, its
//     .lp files, and each .mod file glpsol can write out), written in LP form
//     by glpsol --wlp, solved by vx solve with both methods: glpsol's outcome
//     and objective (relative 1E-05); a model the import refuses as beyond the
//     system's limits is skipped, a run that outgrows the matrix store ends in
//     the MATRIX overflowed abort; the examples' MPS files the same way;
//   - vx export --lp of a solved plan (the Netlib models, the workshop's master
//     plan): solved again by vx solve and by glpsol, the same optimum;
//   - LP files that cannot be read: FILE:LINE: reason, exit status 2, and the
//     installation untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/batch/batch_support.h"
#include "tests/support/install.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TempDir;

constexpr const char* GLPSOL = "/usr/bin/glpsol";
constexpr const char* GLPK_EXAMPLES = "/usr/share/doc/glpk-utils/examples";
constexpr double RELATIVE = 1e-5;
constexpr const char* OVERFLOW_MESSAGE = "MATRIX overflowed";

bool glpsol_here() { return fs::exists(GLPSOL); }

// A model of the corpus: its file and the form glpsol reads it in.
struct Source {
    std::string id;    // the test's name
    std::string path;
    std::string form;  // "mps" (fixed), "lp", "mod"
};

// A failing case names its file, not the bytes of the record.
void PrintTo(const Source& s, std::ostream* os) { *os << s.path << " (" << s.form << ")"; }

std::vector<Source> corpus() {
    std::vector<Source> out;
    auto add_folder = [&out](const fs::path& folder, const std::string& prefix) {
        std::error_code ec;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const fs::path& p : files) {
            const std::string ext = p.extension().string();
            if (ext != ".mps" && ext != ".lp" && ext != ".mod") continue;
            std::string id = prefix + "_" + p.stem().string() + "_" + ext.substr(1);
            for (char& c : id)
                if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
            out.push_back({id, p.string(), ext.substr(1)});
        }
    };
    add_folder(fs::path(VX_SOURCE_DIR) / "data" / "netlib", "netlib");
    add_folder(GLPK_EXAMPLES, "glpk");
    return out;
}

const std::vector<Source>& sources() {
    static const std::vector<Source> all = corpus();
    return all;
}

// glpsol's outcome for a model file, by its primal simplex without the
// presolver, the integer demands dropped.
struct GlpkOutcome {
    std::string status;  // optimal, infeasible, unbounded, refused (cannot read it), or the statuses written
    double objective = 0;
    std::string log;
};

GlpkOutcome glpsol_outcome(const TempDir& dir, const std::string& form, const std::string& path) {
    const std::string solution = (dir / "glpsol.sol").string();
    fs::remove(solution);
    vx::test::Child c;
    c.program = GLPSOL;
    c.args = {"--" + form, path, "--nopresol", "--nomip", "-w", solution};
    c.time_limit = 300;
    const auto r = vx::test::run_child(c);
    GlpkOutcome out;
    out.log = r.out + r.err;
    std::istringstream in(vx::test::read_file(solution));
    if (!fs::exists(solution)) {
        out.status = "refused";
        return out;
    }
    std::string line;
    while (std::getline(in, line)) {
        // s bas ROWS COLS PRIMAL DUAL OBJECTIVE
        if (line.rfind("s bas ", 0) != 0) continue;
        std::istringstream w(line.substr(6));
        int rows = 0, cols = 0;
        std::string primal, dual;
        w >> rows >> cols >> primal >> dual >> out.objective;
        out.status = primal == "f" && dual == "f" ? "optimal"
                     : primal == "n"              ? "infeasible"
                     : primal == "f" && dual == "n" ? "unbounded"
                                                    : primal + "/" + dual;
    }
    return out;
}

// vx solve of `file` by one method.
vx::test::SolveRun solve_by(const TempDir& dir, const std::string& file, bool dual) {
    std::vector<std::string> args = {file, "--json"};
    if (dual) args.push_back("--dual");
    return vx::test::run_solve(args, dir.path(), 600);
}

// True, with the import's reason, when vx solve refused the model as beyond
// the system's limits before any program ran.
bool refused_as_too_large(const vx::test::SolveRun& r, std::string& too_large) {
    if (r.child.exit_status != 30 || !r.json.is_object() || r.json.contains("iterations")) return false;
    too_large = r.json.value("message", "");
    return true;
}

// vx solve's answer `r` by one method, held against glpsol's.
void check_against_glpsol(const vx::test::SolveRun& r, const GlpkOutcome& glpk, bool dual, const std::string& what) {
    const std::string method = dual ? " (dual)" : " (primal)";
    SCOPED_TRACE(what + method + "\n" + r.child.err);
    EXPECT_FALSE(r.child.timed_out);
    if (!r.json.is_object()) {
        ADD_FAILURE() << what << method << ": no answer\n" << r.child.out;
        return;
    }
    if (glpk.status == "refused") {
        EXPECT_EQ(r.child.exit_status, 2) << what << method << ": glpsol cannot read it, vx solve did\n" << r.json.dump();
        return;
    }
    if (r.child.exit_status == 30 && r.json.value("message", "").find(OVERFLOW_MESSAGE) != std::string::npos) {
        std::cout << "  " << what << method << ": the tableau outgrew the matrix store (MATRIX overflowed)\n";
        return;
    }
    EXPECT_EQ(r.json.value("status", ""), glpk.status) << what << method << " differs from glpsol\n" << r.json.dump();
    if (glpk.status == "optimal" && r.json.value("status", "") == "optimal") {
        const double objective = r.json["objective"].get<double>();
        EXPECT_LE(std::fabs(objective - glpk.objective), RELATIVE * std::max(1.0, std::fabs(glpk.objective)))
            << what << method << ": objective " << objective << " against glpsol's " << glpk.objective;
    }
}

class LpCorpus : public ::testing::TestWithParam<Source> {};

TEST_P(LpCorpus, TheLpFormGivesGlpsolsOutcomeAndObjectiveByBothMethods) {
    if (!glpsol_here()) GTEST_SKIP() << "glpsol is not installed";
    const Source& s = GetParam();
    TempDir dir("lpcorpus");
    const std::string lp = (dir / "model.lp").string();
    vx::test::Child convert;
    convert.program = GLPSOL;
    convert.args = {s.form == "mod" ? "-m" : "--" + s.form, s.path, "--check", "--wlp", lp};
    convert.cwd = fs::path(s.path).parent_path();  // a model's data files beside it
    convert.time_limit = 300;
    const auto written = vx::test::run_child(convert);
    if (written.exit_status != 0 || !fs::exists(lp)) GTEST_SKIP() << "glpsol cannot write " << s.path << " in LP form";

    // vx first: a model the import refuses as beyond the system's limits
    // needs no reference (glpsol's simplex without its presolver takes
    // minutes on some of the larger puzzles).
    std::string too_large;
    const auto primal = solve_by(dir, lp, false);
    if (refused_as_too_large(primal, too_large)) GTEST_SKIP() << s.id << " is beyond the system's limits: " << too_large;
    const auto dual = solve_by(dir, lp, true);
    const GlpkOutcome glpk = glpsol_outcome(dir, "lp", lp);
    check_against_glpsol(primal, glpk, false, s.id + " in LP form");
    check_against_glpsol(dual, glpk, true, s.id + " in LP form");
    if (s.form != "mps") return;
    // The MPS file itself. A file the MPS reader refuses is the reader's own
    // matter (its tests), not this form's.
    const auto mps = vx::test::run_solve({s.path, "--json"}, dir.path(), 600);
    if (mps.child.exit_status == 2) {
        std::cout << "  " << s.id << ": the MPS reader refuses it: " << mps.json.value("message", "") << "\n";
        return;
    }
    const GlpkOutcome glpk_mps = glpsol_outcome(dir, "mps", s.path);
    for (const bool by_dual : {false, true}) check_against_glpsol(solve_by(dir, s.path, by_dual), glpk_mps, by_dual, s.id + " in MPS form");
}

std::string source_name(const ::testing::TestParamInfo<Source>& info) { return info.param.id; }

INSTANTIATE_TEST_SUITE_P(Models, LpCorpus, ::testing::ValuesIn(sources()), source_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LpCorpus);

// vx export --lp of the installation's plan, then vx solve and glpsol of that file.
void export_lp(const std::string& home, const std::string& file) {
    vx::test::Child c;
    c.program = vx::test::bin_path("vx");
    c.args = {"export", "--home", home, "--lp", file};
    const auto r = vx::test::run_child(c);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
}

void expect_same_optimum(const TempDir& dir, const std::string& file, double optimum, const std::string& what) {
    const auto r = vx::test::run_solve({file, "--json"}, dir.path());
    ASSERT_EQ(r.child.exit_status, 0) << what << "\n" << r.child.out << r.child.err << vx::test::read_file(file);
    EXPECT_LE(std::fabs(r.json["objective"].get<double>() - optimum), 1e-6 * std::max(1.0, std::fabs(optimum)))
        << what << ": " << r.json["objective"] << " against " << optimum;
    const GlpkOutcome glpk = glpsol_outcome(dir, "lp", file);
    EXPECT_EQ(glpk.status, "optimal") << what << ": glpsol reads the file as\n" << glpk.log;
    EXPECT_LE(std::fabs(glpk.objective - optimum), 1e-6 * std::max(1.0, std::fabs(optimum)))
        << what << ": glpsol's " << glpk.objective << " against " << optimum;
}

TEST(LpExport, TheNetlibPlansWrittenInLpFormSolveToTheirOptimum) {
    if (!glpsol_here()) GTEST_SKIP() << "glpsol is not installed";
    for (const Source& s : sources()) {
        if (s.id.rfind("netlib_", 0) != 0) continue;
        TempDir dir("lpexport");
        const std::string home = (dir / "inst").string();
        const auto solved = vx::test::run_solve({s.path, "--home", home, "--json"}, dir.path(), 600);
        ASSERT_EQ(solved.child.exit_status, 0) << s.id << solved.child.out << solved.child.err;
        const std::string file = (dir / "plan.lp").string();
        export_lp(home, file);
        expect_same_optimum(dir, file, solved.json["objective"].get<double>(), s.id);
    }
}

// The workshop's master plan as a session leaves it (its names hold blanks
// and colons, which the LP form cannot: written changed, the optimum the same).
TEST(LpExport, TheWorkshopPlanWrittenInLpFormSolvesToItsOptimum) {
    if (!glpsol_here()) GTEST_SKIP() << "glpsol is not installed";
    TempDir dir("lpworkshop");
    const fs::path inst = dir / "inst";
    ASSERT_TRUE(vx::test::install(inst));
    vx::test::Child menu;
    menu.program = vx::test::bin_path("VX-MENU");
    menu.env = {{"VX_DRIVE_C", (inst / "C").string()}, {"VX_KEYS", "ALT-1 ALT-1"}};
    menu.unset = {"VX_HANDOFF"};
    menu.cwd = inst;
    const auto session = vx::test::run_child(menu);
    ASSERT_EQ(session.exit_status, 0) << session.err;
    ASSERT_EQ(vx::test::read_file(inst / "C" / "VXDATA" / "P0001.SCN").rfind("1,3,3360,", 0), 0u);
    const std::string file = (dir / "workshop.lp").string();
    export_lp(inst.string(), file);
    const std::string text = vx::test::read_file(file);
    EXPECT_NE(text.find(" is written "), std::string::npos) << text;  // the names it had to change
    expect_same_optimum(dir, file, 3360, "the workshop");
}

// Every file of the installation with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[e.path().string()] = e.is_regular_file() ? vx::test::read_file(e.path()) : "<folder>";
    return files;
}

TEST(LpReading, AFileThatCannotBeReadIsRefusedAtItsLineAndNothingIsWritten) {
    struct Case {
        const char* meaning;
        const char* name;
        std::string text;
        int status;
        int line;
        std::string reason;
    };
    std::string too_many = "min\n obj:";
    for (int k = 1; k <= 801; ++k) too_many += "\n + x" + std::to_string(k);
    too_many += "\nst\n c: x1 >= 1\nend\n";
    const Case cases[] = {
        {"a term without its variable", "a.lp", "min\n obj: x +\nst\n c: x >= 1\nend\n", 2, 3, "missing variable name"},
        {"no sense first in a file named .lp", "b.lp", "foo\n", 2, 1, "'minimize' or 'maximize' keyword missing"},
        {"a column twice in a row", "c.lp", "min\n obj: x\nst\n c: x + x >= 1\nend\n", 2, 4,
         "multiple use of variable 'x' not allowed"},
        {"a row between two limits", "d.lp", "max\n obj: x\nst\n r: -3 <= x <= 8\nend\n", 2, 4, "missing variable name"},
        {"a control byte", "e.lp", "min\n obj: x\x01\nend\n", 2, 2, "invalid control character 0x01"},
        {"an empty file", "f.lp", "", 2, 1, "the file is empty"},
        {"a row named twice", "g.lp", "min\n obj: x\nst\n c: x >= 1\n c: x <= 4\nend\n", 2, 5,
         "constraint 'c' multiply defined"},
        {"no constraints", "h.lp", "min\n obj: x\nbounds\n x <= 1\nend\n", 2, 3, "constraints section missing"},
        {"a word where the sense belongs", "i.lp", "min\n obj: x\nst\n c: x >= 1\nfoo\nend\n", 2, 6,
         "missing constraint sense"},
        {"a name for a right-hand side", "j.lp", "min\n obj: x\nst\n c: x >= y\nend\n", 2, 4, "missing right-hand side"},
        {"a number beyond a double", "k.lp", "min\n obj: 1e999 x\nst\n c: x >= 1\nend\n", 2, 2,
         "numeric constant '1e999' out of range"},
        {"damaged gzip data", "l.lp.gz", std::string("\x1f\x8b\x08\x00garbage", 12), 2, 1, "damaged gzip data"},
        {"none of the forms", "m.txt", "hello\n", 2, 1, "not a model the system reads: an MPS model begins with NAME"},
        {"more names than the system holds", "n.lp", too_many, 30, 802,
         "the model is too large for the system: more than 800 rows and columns; the system holds 800 names"},
    };
    TempDir dir("lpreading");
    const fs::path inst = dir / "inst";
    ASSERT_TRUE(vx::test::install(inst));
    const auto before = snapshot(inst);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meaning);
        const std::string file = vx::test::write_model(dir, c.name, c.text);
        const std::string expected = file + ":" + std::to_string(c.line) + ": " + c.reason;
        vx::test::Child import;
        import.program = vx::test::bin_path("vx");
        import.args = {"import", file, "--home", inst.string()};
        const auto r = vx::test::run_child(import);
        EXPECT_EQ(r.exit_status, c.status) << r.out << r.err;
        EXPECT_EQ(r.err.rfind("vx import: " + expected, 0), 0u) << r.err;
        EXPECT_EQ(snapshot(inst), before) << "vx import wrote into the installation";
        const auto solved = vx::test::run_solve({file}, dir.path());
        EXPECT_EQ(solved.child.exit_status, c.status);
        EXPECT_NE(solved.child.err.find("vx solve: " + expected), std::string::npos) << solved.child.err;
    }
}

}  // namespace

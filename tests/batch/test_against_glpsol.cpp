// Random models with everything the import translates (free columns, MI and
// negative upper bounds, negative lower bounds, fixed columns, ranges on every
// row kind, an objective constant, both senses) solved by vx solve with both
// methods and by glpsol: the same outcome and objective. Skipped where glpsol
// (glpk-utils) is not installed.
//
// GLPK's reader differs in two conventions, so its copy of a model says them
// explicitly: it adds the objective row's right-hand side to the objective
// (the import subtracts it, as the Netlib optima assume), it keeps the lower
// bound 0 under a negative UP (the import takes it away, the usual default),
// and it reads no OBJSENSE (glpsol gets --max instead).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "tests/batch/batch_support.h"

namespace {

constexpr int MODEL_COUNT = 80;

struct RandomModel {
    std::string ours;   // as vx solve reads it
    std::string glpk;   // the same model in GLPK's conventions
    bool maximize = false;
};

RandomModel random_model(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    RandomModel r;
    const int m = pick(2, 6), n = pick(2, 6);
    r.maximize = chance(0.5);
    std::ostringstream rows, cols, rhs, ranges, bounds, glpk_bounds;
    const char kinds[] = {'L', 'G', 'E'};
    for (int i = 0; i < m; ++i) rows << " " << kinds[pick(0, 2)] << " r" << i << "\n";
    for (int j = 0; j < n; ++j) {
        cols << " x" << j << " obj " << pick(-5, 5) << "\n";
        for (int i = 0; i < m; ++i) {
            if (!chance(0.6)) continue;
            int a = pick(-4, 4);
            cols << " x" << j << " r" << i << " " << (a == 0 ? 1 : a) << "\n";
        }
    }
    for (int i = 0; i < m; ++i) rhs << " rhs r" << i << " " << pick(-10, 10) << "\n";
    int constant = chance(0.3) ? pick(-5, 5) : 0;
    for (int i = 0; i < m; ++i)
        if (chance(0.3)) ranges << " rng r" << i << " " << pick(-6, 6) << "\n";
    for (int j = 0; j < n; ++j) {
        const std::string c = " b x" + std::to_string(j);
        const double t = std::uniform_real_distribution<double>(0, 1)(rng);
        std::ostringstream b;
        if (t < 0.15) b << " FR" << c << "\n";
        else if (t < 0.3) b << " MI" << c << "\n UP" << c << " " << pick(-5, 5) << "\n";
        else if (t < 0.45) b << " LO" << c << " " << pick(-8, 2) << "\n UP" << c << " " << pick(3, 9) << "\n";
        else if (t < 0.55) b << " FX" << c << " " << pick(-3, 3) << "\n";
        else if (t < 0.65) {
            const int u = pick(-4, -1);
            b << " UP" << c << " " << u << "\n";
            glpk_bounds << " MI" << c << "\n";  // the lower bound the import takes away
        } else if (t < 0.75) b << " LO" << c << " " << pick(-5, -1) << "\n";
        else b << " UP" << c << " " << pick(1, 20) << "\n";
        bounds << b.str();
        glpk_bounds << b.str();
    }
    auto text = [&](bool ours) {
        std::string s = "NAME random\n";
        if (ours && r.maximize) s += "OBJSENSE\n    MAX\n";
        s += "ROWS\n N obj\n" + rows.str() + "COLUMNS\n" + cols.str() + "RHS\n" + rhs.str();
        if (constant != 0) s += " rhs obj " + std::to_string(ours ? constant : -constant) + "\n";
        if (!ranges.str().empty()) s += "RANGES\n" + ranges.str();
        s += "BOUNDS\n" + (ours ? bounds.str() : glpk_bounds.str()) + "ENDATA\n";
        return s;
    };
    r.ours = text(true);
    r.glpk = text(false);
    return r;
}

struct GlpkOutcome {
    std::string status;  // OPTIMAL, INFEASIBLE, UNBOUNDED, ... as glpsol writes it
    double objective = 0;
};

GlpkOutcome glpsol(const vx::test::TempDir& dir, const RandomModel& model) {
    const std::string in = vx::test::write_model(dir, "glpk.mps", model.glpk);
    const std::string out = (dir / "glpk.out").string();
    vx::test::Child c;
    c.program = "/usr/bin/glpsol";
    c.args = {"--freemps", in, "-o", out};
    if (model.maximize) c.args.push_back("--max");
    (void)vx::test::run_child(c);
    const std::string text = vx::test::read_file(out);
    GlpkOutcome g;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Status:", 0) == 0) g.status = line.substr(line.find_first_not_of(' ', 7));
        if (line.rfind("Objective:", 0) == 0) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) g.objective = std::stod(line.substr(eq + 1));
        }
    }
    return g;
}

TEST(AgainstGlpsol, RandomModelsOutsideTheSystemsClassGiveGlpksOptimum) {
    if (!vx::test::exists("/usr/bin/glpsol")) GTEST_SKIP() << "glpsol (glpk-utils) is not installed";
    std::mt19937 rng(13);
    int optimal = 0;
    for (int k = 0; k < MODEL_COUNT; ++k) {
        vx::test::TempDir dir("glpk");
        const RandomModel model = random_model(rng);
        const GlpkOutcome g = glpsol(dir, model);
        ASSERT_FALSE(g.status.empty()) << model.glpk;
        const std::string file = vx::test::write_model(dir, "m.mps", model.ours);
        for (const bool dual : {false, true}) {
            std::vector<std::string> args = {file, "--json"};
            if (dual) args.push_back("--dual");
            const auto r = vx::test::run_solve(args, dir.path());
            SCOPED_TRACE("model " + std::to_string(k) + (dual ? " (dual)\n" : " (primal)\n") + model.ours +
                         r.child.out + r.child.err);
            ASSERT_TRUE(r.json.is_object());
            if (g.status == "OPTIMAL") {
                EXPECT_EQ(r.json["status"], "optimal");
                EXPECT_NEAR(r.json.value("objective", 0.0), g.objective, 1e-4 * std::max(1.0, std::fabs(g.objective)));
            } else {
                EXPECT_NE(r.json["status"], "optimal") << "glpsol: " << g.status;
            }
        }
        optimal += g.status == "OPTIMAL";
    }
    EXPECT_GT(optimal, MODEL_COUNT / 8);  // the draw holds models with an optimum (most have none)
}

}  // namespace

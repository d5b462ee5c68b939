// The method against GLPK: random models of the system's class (nonnegative
// bounded columns, some fixed or with a positive lower bound; LE, GE, EQ and
// range rows) solved by both methods and by glpsol, the outcomes and the
// objective values compared. Skipped where glpsol is not installed.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "optimizer/optimizer.h"
#include "tests/optimizer/optimizer_fixture.h"

namespace vx::test {
namespace {

struct Draw {
    const char* meaning;
    unsigned seed;
    int count;
    int max_columns, max_rows;
    int feasible_percent;
};

class AgainstGlpk : public OptimizerFixture, public ::testing::WithParamInterface<Draw> {};

TEST_P(AgainstGlpk, RandomModelsOfTheSystemsClassAgreeWithGlpsolForBothMethods) {
    if (!glpsol_present()) GTEST_SKIP() << "glpsol (glpk-utils) is not installed";
    const Draw draw = GetParam();
    std::mt19937 rng(draw.seed);
    int optimal = 0, infeasible = 0;
    const int MODEL_COUNT = draw.count;
    for (int k = 0; k < MODEL_COUNT; ++k) {
        const LpModel model = random_model(rng, draw.max_columns, draw.max_rows, draw.feasible_percent);
        const GlpkResult glpk = glpsol_solve(model, dir_);
        ASSERT_FALSE(glpk.status.empty()) << "glpsol gave no status for model " << k << "\n" << free_mps(model);
        for (const bool dual : {false, true}) {
            const OptimizerResult r = dual ? solve_dual(model) : solve_primal(model);
            const std::string where = "model " + std::to_string(k) + (dual ? " (dual)" : " (primal)") + "\n" +
                                      free_mps(model);
            ASSERT_FALSE(r.aborted) << where << r.abort_message;
            if (glpk.status == "OPTIMAL") {
                EXPECT_EQ(r.outcome, OUTCOME_OPTIMAL) << where;
                EXPECT_NEAR(r.objective_value, glpk.objective, 1e-5 * std::max(1.0, std::fabs(glpk.objective)))
                    << where;
            } else {
                EXPECT_EQ(glpk.status, "INFEASIBLE") << where;
                EXPECT_EQ(r.outcome, OUTCOME_INFEASIBLE) << where;
                EXPECT_GE(r.infeasible_row_count, 1) << where;
            }
        }
        (glpk.status == "OPTIMAL" ? optimal : infeasible) += 1;
    }
    // the draw covers both kinds of outcome
    EXPECT_GT(optimal, MODEL_COUNT / 4);
    EXPECT_GT(infeasible, MODEL_COUNT / 10);
}

INSTANTIATE_TEST_SUITE_P(Draws, AgainstGlpk,
                         ::testing::Values(Draw{"small", 20261223, 300, 9, 7, 30}, Draw{"larger", 77, 200, 40, 30, 70}),
                         [](const ::testing::TestParamInfo<Draw>& i) { return std::string(i.param.meaning); });

}  // namespace
}  // namespace vx::test

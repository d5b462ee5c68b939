// The Netlib models of data/netlib reach their published optima by both
// methods, or end in the clear "MATRIX overflowed" abort where the tableau
// fills in beyond the store's 32767 entries; never in a wrong answer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "matrix/matrix.h"
#include "models/mps_reader.h"
#include "optimizer/optimizer.h"
#include "tests/optimizer/optimizer_fixture.h"
#include "tests/support/files.h"

namespace vx::test {
namespace {

struct Published {
    // Also the file name under data/netlib, without its .mps ending.
    const char* model;
    double optimum;
};

class NetlibOptima : public OptimizerFixture {};

TEST_F(NetlibOptima, PublishedOptimaOrTheOverflowAbort) {
    const Published models[] = {
        {"afiro", -4.6475314286E+02},   {"sc50a", -6.4575077059E+01}, {"sc50b", -7.0000000000E+01},
        {"kb2", -1.7499001299E+03},     {"adlittle", 2.2549496316E+05}, {"blend", -3.0812149846E+01},
        {"share2b", -4.1573224074E+02}, {"sc105", -5.2202061212E+01}, {"recipe", -2.6661600000E+02},
        {"boeing2", -3.1501872802E+02},
    };
    int reached = 0;
    for (const Published& p : models) {
        const std::string bytes = read_file(std::filesystem::path(VX_SOURCE_DIR) / "data/netlib" / (std::string(p.model) + ".mps"));
        ASSERT_FALSE(bytes.empty()) << p.model;
        MpsModel mps;
        MpsError error;
        ASSERT_TRUE(mps_read_bytes(bytes, p.model, mps, error)) << error.text();
        LpModel model;
        // The objective's constant term stays outside the LpModel, so the solver never sees it. It
        // is added back before the comparison with the published value.
        double constant = 0;
        ASSERT_TRUE(lp_model_from_mps(mps, model, constant)) << p.model;
        for (const bool dual : {false, true}) {
            const OptimizerResult r = dual ? solve_dual(model) : solve_primal(model);
            const std::string where = std::string(p.model) + (dual ? " (dual)" : " (primal)");
            if (r.aborted) {
                // Overflow is the one abort accepted here, but it skips the increment of reached,
                // so the count after the loop still reports it.
                EXPECT_EQ(r.abort_message, std::string(MATRIX_OVERFLOW_MESSAGE)) << where;
                continue;
            }
            ++reached;
            EXPECT_EQ(r.outcome, OUTCOME_OPTIMAL) << where;
            // The tolerance is relative: for sc50b, with an optimum of -70, it is 0.0014. Nine of
            // the ten optima are negative, so without fabs their tolerance would be negative and
            // no result could pass.
            EXPECT_NEAR(r.objective_value + constant, p.optimum, 2e-5 * std::fabs(p.optimum)) << where;
        }
    }
    // Ten models by two methods make 20, so a model added to or taken from the table changes this
    // number by 2.
    EXPECT_EQ(reached, 20) << "every model fits the store by both methods";
}

}  // namespace
}  // namespace vx::test

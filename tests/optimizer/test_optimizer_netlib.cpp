// The Netlib models of data/netlib reach their published optima by both
// methods, or end in the clear "MATRIX overflowed" abort where the tableau
// fills in beyond the store's 32767 entries; never in a wrong answer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "optimizer/optimizer.h"
#include "suite/mps_reader.h"
#include "matrix/matrix.h"
#include "tests/optimizer/optimizer_fixture.h"
#include "tests/support/files.h"

namespace vx::test {
namespace {

struct Published {
    const char* model;
    double optimum;
};

// The model as the system's rows and columns; columns with a negative lower
// bound are shifted to 0 (the shift goes into the right-hand sides and the
// objective's constant). False when it cannot be put in those terms.
bool system_model(const MpsModel& mps, LpModel& out, double& constant) {
    constant = mps.objective_constant;
    std::vector<int> row_of(mps.rows.size(), 0);
    const int obj = out.add_row("OBJ", mps.sense == MpsSense::maximize ? 1 : 2);
    std::vector<double> shift(mps.rows.size(), 0);
    for (size_t r = 0; r < mps.rows.size(); ++r) {
        if (static_cast<int>(r) == mps.objective) continue;
        const MpsRow& row = mps.rows[r];
        if (row.kind == MpsRowKind::free) continue;
        int16_t type = row.kind == MpsRowKind::less ? 3 : row.kind == MpsRowKind::greater ? 5 : 4;
        if (row.ranged && std::isfinite(row.lower()) && std::isfinite(row.upper()) && row.lower() != row.upper())
            type = 6;
        row_of[r] = out.add_row(row.name, type, 0);
    }
    for (size_t j = 0; j < mps.columns.size(); ++j) {
        const MpsColumn& c = mps.columns[j];
        if (!std::isfinite(c.lower)) return false;
        const double l = c.lower < 0 ? c.lower : 0;
        const float lo = static_cast<float>(c.lower - l);
        const float up = std::isfinite(c.upper) ? static_cast<float>(c.upper - l) : PLUS_INFINITY;
        const int col = out.add_column(c.name, lo, up);
        if (c.cost != 0) out.set(obj, col, c.cost);
        constant += c.cost * l;
        for (const MpsEntry& e : c.entries) {
            if (row_of[static_cast<size_t>(e.row)] == 0) continue;
            out.set(row_of[static_cast<size_t>(e.row)], col, e.value);
            shift[static_cast<size_t>(e.row)] += e.value * l;
        }
    }
    for (size_t r = 0; r < mps.rows.size(); ++r) {
        if (row_of[r] == 0) continue;
        LpRow& row = out.rows[static_cast<size_t>(row_of[r] - 1)];
        const MpsRow& m = mps.rows[r];
        if (row.type == 6) {
            row.lower = static_cast<float>(m.lower() - shift[r]);
            row.upper = static_cast<float>(m.upper() - shift[r]);
        } else {
            row.lower = row.upper = static_cast<float>(m.rhs - shift[r]);
        }
    }
    return true;
}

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
        double constant = 0;
        ASSERT_TRUE(system_model(mps, model, constant)) << p.model;
        for (const bool dual : {false, true}) {
            const OptimizerResult r = dual ? solve_dual(model) : solve_primal(model);
            const std::string where = std::string(p.model) + (dual ? " (dual)" : " (primal)");
            if (r.aborted) {
                EXPECT_EQ(r.abort_message, std::string(MATRIX_OVERFLOW_MESSAGE)) << where;
                continue;
            }
            ++reached;
            EXPECT_EQ(r.outcome, OUTCOME_OPTIMAL) << where;
            EXPECT_NEAR(r.objective_value + constant, p.optimum, 2e-5 * std::fabs(p.optimum)) << where;
        }
    }
    EXPECT_EQ(reached, 20) << "every model fits the store by both methods";
}

}  // namespace
}  // namespace vx::test

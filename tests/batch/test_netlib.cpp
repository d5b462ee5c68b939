// Every Netlib model of data/netlib solved by vx solve with the primal and
// with the dual method, each from the slack start and from the suite's own
// artificial start: the objective within a relative 1E-06 of the published
// optimum, or the clear "MATRIX overflowed" abort with exit status
// 30 where the tableau outgrows the matrix store.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/batch/batch_support.h"

namespace {

struct NetlibCase {
    const char* model;
    double optimum;  // published (README of data/netlib)
};

constexpr double RELATIVE = 1e-6;

const NetlibCase NETLIB[] = {
    {"afiro", -4.6475314286E+02},
    {"sc50a", -6.4575077059E+01},
    {"sc50b", -7.0000000000E+01},
    {"kb2", -1.7499001299E+03},
    {"adlittle", 2.2549496316E+05},
    {"blend", -3.0812149846E+01},
    {"share2b", -4.1573224074E+02},
    {"sc105", -5.2202061212E+01},
    {"recipe", -2.6661600000E+02},
    {"boeing2", -3.1501872802E+02},
};

constexpr const char* STARTS[] = {"slack", "artificial"};

class Netlib : public ::testing::TestWithParam<std::tuple<int, bool, int>> {};

TEST_P(Netlib, SolvedToThePublishedOptimumOrTheMatrixOverflowAbort) {
    const NetlibCase& c = NETLIB[std::get<0>(GetParam())];
    const bool dual = std::get<1>(GetParam());
    const char* start = STARTS[std::get<2>(GetParam())];
    vx::test::TempDir dir("netlib");
    const std::string model = std::string(VX_SOURCE_DIR) + "/data/netlib/" + c.model + ".mps";
    std::vector<std::string> args = {model, "--json", "--start", start};
    if (dual) args.push_back("--dual");
    const auto r = vx::test::run_solve(args, dir.path(), 600);
    SCOPED_TRACE(std::string(c.model) + (dual ? " (dual, " : " (primal, ") + start + " start)\n" + r.child.err);
    ASSERT_FALSE(r.child.timed_out);
    ASSERT_TRUE(r.json.is_object()) << r.child.out;
    if (r.child.exit_status == 30) {
        EXPECT_NE(r.json.value("message", "").find("MATRIX overflowed"), std::string::npos) << r.json.dump();
        return;
    }
    ASSERT_EQ(r.child.exit_status, 0) << r.json.dump();
    EXPECT_EQ(r.json["status"], "optimal");
    const double objective = r.json["objective"].get<double>();
    EXPECT_LE(std::fabs(objective - c.optimum), RELATIVE * std::fabs(c.optimum))
        << "objective " << objective << " against " << c.optimum;
    EXPECT_GT(r.json["iterations"].get<int>(), 0);
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<int, bool, int>>& info) {
    return std::string(NETLIB[std::get<0>(info.param)].model) + (std::get<1>(info.param) ? "_dual_" : "_primal_") +
           STARTS[std::get<2>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Models, Netlib,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(NETLIB))), ::testing::Bool(),
                                            ::testing::Range(0, static_cast<int>(std::size(STARTS)))),
                         case_name);

}  // namespace

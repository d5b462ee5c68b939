// The session's ranging key and plan databases in LP form, end to end: the
// real programs of the build in a temporary installation, headless, with
// scripted keys.
//
// Alt-R optimizes the chosen scenario again with VX_RANGES=on for that chain
// alone: VX-OPT writes VX.RNG and VX-PS4 lists the ranges after the raw
// solution list in VX.SC3. A plan database Pnnnn.DBS in LP form runs as the
// same model in MPS form runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"
#include "tests/support/two_products.h"

namespace fs = std::filesystem;

namespace {

using vx::test::read_file;
using vx::test::write_file;

class SessionPlans : public ::testing::Test {
protected:
    fs::path dir() const { return tmp_.path() / "inst"; }
    fs::path home() const { return dir() / "C"; }
    fs::path data() const { return home() / "VXDATA"; }
    // A fresh installation whose plan 1 is `plan`.
    void install_plan(const std::string& plan, const std::vector<std::string>& options = {}) {
        fs::remove_all(dir());
        ASSERT_TRUE(vx::test::install(dir(), options));
        write_file(data() / "P0001.DBS", plan);
    }
    // The dispatcher started as the command processor starts it: headless,
    // the keys scripted, VX_RANGES as `ranges` says (nullptr: not set).
    vx::test::ChildResult run(const std::string& keys, const char* ranges = nullptr) const {
        vx::test::Child child;
        child.program = vx::test::bin_path("VX-MENU");
        child.env = {{"VX_DRIVE_C", home().string()}, {"VX_KEYS", keys}};
        child.unset = {"VX_HANDOFF", "VX_RANGES_KEPT"};
        if (ranges != nullptr) child.env.emplace_back("VX_RANGES", ranges);
        else child.unset.push_back("VX_RANGES");
        child.cwd = dir();
        child.time_limit = 60;
        return vx::test::run_child(child);
    }
    // Screen 1's text with the session's message joined again where it was
    // wrapped over the rows.
    std::string screen1_message_text() const {
        std::string text = read_file(home() / "VX.SC1");
        const std::string wrap = "\x08\r\n   \x08";
        for (size_t at = text.find(wrap); at != std::string::npos; at = text.find(wrap, at)) text.replace(at, wrap.size(), " ");
        return text;
    }
    vx::test::TempDir tmp_;
};

// ---------------------------------------------------------------------------
// The ranging key.
//
// The two products (max 3A + 2B; machine A + B <= 40, labour 2A + B <= 60,
// B <= 30): optimum A = B = 20, profit 100. Their ranges, worked by hand:
// A's cost in [2, 4], B's in [1.5, 3], machine hours in [30, 45], labour
// hours in [50, 80]; B leaves the basis at every end of a limit's range.

using vx::test::TWO_PRODUCTS;

using vx::test::TWO_PRODUCTS_LISTING;

const std::string LISTING_START = "\x08   ...R A N G E S";
const std::string RAW_HEADING = "R A W   S O L U T I O N";

struct RangingCase {
    const char* meaning;
    const char* keys;
    const char* ranges;  // VX_RANGES of the session's start; nullptr: not set
    bool installation_ranges;  // vx install --ranges
    bool listed;  // the last run's VX.SC3 lists the ranges, and VX.RNG is there
    bool key_message;  // the last run's outcome names its ranges
};

TEST_F(SessionPlans, AltRListsTheRangesOfThatRunAndOfNoOther) {
    // The listing of a run without ranging, the one the others are held to.
    install_plan(TWO_PRODUCTS);
    ASSERT_EQ(run("ALT-1 ALT-1").exit_status, 0);
    const std::string plain = read_file(home() / "VX.SC3");
    ASSERT_NE(plain.find(RAW_HEADING), std::string::npos) << plain;
    ASSERT_EQ(plain.find("R A N G E S"), std::string::npos) << plain;
    ASSERT_EQ(read_file(data() / "P0001.SCN").rfind("1,3,100,", 0), 0u) << read_file(data() / "P0001.SCN");

    const RangingCase cases[] = {
        {"Alt-R after a run", "ALT-1 ALT-1 ALT-R", nullptr, false, true, true},
        {"Alt-R as the first run", "ALT-1 ALT-R", nullptr, false, true, true},
        {"a run after Alt-R has none", "ALT-1 ALT-R ALT-1", nullptr, false, false, false},
        {"Alt-R over the planner's VX_RANGES=off", "ALT-1 ALT-R", "off", false, true, true},
        {"the planner's VX_RANGES=off back after Alt-R", "ALT-1 ALT-R ALT-1", "off", false, false, false},
        {"the planner's VX_RANGES=on back after Alt-R", "ALT-1 ALT-R ALT-1", "on", false, true, false},
        {"an installation's ranges on lists them without the key", "ALT-1 ALT-1", nullptr, true, true, false},
        // Scenario 5 has no data file: refused, its ranging goes with it.
        {"a refused Alt-R leaves no ranging behind", "ALT-1 \"5\" ALT-R ALT-1", nullptr, false, false, false},
    };
    for (const RangingCase& c : cases) {
        install_plan(TWO_PRODUCTS, c.installation_ranges ? std::vector<std::string>{"--ranges"}
                                                         : std::vector<std::string>{});
        const auto r = run(c.keys, c.ranges);
        ASSERT_EQ(r.exit_status, 0) << c.meaning << r.err;
        const std::string report = read_file(home() / "VX.SC3");
        const std::string text = screen1_message_text();
        EXPECT_NE(text.find("scenario 1: OPTIMAL, objective value 100"), std::string::npos) << c.meaning << text;
        EXPECT_EQ(fs::exists(home() / "VX.RNG"), c.listed) << c.meaning;
        const size_t at = report.find(LISTING_START);
        if (!c.listed) {
            // Nothing differs from a run that never asked.
            EXPECT_EQ(report, plain) << c.meaning;
        } else {
            ASSERT_NE(at, std::string::npos) << c.meaning << report;
            EXPECT_LT(report.find(RAW_HEADING), at) << c.meaning << ": the ranges follow the raw solution list";
            EXPECT_EQ(report.substr(at), TWO_PRODUCTS_LISTING) << c.meaning;
            // Before them, the report as a run without ranging leaves it; an
            // empty line and the ranges take the place of its end line.
            ASSERT_EQ(plain.substr(plain.size() - 3), "\x1A\r\n");
            EXPECT_EQ(report.substr(0, at), plain.substr(0, plain.size() - 3) + "\r\n") << c.meaning;
        }
        EXPECT_EQ(text.find("objective value 100, with its ranges (F3)\x08") !=
                      std::string::npos,
                  c.key_message)
            << c.meaning << text;
    }
}

TEST_F(SessionPlans, ScreenOneNamesTheRangingKey) {
    install_plan(TWO_PRODUCTS);
    ASSERT_EQ(run("ALT-1 \"3\"").exit_status, 0);
    EXPECT_NE(read_file(home() / "VX.SC1").find("   Alt-R            optimize scenario 3 again, with sensitivity "
                                                 "ranges (F3)\r\n"),
              std::string::npos)
        << read_file(home() / "VX.SC1");
}

// ---------------------------------------------------------------------------
// A plan database in LP form.
//
// min 2x + 3y + z; need: x + y >= 10, mix: x - y + z = 2, cap: x + z <= 8,
// y >= 1, z <= 5. With z = 2 - x + y from mix the cost is x + 4y + 2; on
// need's edge x = 10 - y it is 12 + 3y, and z >= 0 asks y >= 4: the optimum
// is x = 6, y = 4, z = 0, cost 24 (cap holds 6 of its 8).

const char* const SMALL_LP =
    "\\ a small plan in LP form\n"
    "minimize\n"
    " cost: 2 x + 3 y + z\n"
    "subject to\n"
    " need: x + y >= 10\n"
    " mix: x - y + z = 2\n"
    " cap: x + z <= 8\n"
    "bounds\n"
    " y >= 1\n"
    " z <= 5\n"
    "end\n";

const char* const SMALL_MPS =
    "NAME          SMALL\n"
    "OBJSENSE\n"
    "    MIN\n"
    "ROWS\n"
    " N  cost\n"
    " G  need\n"
    " E  mix\n"
    " L  cap\n"
    "COLUMNS\n"
    "    x  cost 2  need 1\n"
    "    x  mix 1   cap 1\n"
    "    y  cost 3  need 1\n"
    "    y  mix -1\n"
    "    z  cost 1  mix 1\n"
    "    z  cap 1\n"
    "RHS\n"
    "    RHS need 10  mix 2\n"
    "    RHS cap 8\n"
    "BOUNDS\n"
    " LO BND y 1\n"
    " UP BND z 5\n"
    "ENDATA\n";

TEST_F(SessionPlans, AnLpPlanDatabaseSolvesToTheOptimumOfTheSameModelInMpsForm) {
    std::string report[2], results[2];
    for (const bool lp : {true, false}) {
        install_plan(lp ? SMALL_LP : SMALL_MPS);
        const auto r = run("ALT-1 ALT-1");
        ASSERT_EQ(r.exit_status, 0) << r.err;
        results[lp] = read_file(data() / "P0001.SCN");
        report[lp] = read_file(home() / "VX.SC3");
        const std::string text = screen1_message_text();
        EXPECT_NE(text.find("scenario 1: OPTIMAL, objective value 24\x08"), std::string::npos) << text;
    }
    EXPECT_EQ(results[1].rfind("1,3,24,", 0), 0u) << results[1];
    EXPECT_EQ(results[1], results[0]);
    // The solution list by the model's names, the values worked by hand.
    for (const char* line : {" BS #1    x                 VL= 6           RC= 0 ",
                             " BS #2    y                 VL= 4           RC= 0 ",
                             "    #3    z                 VL= 0           RC= 1.5 ",
                             "    cap                     SL= 2           D$= 0 "})
        EXPECT_NE(report[1].find(line), std::string::npos) << line << "\n" << report[1];
    EXPECT_EQ(report[1], report[0]) << "the LP plan's VX.SC3 differs from the MPS plan's";
}

}  // namespace

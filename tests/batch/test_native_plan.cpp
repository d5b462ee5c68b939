// Plans of the system's own solved by vx solve end to end, as the session
// solves them: the sample plans against the session run headless on the
// same data, a scenario over its master plan, the master plan made anew when
// its data changed after it was made, and a bad record refused at its line
// with nothing copied into the installation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/batch/batch_support.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace fs = std::filesystem;

namespace {

using vx::test::json_named;
using vx::test::read_file;
using vx::test::run_solve;
using vx::test::TempDir;
using vx::test::write_file;

const fs::path SAMPLES = fs::path(VX_SOURCE_DIR) / "data" / "plans";

// The objective of scenario s in an outcomes file ("s,3,objective,iterations"
// lines of optimal outcomes); NAN when it holds none for s.
double optimal_objective(const std::string& results, int s) {
    const std::string head = std::to_string(s) + ",3,";
    for (size_t at = 0; at < results.size();) {
        size_t end = results.find("\r\n", at);
        if (end == std::string::npos) end = results.size();
        const std::string line = results.substr(at, end - at);
        if (line.rfind(head, 0) == 0) return std::strtod(line.c_str() + head.size(), nullptr);
        at = end + 2;
    }
    return NAN;
}

bool has_outcome(const std::string& results, int s) {
    const std::string head = std::to_string(s) + ",";
    return results.rfind(head, 0) == 0 || results.find("\r\n" + head) != std::string::npos;
}

class NativePlanBatch : public ::testing::Test {
protected:
    // The session of a fresh installation run headless with `keys`; the
    // outcomes file of plan `plan` it leaves.
    std::string session_outcomes(int plan, const std::string& keys) {
        const fs::path dir = tmp_ / ("session" + std::to_string(++sessions_));
        EXPECT_TRUE(vx::test::install(dir));
        vx::test::Child menu;
        menu.program = vx::test::bin_path("VX-MENU");
        menu.env = {{"VX_DRIVE_C", (dir / "C").string()}, {"VX_KEYS", keys}};
        menu.unset = {"VX_HANDOFF"};
        menu.cwd = dir;
        const vx::test::ChildResult r = vx::test::run_child(menu);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        char name[16];
        std::snprintf(name, sizeof name, "P%04d.SCN", plan);
        return read_file(dir / "C" / "VXDATA" / name);
    }
    // The workshop's plan and scenarios copied to a folder of their own.
    fs::path workshop_source() {
        const fs::path src = tmp_ / "src";
        fs::create_directories(src);
        for (const char* f : {"P0001.DBS", "P0001-02.DTA", "P0001-03.DTA"})
            fs::copy_file(SAMPLES / f, src / f, fs::copy_options::overwrite_existing);
        return src;
    }
    vx::test::SolveRun solve(const std::vector<std::string>& args) {
        std::vector<std::string> all = args;
        all.push_back("--json");
        return run_solve(all, tmp_.path());
    }
    TempDir tmp_;
    int sessions_ = 0;
};

// A solution's objective, checked against the session's single.
void expect_objective(const nlohmann::json& j, double expected, const std::string& meaning) {
    ASSERT_TRUE(j.is_object()) << meaning;
    ASSERT_TRUE(j["objective"].is_number()) << meaning << "\n" << j.dump(2);
    EXPECT_NEAR(j["objective"].get<double>(), expected, 1e-6 * std::max(1.0, std::fabs(expected))) << meaning;
}

// Every sample plan, in batch and in the session: the workshop (a plan of the
// system's own, given as its file) with its two scenarios, and the MPS plans
// of the installation (--plan N). Each gets the session's objective.
TEST_F(NativePlanBatch, TheSamplePlansSolveToTheObjectivesTheSessionGives) {
    const std::string workshop = session_outcomes(1, "ALT-1 ALT-1 ALT-2 ALT-3");
    const fs::path src = workshop_source();
    const fs::path home = tmp_ / "home";
    ASSERT_TRUE(vx::test::install(home));
    const struct {
        const char* meaning;
        int plan;
        int scenario;
        bool own_plan;  // --plan N of the installation, else the workshop's file
    } cases[] = {
        {"the workshop's master plan", 1, 1, false},
        {"the workshop's scenario 2: boards at 4", 1, 2, false},
        {"the workshop's scenario 3: at most 200 boards", 1, 3, false},
        {"the bakery (MPS) of the installation", 2, 1, true},
        {"the transfer plan (MPS) of the installation", 3, 1, true},
        {"the refinery (MPS) of the installation", 4, 1, true},
    };
    for (const auto& c : cases) {
        const std::string session =
            c.plan == 1 ? workshop : session_outcomes(c.plan, "ALT-" + std::to_string(c.plan) + " ALT-1");
        const double expected = optimal_objective(session, c.scenario);
        ASSERT_FALSE(std::isnan(expected)) << c.meaning << ": the session's outcome\n" << session;
        std::vector<std::string> args;
        if (c.own_plan) args = {"--home", home.string(), "--plan", std::to_string(c.plan)};
        else args = {(src / "P0001.DBS").string(), "--scenario", std::to_string(c.scenario)};
        const auto r = solve(args);
        EXPECT_EQ(r.child.exit_status, 0) << c.meaning << "\n" << r.child.out << r.child.err;
        EXPECT_EQ(r.json.value("status", ""), "optimal") << c.meaning;
        EXPECT_EQ(r.json.value("plan", 0), c.plan) << c.meaning;
        EXPECT_EQ(r.json.value("scenario", 0), c.scenario) << c.meaning;
        expect_objective(r.json, expected, c.meaning);
    }
    // A fresh run leaves no folder behind.
    for (const auto& entry : fs::directory_iterator(tmp_.path()))
        EXPECT_NE(entry.path().filename().string().rfind("vx-solve-", 0), 0u) << entry.path();
}

// The workshop's columns and rows by the planner's descriptions, the key
// beside each: scenario 3 buys its 200 boards, the master plan takes the
// delivery contract; a row left at its limit has no slack.
TEST_F(NativePlanBatch, ColumnsAndRowsAreNamedByTheirDescriptionsWithTheKeyBeside) {
    const fs::path src = workshop_source();
    const struct {
        int scenario;
        const char* name;
        const char* key;
        const char* list;
        const char* field;
        double value;
    } cases[] = {
        {3, "boards bought", "#1", "columns", "value", 200},
        {3, "desks made", "#4", "columns", "value", 15},
        {1, "delivery contract (taken or not)", "#8", "columns", "value", 1},
        {1, "chairs sold at the shop", "@1 #2", "columns", "value", 30},
        {1, "the shop's van: chairs carried", "r@1 #9", "rows", "slack", 0},
        {3, "the shop's van: chairs carried", "r@1 #9", "rows", "slack", 20},
    };
    for (const auto& c : cases) {
        const auto r = solve({(src / "P0001.DBS").string(), "--scenario", std::to_string(c.scenario)});
        ASSERT_EQ(r.child.exit_status, 0) << r.child.out << r.child.err;
        const nlohmann::json& item = json_named(r.json[c.list], c.name);
        ASSERT_TRUE(item.is_object()) << c.name << "\n" << r.json.dump(2);
        EXPECT_EQ(item.value("key", ""), c.key) << c.name;
        ASSERT_TRUE(item[c.field].is_number()) << c.name;
        EXPECT_NEAR(item[c.field].get<double>(), c.value, 1e-4) << c.name << " in scenario " << c.scenario;
    }
    // The readable report: the outcome line, then the description and the key on one line.
    const auto text = run_solve({(src / "P0001.DBS").string()}, tmp_.path());
    EXPECT_EQ(text.child.exit_status, 0) << text.child.err;
    EXPECT_NE(text.child.out.find("P0001.DBS: OPTIMAL  objective 3360  "), std::string::npos) << text.child.out;
    const size_t at = text.child.out.find("\n  boards bought ");
    ASSERT_NE(at, std::string::npos) << text.child.out;
    std::istringstream line(text.child.out.substr(at + 16, text.child.out.find('\n', at + 1) - at - 16));
    std::string key, value, reduced_cost, status;
    line >> key >> value >> reduced_cost >> status;
    EXPECT_EQ(key + " " + value + " " + status, "#1 250 basic") << text.child.out;
}

// A plan no plan can meet: chairs promised at least 10, at most 3 made.
TEST_F(NativePlanBatch, AnInfeasiblePlanNamesTheRowItMissesByItsDescription) {
    const std::string file = vx::test::write_model(tmp_, "promise.dbs",
                                                   "VORTALINE PLAN\nOBJECTIVE PROFIT MAX\nCOLUMN 1 chairs made\n"
                                                   "ROW NEED chairs promised\nDATA\n1,4,1,1,0,5\n1,4,1,4,0,3\n"
                                                   "1,6,1,5,\"NEED\",1,0,1\n1,6,0,5,\"NEED\",2,10,10\n");
    const auto r = solve({file});
    EXPECT_EQ(r.child.exit_status, 10) << r.child.out << r.child.err;
    EXPECT_EQ(r.json.value("status", ""), "infeasible");
    EXPECT_TRUE(r.json["objective"].is_null());
    ASSERT_EQ(r.json["violated"].size(), 1u) << r.json.dump(2);
    EXPECT_EQ(r.json["violated"][0].value("row", ""), "chairs promised");
    EXPECT_NEAR(r.json["violated"][0].value("amount", 0.0), 7, 1e-5);
}

const char* const TABLE_PRICE = "1,4,3,      1,0,90 ";
const char* const TABLE_PRICE_NEW = "1,4,3,      1,0,120";

std::string with_new_table_price(std::string plan) {
    const size_t at = plan.find(TABLE_PRICE);
    if (at != std::string::npos) plan.replace(at, std::string(TABLE_PRICE).size(), TABLE_PRICE_NEW);
    return plan;
}

enum class Edit { file_given_changed, installation_plan_edited, master_files_older, stamp_missing };

// A scenario solved in an installation that holds its master plan: a master
// plan made from the data as they stand is used as it is; one that its data
// have left behind is made anew first, the other scenarios' outcomes go, and
// the scenario gets the new data's value (that of an installation that never
// saw the old data), never the old one.
TEST_F(NativePlanBatch, AScenarioOverAMasterPlanOlderThanItsDataGetsTheNewValue) {
    const fs::path src = workshop_source();
    const std::string old_plan = read_file(src / "P0001.DBS");
    ASSERT_NE(old_plan.find(TABLE_PRICE), std::string::npos);
    // The new data's value of scenario 3, from a fresh installation.
    const fs::path fresh_src = tmp_ / "fresh";
    fs::create_directories(fresh_src);
    write_file(fresh_src / "P0001.DBS", with_new_table_price(old_plan));
    fs::copy_file(src / "P0001-03.DTA", fresh_src / "P0001-03.DTA");
    const auto fresh = solve({(fresh_src / "P0001.DBS").string(), "--scenario", "3"});
    ASSERT_EQ(fresh.child.exit_status, 0) << fresh.child.err;
    const double new_value = fresh.json["objective"].get<double>();
    ASSERT_NE(new_value, 3100) << "the edit must change scenario 3's optimum";

    const struct {
        const char* meaning;
        Edit edit;
        bool new_data;
    } cases[] = {
        {"the plan's file changed and given again", Edit::file_given_changed, true},
        {"the installation's plan database edited, solved by --plan", Edit::installation_plan_edited, true},
        {"the master plan's files older than the plan database", Edit::master_files_older, true},
        {"a master plan without its stamp", Edit::stamp_missing, false},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meaning);
        const fs::path home = tmp_ / ("home" + std::to_string(++k));
        const fs::path data = home / "C" / "VXDATA";
        const std::string plan_file = (src / "P0001.DBS").string();
        write_file(src / "P0001.DBS", old_plan);
        auto r = solve({"--home", home.string(), plan_file, "--scenario", "2"});
        ASSERT_EQ(r.child.exit_status, 0) << r.child.err;
        expect_objective(r.json, 3110, "scenario 2 over a new master plan");
        EXPECT_TRUE(r.json.value("master_plan_made_first", false)) << "no master plan was there";
        r = solve({"--home", home.string(), plan_file, "--scenario", "3"});
        ASSERT_EQ(r.child.exit_status, 0) << r.child.err;
        expect_objective(r.json, 3100, "scenario 3 over the same master plan");
        EXPECT_FALSE(r.json.value("master_plan_made_first", true)) << "the master plan was current";
        ASSERT_TRUE(has_outcome(read_file(data / "P0001.SCN"), 2));

        std::vector<std::string> again = {"--home", home.string(), plan_file, "--scenario", "3"};
        switch (c.edit) {
            case Edit::file_given_changed:
                write_file(src / "P0001.DBS", with_new_table_price(old_plan));
                break;
            case Edit::installation_plan_edited:
                write_file(data / "P0001.DBS", with_new_table_price(old_plan));
                again = {"--home", home.string(), "--plan", "1", "--scenario", "3"};
                break;
            case Edit::master_files_older: {
                // The new data made a master plan, then the old one's files came back.
                const std::string ml = read_file(data / "P0001-01.ML"), mt = read_file(data / "P0001-01.MT");
                write_file(src / "P0001.DBS", with_new_table_price(old_plan));
                ASSERT_EQ(solve({"--home", home.string(), plan_file}).child.exit_status, 0);
                ASSERT_NE(read_file(data / "P0001-01.MT"), mt) << "the new price is in the matrix";
                write_file(data / "P0001-01.ML", ml);
                write_file(data / "P0001-01.MT", mt);
                break;
            }
            case Edit::stamp_missing:
                ASSERT_TRUE(fs::remove(data / "P0001-01.MF"));
                break;
        }
        r = solve(again);
        ASSERT_EQ(r.child.exit_status, 0) << r.child.out << r.child.err;
        expect_objective(r.json, c.new_data ? new_value : 3100, "scenario 3 after the edit");
        EXPECT_TRUE(r.json.value("master_plan_made_first", false)) << "the master plan was made anew";
        const std::string results = read_file(data / "P0001.SCN");
        EXPECT_FALSE(has_outcome(results, 2)) << "scenario 2's outcome was of the old master plan\n" << results;
        EXPECT_NEAR(optimal_objective(results, 3), c.new_data ? new_value : 3100, 1e-3) << results;
        // Solved once more, the master plan made anew is current.
        r = solve(again);
        EXPECT_FALSE(r.json.value("master_plan_made_first", true));
        expect_objective(r.json, c.new_data ? new_value : 3100, "scenario 3 once more");
    }
}

// A plan or a scenario the plan check refuses: FILE:LINE: reason, exit
// status 2, and the installation as it was (its plan 1 the sample, no outcome).
TEST_F(NativePlanBatch, ABadRecordIsRefusedAtItsLineWithNothingCopied) {
    const fs::path home = tmp_ / "home";
    ASSERT_TRUE(vx::test::install(home));
    const std::string sample = read_file(home / "C" / "VXDATA" / "P0001.DBS");
    const std::string good = read_file(SAMPLES / "P0001.DBS");
    const struct {
        const char* meaning;
        const char* plan;      // the plan's text; nullptr: the workshop's
        const char* scenario;  // scenario 2's file; nullptr: none
        const char* file;      // the file named in the message
        const char* message;
    } cases[] = {
        {"a record cut short on line 6", "VORTALINE PLAN\nOBJECTIVE P MAX\nCOLUMN 1\nDATA\n1,4,1,1,0,5\n1,4,1,4,0\n",
         nullptr, "P0001.DBS", ":6: the record ends before its value B"},
        {"a row sense of 9 on line 5", "VORTALINE PLAN\nOBJECTIVE P MAX\nCOLUMN 1\nDATA\n1,6,1,9,\"P\",1,0,1\n",
         nullptr, "P0001.DBS", ":5: row sense must be 3 (<LE>)"},
        {"a plan without its objective", "VORTALINE PLAN\nCOLUMN 1\nDATA\n", nullptr, "P0001.DBS",
         ": the plan names no OBJECTIVE row"},
        {"a scenario naming a row the plan lacks, on line 2", nullptr, "; wrong\n1,6,1,3,\"WOOD\",1,0,1\n",
         "P0001-02.DTA", ":2: the record names the row \"WOOD\", which the plan does not name"},
        {"a scenario without its file", nullptr, nullptr, "P0001-02.DTA", ": cannot be read"},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.meaning);
        const fs::path src = tmp_ / ("bad" + std::to_string(++k));
        fs::create_directories(src);
        write_file(src / "P0001.DBS", c.plan != nullptr ? c.plan : good);
        if (c.scenario != nullptr) write_file(src / "P0001-02.DTA", c.scenario);
        std::vector<std::string> args = {"--home", home.string(), (src / "P0001.DBS").string()};
        if (c.plan == nullptr) args.insert(args.end(), {"--scenario", "2"});
        const auto r = run_solve(args, tmp_.path());
        EXPECT_EQ(r.child.exit_status, 2) << r.child.out << r.child.err;
        EXPECT_NE(r.child.err.find((src / c.file).string() + c.message), std::string::npos) << r.child.err;
        EXPECT_EQ(read_file(home / "C" / "VXDATA" / "P0001.DBS"), sample) << "the installation's plan was replaced";
        EXPECT_FALSE(fs::exists(home / "C" / "VXDATA" / "P0001.SCN")) << "a run took place";
        EXPECT_FALSE(fs::exists(home / "C" / "VXDATA" / "P0001-01.ML")) << "a run took place";
    }
}

}  // namespace

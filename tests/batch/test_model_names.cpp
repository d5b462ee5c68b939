// A model's names of any length and any printable character: the system's
// own records hold the row names they can (at most 32 characters, no '"'),
// VX.NAM holds every name whole, and vx solve reports them whole; a range on
// a free row is ignored with a warning on standard error.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/shown_names.h"
#include "models/plan_import.h"
#include "tests/batch/batch_support.h"

namespace {

using vx::PlanImport;

PlanImport import_of(const std::string& text) {
    vx::MpsModel m;
    vx::MpsError e;
    EXPECT_TRUE(vx::mps_read_bytes(text, "t.mps", m, e)) << e.text();
    PlanImport p;
    std::string reason;
    EXPECT_TRUE(vx::plan_import_translate(m, vx::ImportSettings{}, p, reason)) << reason;
    return p;
}

const std::string LONG_A = "capacity_of_the_north_warehouse_in_the_first_week";   // 49 characters
const std::string LONG_B = "capacity_of_the_north_warehouse_in_the_second_week";  // the same first 32
const std::string NAME_32 = "a_row_name_of_thirty_two_letters";                    // just fits

// The rows of a model with one column in each, named as given.
std::string model_with_rows(const std::vector<std::string>& rows) {
    std::string text = "NAME names\nROWS\n N obj\n";
    for (const std::string& r : rows) text += " L " + r + "\n";
    text += "COLUMNS\n x obj -1\n";
    for (const std::string& r : rows) text += " x " + r + " 1\n";
    text += "RHS\n";
    for (size_t i = 0; i < rows.size(); ++i) text += " rhs " + rows[i] + " " + std::to_string(10 + i) + "\n";
    return text + "ENDATA\n";
}

TEST(ModelNames, TheSystemsRecordsHoldEveryRowUnderANameTheyCanKeep) {
    struct Case {
        const char* meaning;
        std::string model_name;
        std::string system_name;
    } cases[] = {
        {"a name that fits is kept", NAME_32, NAME_32},
        {"a quote becomes an apostrophe", "it_is_\"quoted\"", "it_is_'quoted'"},
        {"a long name is cut, with a number", LONG_A, LONG_A.substr(0, 30) + "~1"},
        {"a second long name of the same start gets the next number", LONG_B, LONG_B.substr(0, 30) + "~2"},
        {"a generator's own name after the cut is renamed as well", "demand_" + std::string(40, 'd'), ".R1"},
    };
    std::vector<std::string> rows;
    for (const Case& c : cases) rows.push_back(c.model_name);
    const PlanImport p = import_of(model_with_rows(rows));
    ASSERT_EQ(p.rows.size(), std::size(cases));
    std::set<std::string> seen;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].meaning);
        EXPECT_EQ(p.model.rows[static_cast<size_t>(p.rows[i].model_row)].name, cases[i].model_name);
        EXPECT_EQ(p.rows[i].name, cases[i].system_name);
        EXPECT_LE(p.rows[i].name.size(), vx::MPS_NAME_WIDTH);
        EXPECT_TRUE(seen.insert(p.rows[i].name).second) << "two rows under one name";
    }
    // The records the generator reads carry the system's names only.
    EXPECT_NO_THROW((void)vx::plan_import_data_text(p));
}

TEST(ModelNames, VxNamHoldsQuotesAndPercentsEscapedAndGivesTheNamesBackWhole) {
    struct Case {
        const char* name;
        const char* item;  // as the file holds it
    } cases[] = {
        {"plain", "plain"},
        {"x\"1\"", "x%221%22"},
        {"100%", "100%25"},
        {"%22", "%2522"},  // the escape's own text stays itself
        {"'single'", "'single'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vx::shown_name_item(c.name), c.item) << c.name;
        EXPECT_EQ(vx::shown_name_from_item(c.item), c.name) << c.item;
    }
    const std::string long_column = "a_column_name_of_more_than_thirty_two_characters";
    const PlanImport p = import_of("NAME n\nROWS\n N obj\n L " + LONG_A + "\n G 100%_\"sure\"\nCOLUMNS\n"
                                   " x\"1\" obj 1 " + LONG_A + " 1\n x\"1\" 100%_\"sure\" 1\n " + long_column + " obj 2 " +
                                   LONG_A + " 1\nRHS\n rhs " + LONG_A + " 4 100%_\"sure\" 1\nENDATA\n");
    const std::string text = vx::plan_import_names_text(p);
    EXPECT_NE(text.find("\"#1\",\"x%221%22\"\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"100%25_'sure'\",\"100%25_%22sure%22\"\r\n"), std::string::npos) << text;
    vx::ShownNames names;
    ASSERT_TRUE(vx::shown_names_from_text(text, names)) << text;
    EXPECT_EQ(names.column("#1"), "x\"1\"");
    EXPECT_EQ(names.column("#2"), long_column);
    EXPECT_EQ(names.row(LONG_A.substr(0, 30) + "~1"), LONG_A);
    EXPECT_EQ(names.row("100%_'sure'"), "100%_\"sure\"");
}

// vx solve reports the model's names whole, in the text report and in the
// JSON, however the system's records held them; the warning about a range
// on the objective row goes to standard error.
TEST(ModelNames, VxSolveReportsLongAndQuotedNamesWhole) {
    vx::test::TempDir dir("names");
    const std::string long_column = "a_column_name_of_more_than_thirty_two_characters";
    const std::string model = vx::test::write_model(
        dir, "names.mps",
        "NAME names\nROWS\n N cost\n L " + LONG_A + "\n L " + LONG_B + "\n G 100%_\"sure\"\nCOLUMNS\n"
        " x\"1\" cost 1 " + LONG_A + " 1\n x\"1\" 100%_\"sure\" 1\n " + long_column + " cost 2 " + LONG_B + " 1\n " +
        long_column + " 100%_\"sure\" 1\nRHS\n rhs " + LONG_A + " 4 100%_\"sure\" 6\n rhs " + LONG_B + " 5\n"
        "RANGES\n rng cost 3\nENDATA\n");
    // The optimum: x"1" = 4 (its row at its limit 4), the long column 2, cost 4 + 2 x 2 = 8.
    const auto text = vx::test::run_solve({model}, dir.path());
    ASSERT_EQ(text.child.exit_status, 0) << text.child.out << text.child.err;
    for (const std::string& name : {std::string("x\"1\""), long_column, LONG_A, LONG_B, std::string("100%_\"sure\"")})
        EXPECT_NE(text.child.out.find("  " + name + " "), std::string::npos) << name << "\n" << text.child.out;
    EXPECT_NE(text.child.err.find(model + ":16: warning: a range on the free row cost means nothing: it is ignored"),
              std::string::npos)
        << text.child.err;
    const auto json = vx::test::run_solve({model, "--json"}, dir.path());
    ASSERT_TRUE(json.json.is_object()) << json.child.out;
    EXPECT_EQ(json.json["status"], "optimal");
    EXPECT_DOUBLE_EQ(json.json.value("objective", 0.0), 8.0);
    EXPECT_DOUBLE_EQ(vx::test::json_named(json.json["columns"], "x\"1\"").value("value", -1.0), 4.0);
    EXPECT_DOUBLE_EQ(vx::test::json_named(json.json["columns"], long_column).value("value", -1.0), 2.0);
    EXPECT_DOUBLE_EQ(vx::test::json_named(json.json["rows"], LONG_A).value("activity", -1.0), 4.0);
    EXPECT_DOUBLE_EQ(vx::test::json_named(json.json["rows"], LONG_B).value("activity", -1.0), 2.0);
    EXPECT_DOUBLE_EQ(vx::test::json_named(json.json["rows"], "100%_\"sure\"").value("activity", -1.0), 6.0);
}

}  // namespace

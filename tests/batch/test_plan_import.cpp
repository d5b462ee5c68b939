// The import: the translation of models outside the system's class, the run
// record's names and counts, the VX.DTA records byte for byte, and the
// mapping of solution records back into the model's terms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "suite/plan_import.h"

namespace {

using vx::ColumnPart;
using vx::PlanImport;

// A text the reader refuses fails the calling test with the reader's own message, yet the model is
// still returned as far as it was filled. EXPECT is used because gtest's ASSERT macros return
// without a value and so cannot stand in a function that returns one.
vx::MpsModel model_of(const std::string& text) {
    vx::MpsModel m;
    vx::MpsError e;
    EXPECT_TRUE(vx::mps_read_bytes(text, "t.mps", m, e)) << e.text();
    return m;
}

// A refused translation is a failure here, with the importer's reason in the output. Tests that
// expect a refusal therefore call plan_import_translate themselves and look at its result and
// reason.
PlanImport import_of(const std::string& text, vx::ImportSettings settings = {}) {
    PlanImport p;
    std::string reason;
    EXPECT_TRUE(vx::plan_import_translate(model_of(text), settings, p, reason)) << reason;
    return p;
}

// Y lies between -1 and 1, so it is replaced by y = Y + 1 with 0 <= y <= 2. The row X + Y <= 4
// then reads X + y <= 5, and the cost -2Y becomes -2y + 2. The row name demand#3 brings in the
// renaming as well.
const char* const SMALL_MODEL =
    "NAME t\n"
    "ROWS\n N COST\n L LIM1\n G demand#3\n"
    "COLUMNS\n X COST 1 LIM1 1\n X demand#3 1\n Y COST -2 LIM1 1\n"
    "RHS\n LIM1 4\n demand#3 1\n"
    "BOUNDS\n LO B Y -1\n UP B Y 1\n"
    "ENDATA\n";

// A row writes one record for each coefficient and closes with a record of column 0 that carries
// its right-hand side. The shifted Y has a record for its upper bound 2; lower bounds of zero and
// the open upper bound of X have none. Y does not occur in demand#3, so that row has a single
// coefficient record.
TEST(PlanImport, RecordsOfASmallModelByteForByte) {
    const PlanImport p = import_of(SMALL_MODEL);
    const std::string expected =
        "1,4,1,1,0,1\r\n"
        "1,4,2,1,0,-2\r\n"
        "1,4,2,4,0,2\r\n"
        "1,6,1,3,\"LIM1\",1,0,1\r\n"
        "1,6,2,3,\"LIM1\",1,0,1\r\n"
        "1,6,0,3,\"LIM1\",2,0,5\r\n"
        "1,6,1,5,\".demand#3\",1,0,1\r\n"
        "1,6,0,5,\".demand#3\",2,0,1\r\n"
        "\x1A\r\n";
    EXPECT_EQ(vx::plan_import_data_text(p), expected);
    EXPECT_EQ(p.objective_constant, 2.0);  // -2 x the shift -1
}

// Columns take the name table upwards from 1 and rows take it downwards from 800, the objective
// first, so both share the same 800 places. The row count includes the objective: 3 for two
// constraints.
TEST(PlanImport, RunRecordNamesAndCounts) {
    const PlanImport p = import_of(SMALL_MODEL);
    vx::RunState s;
    s.objective_mode = 3;  // minimize, dual method
    // An entry left from an earlier plan has to be blanked, or it would pass for the name of a
    // column or row that this plan does not have.
    s.name_table[5] = "stale";
    vx::plan_import_to_run(p, s);
    EXPECT_EQ(s.row_count, 3);
    EXPECT_EQ(s.col_count, 2);
    EXPECT_EQ(s.name_top, 801);
    EXPECT_EQ(s.name_capacity, 800);
    EXPECT_EQ(s.name_table[0], "..none..");
    EXPECT_EQ(s.name_table[1], "#1");
    EXPECT_EQ(s.name_table[2], "#2");
    EXPECT_EQ(s.name_table[5], "");
    EXPECT_EQ(s.name_table[800], " min: COST  ");
    EXPECT_EQ(s.name_table[799], "LIM1");
    EXPECT_EQ(s.name_table[798], ".demand#3");
    EXPECT_EQ(s.objective_label, " min: COST  ");
    EXPECT_EQ(s.objective_mode, 3);
    EXPECT_EQ(s.col_capacity, 3);
}

// The label keeps the name given in the settings, PROFIT, and not the model's row name obj;
// OBJSENSE only turns its min into max.
TEST(PlanImport, ObjsenseSetsTheLabelAndTheModeKeepsItsMethod) {
    vx::ImportSettings settings;
    settings.objective_label = " min: PROFIT";
    settings.objective_mode = 3;
    const PlanImport p = import_of("NAME m\nOBJSENSE MAX\nROWS\n N obj\n L c\nCOLUMNS\n x obj 1 c 1\nRHS\n c 1\nENDATA\n",
                                   settings);
    EXPECT_TRUE(p.maximize);
    EXPECT_EQ(p.objective_name, " max: PROFIT");
    vx::RunState s;
    s.objective_mode = 3;
    vx::plan_import_to_run(p, s);
    EXPECT_EQ(s.objective_mode, 2);  // maximize, still the dual method
    EXPECT_EQ(s.objective_label, " max: PROFIT");
    // Without OBJSENSE the installation's mode decides.
    settings.objective_mode = 0;
    EXPECT_TRUE(import_of("NAME m\nROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n", settings).maximize);
}

// Each case describes the substitution x = offset + sign * y. The lower and upper values are the
// bounds of y, not of x: with -3 <= x <= 4 and x = -3 + y, the bounds of y are 0 and 7.
struct ColumnCase {
    const char* name;
    const char* bounds;  // BOUNDS lines for column x
    ColumnPart part;
    double offset, sign, lower, upper;
    size_t parts;  // system columns for x
};

// A finite negative lower bound is shifted to zero. Without a lower bound, x is mirrored at its
// upper bound, or split in two when it has no upper bound either. A negative UP on its own counts
// as having no lower bound, which is why it ends up mirrored.
TEST(PlanImport, ColumnsOutsideTheSystemsClassAreTranslated) {
    const double inf = vx::MPS_INFINITY;
    const ColumnCase cases[] = {
        {"plain", "", ColumnPart::plain, 0, 1, 0, inf, 1},
        {"positive lower bound stays", " LO B x 2\n UP B x 5\n", ColumnPart::plain, 0, 1, 2, 5, 1},
        {"negative lower bound: shift", " LO B x -3\n UP B x 4\n", ColumnPart::shifted, -3, 1, 0, 7, 1},
        {"negative lower bound alone", " LO B x -3\n", ColumnPart::shifted, -3, 1, 0, inf, 1},
        {"MI bound with an upper bound: mirror", " MI B x\n UP B x 6\n", ColumnPart::mirrored, 6, -1, 0, inf, 1},
        {"negative UP alone: mirror", " UP B x -2\n", ColumnPart::mirrored, -2, -1, 0, inf, 1},
        {"FX positive", " FX B x 3\n", ColumnPart::plain, 0, 1, 3, 3, 1},
        {"FX negative: shift to zero", " FX B x -3\n", ColumnPart::shifted, -3, 1, 0, 0, 1},
        {"free column: split", " FR B x\n", ColumnPart::positive, 0, 1, 0, inf, 2},
        {"MI alone: split", " MI B x\n", ColumnPart::positive, 0, 1, 0, inf, 2},
    };
    for (const ColumnCase& c : cases) {
        const PlanImport p = import_of(std::string("NAME m\nROWS\n N obj\n L c\nCOLUMNS\n x obj 2 c 1\nRHS\n c 10\nBOUNDS\n") +
                                       c.bounds + "ENDATA\n");
        ASSERT_EQ(p.columns.size(), c.parts) << c.name;
        const vx::PlanColumn& y = p.columns[0];
        EXPECT_EQ(y.part, c.part) << c.name;
        EXPECT_EQ(y.offset, c.offset) << c.name;
        EXPECT_EQ(y.sign, c.sign) << c.name;
        EXPECT_EQ(y.lower, c.lower) << c.name;
        EXPECT_EQ(y.upper, c.upper) << c.name;
        // Putting offset + sign * y into the cost 2x gives a constant 2 * offset and a cost 2 *
        // sign. Mirrored at 6, x = 6 - y costs -2 per unit of y plus the constant 12, and the row
        // x <= 10 becomes -y <= 4.
        EXPECT_EQ(y.cost, 2 * c.sign) << c.name;
        EXPECT_EQ(p.objective_constant, 2 * c.offset) << c.name;
        // The row's right-hand side moves by the substitution.
        ASSERT_EQ(p.rows.size(), 1u) << c.name;
        EXPECT_EQ(p.rows[0].upper, 10 - c.offset) << c.name;
        if (c.parts == 2) {
            // The halves stand side by side, positive first, and x is their difference. The second
            // half therefore enters the row with the coefficient -1.
            EXPECT_EQ(p.columns[1].part, ColumnPart::negative) << c.name;
            EXPECT_EQ(p.rows[0].entries.size(), 2u) << c.name;
            EXPECT_EQ(p.rows[0].entries[1].value, -1) << c.name;
        }
    }
}

// For L and G rows the sign of the range does not matter: lim runs from 10 - 4 to 10 and g from 2
// to 2 + 3. For an E row the sign gives the side: 5 with range 2 is 5 to 7, with -2 it is 3 to 5.
// A range of 0 leaves no width, so e0 stays an equation.
TEST(PlanImport, RangesBecomeRangeRowsOrEquations) {
    const PlanImport p = import_of(
        "NAME r\nROWS\n N obj\n L lim\n G g\n E ep\n E en\n E e0\n"
        "COLUMNS\n x obj 1 lim 1\n x g 1 ep 1\n x en 1 e0 1\n y lim 1 g 1\n y ep 1 en 1\n y e0 1\n"
        "RHS\n lim 10 g 2\n ep 5 en 5\n e0 5\n"
        "RANGES\n lim -4 g -3\n ep 2 en -2\n e0 0\n"
        "ENDATA\n");
    struct Case {
        const char* row;
        int16_t sense;
        double lower, upper;
    } cases[] = {{"lim", vx::SENSE_RANGE, 6, 10}, {"g", vx::SENSE_RANGE, 2, 5}, {"ep", vx::SENSE_RANGE, 5, 7},
                 {"en", vx::SENSE_RANGE, 3, 5}, {"e0", vx::SENSE_EQ, 5, 5}};
    ASSERT_EQ(p.rows.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p.rows[i].name, cases[i].row);
        EXPECT_EQ(p.rows[i].sense, cases[i].sense) << cases[i].row;
        EXPECT_EQ(p.rows[i].lower, cases[i].lower) << cases[i].row;
        EXPECT_EQ(p.rows[i].upper, cases[i].upper) << cases[i].row;
    }
    const std::string text = vx::plan_import_data_text(p);
    // The closing record of a range row carries both limits, 6 and 10. That of an equation carries
    // 0 in the first place and its right-hand side in the second, although the plan row itself has
    // 5 as lower and upper limit.
    EXPECT_NE(text.find("1,6,0,6,\"lim\",2,6,10\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1,6,0,4,\"e0\",2,0,5\r\n"), std::string::npos) << text;
}

// Dividing by a negative coefficient turns the relation round: -2x >= 0 means x <= 0 and pulls the
// upper bound from 8 down to 0. The flags tell only what the row tightened, so x = 0 sets just the
// upper bound, the lower one being zero already.
TEST(PlanImport, ZeroRightHandSideSingletonRowBecomesABound) {
    struct Case {
        const char* name;
        const char* row_type;
        double coefficient;
        double lower, upper;
        bool sets_lower, sets_upper;
    } cases[] = {
        {"x <= 0 fixes x at zero", "L", 1, 0, 0, false, true},
        {"-2x <= 0 is no bound beyond x >= 0", "L", -2, 0, 8, false, false},
        {"-2x >= 0 fixes x at zero", "G", -2, 0, 0, false, true},
        {"x = 0", "E", 1, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("NAME s\nROWS\n N obj\n ") + c.row_type +
                                 " single\n L other\nCOLUMNS\n x obj 1 single " + std::to_string(c.coefficient) +
                                 "\n x other 1\n y other 1\nRHS\n other 5\nBOUNDS\n UP B x 8\nENDATA\n";
        const PlanImport p = import_of(text);
        ASSERT_EQ(p.rows.size(), 1u) << c.name;
        EXPECT_EQ(p.rows[0].name, "other") << c.name;
        // The row is recorded here even when it tightened nothing, as -2x <= 0 shows with both
        // flags false.
        ASSERT_EQ(p.bound_rows.size(), 1u) << c.name;
        EXPECT_EQ(p.bound_rows[0].sets_lower, c.sets_lower) << c.name;
        EXPECT_EQ(p.bound_rows[0].sets_upper, c.sets_upper) << c.name;
        EXPECT_EQ(p.columns[0].lower, c.lower) << c.name;
        EXPECT_EQ(p.columns[0].upper, c.upper) << c.name;
        // Model row 0 is the objective, so index 1 is the row single; -1 marks a model row that
        // has no row of its own in the plan.
        EXPECT_EQ(p.model_row_to_plan[1], -1) << c.name;
    }
    // A one-entry row with a right-hand side stays a row.
    const PlanImport keep = import_of("NAME s\nROWS\n N obj\n L single\nCOLUMNS\n x obj 1 single 1\nRHS\n single 3\nENDATA\n");
    EXPECT_EQ(keep.rows.size(), 1u);
    EXPECT_TRUE(keep.bound_rows.empty());
}

TEST(PlanImport, RowNamesTheGeneratorReadsItsOwnWayAreRenamed) {
    struct Case {
        const char* name;
        const char* renamed;
    } cases[] = {
        {"demand#3", ".demand#3"}, {"apply$#9", ".apply$#9"}, {"supply#9", ".supply#9"}, {"demandX", ".demandX"},
        {"d", ".d"},               {"and#a", ".and#a"},       {"R09", "R09"},            {"supplier", "supplier"},
        {"mand#apX", ".mand#apX"},
    };
    for (const Case& c : cases) {
        // Both rows have a right-hand side of 1. With zero they would be one-entry rows that turn
        // into bounds, and no row name would be left to compare.
        const PlanImport p = import_of(std::string("NAME n\nROWS\n N obj\n L ") + c.name + "\n L .d\nCOLUMNS\n x obj 1 " +
                                       c.name + " 1\n x .d 1\nRHS\n " + c.name + " 1\n .d 1\nENDATA\n");
        ASSERT_EQ(p.rows.size(), 2u);
        // ".d" is taken by the model itself: "d" becomes "..d".
        const std::string want = std::string(c.renamed) == ".d" ? "..d" : c.renamed;
        EXPECT_EQ(p.rows[0].name, want) << c.name;
        EXPECT_EQ(p.rows[1].name, ".d") << c.name;
    }
}

TEST(PlanImport, ModelsBeyondTheSystemsLimitsAreRefusedWithTheCounts) {
    // 400 free columns need 800 system columns: with the objective 801 names.
    std::string text = "NAME big\nROWS\n N obj\nCOLUMNS\n";
    std::string bounds = "BOUNDS\n";
    for (int j = 1; j <= 400; ++j) {
        text += " x" + std::to_string(j) + " obj 1\n";
        bounds += " FR B x" + std::to_string(j) + "\n";
    }
    PlanImport p;
    std::string reason;
    EXPECT_FALSE(vx::plan_import_translate(model_of(text + bounds + "ENDATA\n"), {}, p, reason));
    EXPECT_NE(reason.find("801 names"), std::string::npos) << reason;
    EXPECT_NE(reason.find("1 rows with the objective and 800 columns"), std::string::npos) << reason;
    // A refusal leaves no columns behind, so a half-translated plan cannot be mistaken for a
    // usable one.
    EXPECT_TRUE(p.columns.empty());
    // The matrix capacity: 2 rows and 600 columns need 1800 cells.
    std::string wide = "NAME wide\nROWS\n N obj\n L c\nCOLUMNS\n";
    for (int j = 1; j <= 600; ++j) wide += " x" + std::to_string(j) + " obj 1 c 1\n";
    // The wide model has only 602 names, so it passes the name limit and the cell limit is what
    // refuses it. A service_capacity of 1 stands for 1000 cells.
    vx::ImportSettings small;
    small.service_capacity = 1;
    EXPECT_FALSE(vx::plan_import_translate(model_of(wide + "RHS\n c 1\nENDATA\n"), small, p, reason));
    EXPECT_NE(reason.find("1800 cells"), std::string::npos) << reason;
    EXPECT_NE(reason.find("holds 1000"), std::string::npos) << reason;
}

TEST(PlanImport, InconsistentBoundsAreRefused) {
    PlanImport p;
    std::string reason;
    // The explicit LO 0 is essential: a negative UP alone would take the lower bound away, and the
    // model would be accepted as a mirrored column.
    EXPECT_FALSE(vx::plan_import_translate(
        model_of("NAME m\nROWS\n N obj\nCOLUMNS\n x obj 1\nBOUNDS\n LO B x 0\n UP B x -1\nENDATA\n"), {}, p, reason));
    EXPECT_NE(reason.find("lower bound above its upper bound"), std::string::npos) << reason;
    // x >= 1 with the one-entry row x <= 0 leaves x no value.
    EXPECT_FALSE(vx::plan_import_translate(
        model_of("NAME m\nROWS\n N obj\n L s\nCOLUMNS\n x obj 1 s 1\nBOUNDS\n LO B x 1\nENDATA\n"), {}, p, reason));
    EXPECT_NE(reason.find("infeasible"), std::string::npos) << reason;
}

// The first end line closes the generator's part, whose 3,2,2 would otherwise look like more data.
// After it, a leading 1 marks a column and a leading 2 a row. Numbers start at 1, so two columns
// need a vector of three, and row 1, the objective, has no record.
TEST(PlanImport, SolutionRecordsAreReadPastTheGeneratorsRecords) {
    const std::string dta =
        "3,2,2\r\n3,1,5,5\r\n4,2,0,2\r\n0,1,0,1\r\n\x1A\r\n"
        "1,1,2.5,0\r\n1,2,0,-1.5\r\n2,2,0,.5\r\n2,3,1,0\r\n\x1A\r\n";
    vx::SolutionRecords r;
    std::string reason;
    ASSERT_TRUE(vx::read_solution_records(dta, r, reason)) << reason;
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_TRUE(r.columns[1].given);
    EXPECT_EQ(r.columns[1].value, 2.5f);
    EXPECT_EQ(r.columns[2].reduced_cost, -1.5f);
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_FALSE(r.rows[1].given);
    EXPECT_EQ(r.rows[2].dual, .5f);
    EXPECT_EQ(r.rows[3].slack, 1.0f);
    // Without solution records, or with a damaged file, nothing is taken.
    EXPECT_FALSE(vx::read_solution_records("3,2,2\r\n3,1,5,5\r\n\x1A\r\n", r, reason));
    EXPECT_NE(reason.find("no solution"), std::string::npos) << reason;
    // The leading record gives two columns, so a solution record for column 9 is refused rather
    // than stored past the end.
    EXPECT_FALSE(vx::read_solution_records("3,2,2\r\n1,9,1,1\r\n", r, reason));
    EXPECT_NE(reason.find("beyond the model"), std::string::npos) << reason;
    EXPECT_FALSE(vx::read_solution_records("", r, reason));
}

}  // namespace

namespace {

// A listing asks for the shown name of every system name: the first pair of
// a name counts, a name without one is shown as it is, and pairs added after
// a look-up are found too.
TEST(ShownNamesLookUp, TheFirstPairOfANameCountsAndPairsAddedLaterAreFound) {
    vx::ShownNames names;
    names.columns = {{"X01", "steel"}, {"X02", "coal"}, {"X01", "later"}};
    names.rows = {{"R01", "capacity"}};
    EXPECT_EQ(names.column("X01"), "steel");
    EXPECT_EQ(names.column("X02"), "coal");
    EXPECT_EQ(names.column("X03"), "X03");
    EXPECT_TRUE(names.knows_column("X02"));
    EXPECT_FALSE(names.knows_column("R01"));
    EXPECT_EQ(names.row("R01"), "capacity");
    EXPECT_EQ(names.row("X01"), "X01");
    // X03 was looked up before and shown as itself; a remembered miss would now hide the new pair.
    // Clearing the list below checks the opposite case, a remembered hit that no longer holds.
    names.columns.emplace_back("X03", "ore");
    EXPECT_EQ(names.column("X03"), "ore");
    EXPECT_TRUE(names.knows_column("X03"));
    names.columns.clear();
    EXPECT_EQ(names.column("X01"), "X01");
}

}  // namespace

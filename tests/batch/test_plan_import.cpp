// The import: the translation of models outside the system's class, the run
// record's names and counts, the VX.DTA records byte for byte, and the
// mapping of solution records back into the model's terms.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "models/plan_import.h"

namespace {

using vx::ColumnPart;
using vx::PlanImport;

// Reads the MPS text in memory; "t.mps" is just the name given to the reader. The check is an
// EXPECT because gtest's ASSERT macros need a function that returns void, so on a parse error the
// test goes on with whatever the model then holds and fails with the reader's text.
vx::MpsModel model_of(const std::string& text) {
    vx::MpsModel m;
    vx::MpsError e;
    EXPECT_TRUE(vx::mps_read_bytes(text, "t.mps", m, e)) << e.text();
    return m;
}

// Parses and translates in one step, for models that the import must accept. A refusal fails the
// test and prints the reason, yet a plan still comes back, so callers that index its rows or
// columns check the sizes first. Cases that expect a refusal call plan_import_translate
// themselves.
PlanImport import_of(const std::string& text, vx::ImportSettings settings = {}) {
    PlanImport p;
    std::string reason;
    EXPECT_TRUE(vx::plan_import_translate(model_of(text), settings, p, reason)) << reason;
    return p;
}

// The model touches three translations at once. Y lies in [-1, 1] and has to be shifted to start
// at zero, X needs nothing, and the row name demand#3 is one that the import renames.
const char* const SMALL_MODEL =
    "NAME t\n"
    "ROWS\n N COST\n L LIM1\n G demand#3\n"
    "COLUMNS\n X COST 1 LIM1 1\n X demand#3 1\n Y COST -2 LIM1 1\n"
    "RHS\n LIM1 4\n demand#3 1\n"
    "BOUNDS\n LO B Y -1\n UP B Y 1\n"
    "ENDATA\n";

// Y becomes y = Y + 1 in [0, 2]. Its upper bound record therefore holds 2, and LIM1, X + Y <= 4,
// becomes X + y <= 5. Row demand#3 has no Y in it, so its right-hand side stays 1.
TEST(PlanImport, RecordsOfASmallModelByteForByte) {
    const PlanImport p = import_of(SMALL_MODEL);
    // As the values show, records 1,4 describe a column (fourth field 1 for the cost, 4 for the
    // upper bound) and records 1,6 a row (fourth field 3 for <= and 5 for >=). A row record with
    // column 0 carries the right-hand side. Zero lower bounds and infinite upper bounds get no
    // record, and a line with the byte 1A closes the text.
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

// Names fill one table from both ends. Columns go up from slot 1 as #1, #2, while rows go down
// from slot 800: the objective first, then LIM1 in 799 and .demand#3 in 798. The row count of 3
// includes the objective.
TEST(PlanImport, RunRecordNamesAndCounts) {
    const PlanImport p = import_of(SMALL_MODEL);
    vx::RunState s;
    s.objective_mode = 3;  // minimize, dual method
    // A name left from an earlier plan, in a slot that this model does not use. It has to be gone
    // afterwards, or the table would show a column that the plan does not have.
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

// OBJSENSE MAX overrides the minimizing mode of the settings. Only the sense changes: mode 3
// becomes 2 and the label's min becomes max, while the dual method and the label's own word PROFIT
// stay, although the model calls its objective obj.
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

struct ColumnCase {
    const char* name;
    const char* bounds;  // BOUNDS lines for column x
    ColumnPart part;
    // The substitution is x = offset + sign * y, and lower and upper are the bounds of the system
    // column y, not of x. For x <= 6 without a lower bound, offset 6 and sign -1 give x = 6 - y
    // with y >= 0.
    double offset, sign, lower, upper;
    size_t parts;  // system columns for x
};

// Each case uses cost 2 and the row x <= 10, so the substitution can be followed through. With x
// in [-3, 4], y = x + 3 runs over [0, 7], the constant is -6 and the row becomes y <= 13. An upper
// bound of -2 without a stated lower bound takes the lower bound as minus infinity, which is why
// that case is mirrored and not refused.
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
        // For a split column this is the positive part, which has the same offset 0 and sign 1 as
        // a plain column, so the checks below hold for it as well.
        const vx::PlanColumn& y = p.columns[0];
        EXPECT_EQ(y.part, c.part) << c.name;
        EXPECT_EQ(y.offset, c.offset) << c.name;
        EXPECT_EQ(y.sign, c.sign) << c.name;
        EXPECT_EQ(y.lower, c.lower) << c.name;
        EXPECT_EQ(y.upper, c.upper) << c.name;
        // A mirrored column turns its cost around: 2x with x = 6 - y costs 12 - 2y, which is cost
        // -2 here and the constant 12 in the check on the objective.
        EXPECT_EQ(y.cost, 2 * c.sign) << c.name;
        EXPECT_EQ(p.objective_constant, 2 * c.offset) << c.name;
        // The row's right-hand side moves by the substitution.
        ASSERT_EQ(p.rows.size(), 1u) << c.name;
        EXPECT_EQ(p.rows[0].upper, 10 - c.offset) << c.name;
        // A free x is written as the difference of two columns that are both >= 0. The second part
        // therefore enters the row with the coefficient -1, where the first has 1.
        if (c.parts == 2) {
            EXPECT_EQ(p.columns[1].part, ColumnPart::negative) << c.name;
            EXPECT_EQ(p.rows[0].entries.size(), 2u) << c.name;
            EXPECT_EQ(p.rows[0].entries[1].value, -1) << c.name;
        }
    }
}

// The sign of a range counts only on an equation. On L and G rows its size is used: lim 10 with -4
// gives [6, 10] and g 2 with -3 gives [2, 5]. On E rows a positive range extends upwards, ep to
// [5, 7], and a negative one downwards, en to [3, 5]. A range of 0 leaves e0 an equation.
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
    } cases[] = {{"lim", vx::ROW_RANGE, 6, 10}, {"g", vx::ROW_RANGE, 2, 5}, {"ep", vx::ROW_RANGE, 5, 7},
                 {"en", vx::ROW_RANGE, 3, 5}, {"e0", vx::ROW_EQ, 5, 5}};
    // The loop pairs plan rows with the cases by index, so it relies on the plan keeping the rows
    // in the order of the ROWS section, without the objective.
    ASSERT_EQ(p.rows.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p.rows[i].name, cases[i].row);
        EXPECT_EQ(p.rows[i].sense, cases[i].sense) << cases[i].row;
        EXPECT_EQ(p.rows[i].lower, cases[i].lower) << cases[i].row;
        EXPECT_EQ(p.rows[i].upper, cases[i].upper) << cases[i].row;
    }
    const std::string text = vx::plan_import_data_text(p);
    // A range row puts both limits into its right-hand side record, 6 and then 10. The equation in
    // the next check has 0 in the first of these places and its value 5 in the second.
    EXPECT_NE(text.find("1,6,0,6,\"lim\",2,6,10\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1,6,0,4,\"e0\",2,0,5\r\n"), std::string::npos) << text;
}

// A row with one entry and right-hand side 0 only restricts the sign of x, so it leaves the rows
// and tightens a bound of x in [0, 8]. Dividing by a negative coefficient turns the relation: -2x
// >= 0 means x <= 0 and fixes x at zero, while -2x <= 0 means x >= 0 and adds nothing.
TEST(PlanImport, ZeroRightHandSideSingletonRowBecomesABound) {
    struct Case {
        const char* name;
        const char* row_type;
        double coefficient;
        double lower, upper;
        // Whether the row really tightened that bound. For x = 0 only the upper one counts, since
        // the lower bound is already 0.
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
        // The absorbed row is recorded even when it changes no bound, as with -2x <= 0, so every
        // case expects one entry here.
        ASSERT_EQ(p.bound_rows.size(), 1u) << c.name;
        EXPECT_EQ(p.bound_rows[0].sets_lower, c.sets_lower) << c.name;
        EXPECT_EQ(p.bound_rows[0].sets_upper, c.sets_upper) << c.name;
        EXPECT_EQ(p.columns[0].lower, c.lower) << c.name;
        EXPECT_EQ(p.columns[0].upper, c.upper) << c.name;
        // Index 1 is the row single, because the model's rows count the objective as 0. The -1
        // says that no plan row stands for it.
        EXPECT_EQ(p.model_row_to_plan[1], -1) << c.name;
    }
    // A one-entry row with a right-hand side stays a row.
    const PlanImport keep = import_of("NAME s\nROWS\n N obj\n L single\nCOLUMNS\n x obj 1 single 1\nRHS\n single 3\nENDATA\n");
    EXPECT_EQ(keep.rows.size(), 1u);
    EXPECT_TRUE(keep.bound_rows.empty());
}

// A name that needs changing gets a dot in front, and another one as long as the result is already
// a name of the model. R09 and supplier show that names which need no change pass through
// untouched, even one that starts much like supply.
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
        // Every model has a second row called .d. It collides only with the case d, and being the
        // model's own name it must keep it, as the last check of the loop confirms.
        const PlanImport p = import_of(std::string("NAME n\nROWS\n N obj\n L ") + c.name + "\n L .d\nCOLUMNS\n x obj 1 " +
                                       c.name + " 1\n x .d 1\nRHS\n " + c.name + " 1\n .d 1\nENDATA\n");
        ASSERT_EQ(p.rows.size(), 2u);
        // ".d" is taken by the model itself: "d" becomes "..d".
        const std::string want = std::string(c.renamed) == ".d" ? "..d" : c.renamed;
        EXPECT_EQ(p.rows[0].name, want) << c.name;
        EXPECT_EQ(p.rows[1].name, ".d") << c.name;
    }
}

// The first model exceeds the 800 names only because each free column is split in two: 400 columns
// become 800, and the objective's name makes 801. A count taken from the model's own columns would
// have let it through.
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
    // A refusal must not hand back a half-built plan that a caller could go on to write.
    EXPECT_TRUE(p.columns.empty());
    // The matrix capacity: 2 rows and 600 columns need 1800 cells.
    std::string wide = "NAME wide\nROWS\n N obj\n L c\nCOLUMNS\n";
    for (int j = 1; j <= 600; ++j) wide += " x" + std::to_string(j) + " obj 1 c 1\n";
    vx::ImportSettings small;
    // With a capacity of 1 the matrix holds 1000 cells, as the reason says. The cells needed are
    // the columns times one more than the rows, the objective counted as a row: 600 x (2 + 1) =
    // 1800.
    small.service_capacity = 1;
    EXPECT_FALSE(vx::plan_import_translate(model_of(wide + "RHS\n c 1\nENDATA\n"), small, p, reason));
    EXPECT_NE(reason.find("1800 cells"), std::string::npos) << reason;
    EXPECT_NE(reason.find("holds 1000"), std::string::npos) << reason;
}

// Here the lower bound 0 is stated, so the upper bound -1 contradicts it. The same kind of upper
// bound without a stated lower one is accepted and mirrored, as the column cases show.
TEST(PlanImport, InconsistentBoundsAreRefused) {
    PlanImport p;
    std::string reason;
    EXPECT_FALSE(vx::plan_import_translate(
        model_of("NAME m\nROWS\n N obj\nCOLUMNS\n x obj 1\nBOUNDS\n LO B x 0\n UP B x -1\nENDATA\n"), {}, p, reason));
    EXPECT_NE(reason.find("lower bound above its upper bound"), std::string::npos) << reason;
    // x >= 1 with the one-entry row x <= 0 leaves x no value.
    EXPECT_FALSE(vx::plan_import_translate(
        model_of("NAME m\nROWS\n N obj\n L s\nCOLUMNS\n x obj 1 s 1\nBOUNDS\n LO B x 1\nENDATA\n"), {}, p, reason));
    EXPECT_NE(reason.find("infeasible"), std::string::npos) << reason;
}

// The text has two blocks, each closed by a line with the byte 1A: the generator's records, then
// the solution. In the second block 1,1,2.5,0 gives column 1 the value 2.5 and reduced cost 0, and
// 2,2,0,.5 gives row 2 the slack 0 and dual .5. The record 3,1,5,5 of the first block must not be
// taken for a solution.
TEST(PlanImport, SolutionRecordsAreReadPastTheGeneratorsRecords) {
    const std::string dta =
        "3,2,2\r\n3,1,5,5\r\n4,2,0,2\r\n0,1,0,1\r\n\x1A\r\n"
        "1,1,2.5,0\r\n1,2,0,-1.5\r\n2,2,0,.5\r\n2,3,1,0\r\n\x1A\r\n";
    vx::SolutionRecords r;
    std::string reason;
    ASSERT_TRUE(vx::read_solution_records(dta, r, reason)) << reason;
    // Columns and rows are numbered from 1 as in the records, so the lists are one longer than the
    // counts and index 0 stands for nothing.
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_TRUE(r.columns[1].given);
    EXPECT_EQ(r.columns[1].value, 2.5f);
    EXPECT_EQ(r.columns[2].reduced_cost, -1.5f);
    ASSERT_EQ(r.rows.size(), 4u);
    // No record of the solution block names row 1, and given tells this apart from a row whose
    // slack and dual are really zero.
    EXPECT_FALSE(r.rows[1].given);
    EXPECT_EQ(r.rows[2].dual, .5f);
    EXPECT_EQ(r.rows[3].slack, 1.0f);
    // Without solution records, or with a damaged file, nothing is taken.
    EXPECT_FALSE(vx::read_solution_records("3,2,2\r\n3,1,5,5\r\n\x1A\r\n", r, reason));
    EXPECT_NE(reason.find("no solution"), std::string::npos) << reason;
    // Column 9 does not exist in a model of two columns. The number has to be checked before it is
    // used as an index.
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
    // Column and row names are looked up separately, so a row's name is unknown as a column, and
    // X01 asked for as a row comes back unchanged.
    EXPECT_FALSE(names.knows_column("R01"));
    EXPECT_EQ(names.row("R01"), "capacity");
    EXPECT_EQ(names.row("X01"), "X01");
    // The lists are changed directly, with no call that announces it. Whatever the look-up
    // remembers from earlier questions, such as X03 having no pair, must not outlive the change.
    names.columns.emplace_back("X03", "ore");
    EXPECT_EQ(names.column("X03"), "ore");
    EXPECT_TRUE(names.knows_column("X03"));
    // The list shrinks after it has been searched. An answer kept from before would still say
    // steel, so removal has to be noticed as well as growth.
    names.columns.clear();
    EXPECT_EQ(names.column("X01"), "X01");
}

}  // namespace

// What the import predicts of the programs, and what it refuses before any
// of them runs.
#include "tests/batch/shape_support.h"

namespace {

using vx::test::PreparedTableau;
using vx::test::prepare_in_process;

// Builds a model of <= rows in which every column has an entry in every row. Coefficients run from
// 1 to 9 and costs from -9 to -1, so none is zero and the store must hold rows x columns + columns
// of them. The right-hand sides, 50 to 99, are positive, which gives each row a slack and an
// artificial.
std::string dense_model(int rows, int columns) {
    std::string text = "NAME dense\nROWS\n N obj\n";
    for (int i = 0; i < rows; ++i) text += " L r" + std::to_string(i) + "\n";
    text += "COLUMNS\n";
    for (int j = 0; j < columns; ++j) {
        text += " x" + std::to_string(j) + " obj -" + std::to_string(1 + j % 9) + "\n";
        for (int i = 0; i < rows; ++i)
            text += " x" + std::to_string(j) + " r" + std::to_string(i) + " " + std::to_string(1 + (i * 7 + j) % 9) + "\n";
    }
    text += "RHS\n";
    for (int i = 0; i < rows; ++i) text += " rhs r" + std::to_string(i) + " " + std::to_string(50 + i % 50) + "\n";
    return text + "ENDATA\n";
}

// Every row kind of the decision on auxiliary columns, the right-hand sides
// a lower bound moves, and a tableau close to the store's bound: the import's
// shape is the one the programs make.
TEST(ImportShape, IsWhatTheGeneratorAndTheOptimizersPreparationMake) {
    struct Case {
        const char* meaning;
        std::string model;
    } cases[] = {
        {"<= rows with right-hand sides: a slack and an artificial each",
         "NAME le\nROWS\n N obj\n L c1\n L c2\nCOLUMNS\n x obj -3 c1 1\n x c2 1\n y obj -2 c1 1\n y c2 3\n"
         "RHS\n rhs c1 4 c2 7\nENDATA\n"},
        {"<= rows of zero right-hand side: a slack alone, with an artificial only when w >= 2 shifts it below 0",
         "NAME lez\nROWS\n N obj\n L z1\n L z2\n L z3\nCOLUMNS\n x obj 1 z1 1\n x z2 1 z3 -1\n y obj 1 z1 1\n"
         " w obj 1 z2 -1\n w z3 1\nBOUNDS\n LO b w 2\nENDATA\n"},
        {">= rows of zero right-hand side: an artificial only when w >= 2 shifts it above 0",
         "NAME gez\nROWS\n N obj\n G g1\n G g2\n G g3\nCOLUMNS\n x obj 1 g1 1\n x g2 1 g3 1\n y obj 1 g1 1\n"
         " w obj 1 g2 1\n w g3 -1\nBOUNDS\n LO b w 2\nENDATA\n"},
        {"equations, range rows, and a range of 1E-09 whose shifted right-hand side lies below it",
         "NAME eqr\nROWS\n N obj\n E e0\n E e5\n L r1\n G r2\n E r3\nCOLUMNS\n x obj 1 e0 1\n x e5 1 r1 1\n"
         " x r2 1 r3 1\n y obj 2 e0 -1\n y e5 1 r1 1\n y r2 1\n w obj 1 r3 1\nRHS\n rhs e5 5 r1 4\n rhs r2 1\n"
         "RANGES\n rng r1 2 r2 3\n rng r3 1E-09\nBOUNDS\n LO b w 2\nENDATA\n"},
        {"fixed columns, a negative lower bound and column 1 with a lower bound move right-hand sides",
         "NAME fixed\nROWS\n N obj\n E e\n L c\n G g\nCOLUMNS\n a obj 1 e 1\n a c 1\n f obj 2 e 1\n f g 1\n"
         " n obj -1 c 1\n n g 1\n z e 1 g 1\nRHS\n rhs c 10 g 1\nBOUNDS\n LO b a 2\n FX b f 3\n LO b n -4\n"
         " UP b n 6\n FX b z 0\nENDATA\n"},
        {"rows without entries, a free column and a mirrored one",
         "NAME odd\nROWS\n N obj\n L empty\n G c1\n L c2\nCOLUMNS\n x obj 1 c1 1\n x c2 -1\n y obj -1 c1 1\n"
         " y c2 1\nRHS\n rhs empty 5 c1 -4\n rhs c2 6\nBOUNDS\n FR b x\n MI b y\n UP b y 10\nENDATA\n"},
        {"210 dense rows of 150 columns: 32490 entries, within the store's 32767", dense_model(210, 150)},
    };
    for (const Case& c : cases) {
        const PlanImport p = import_of(c.model);
        // The shape is worked out from the plan alone, while the tableau below it comes from
        // actually preparing that plan. The two must agree exactly, because the import accepts or
        // refuses a model by the predicted counts.
        const vx::ImportShape shape = vx::plan_import_shape(p);
        const PreparedTableau made = prepare_in_process(p);
        // A preparation that was broken off has no final counts to compare, so the test stops here
        // and does not report misleading differences.
        ASSERT_EQ(made.aborted, "") << c.meaning;
        EXPECT_EQ(shape.slacks, made.slacks) << c.meaning;
        EXPECT_EQ(shape.artificials, made.artificials) << c.meaning;
        EXPECT_EQ(shape.entries, made.entries) << c.meaning;
        EXPECT_EQ(shape.all_columns, shape.columns + shape.slacks + shape.artificials) << c.meaning;
    }
}

// A plan the import would refuse, run anyway: the optimizer's own shape check
// (the basis list from n + m must end within the 1200 codes) ends the run
// with the capacity step's text, not with an internal error.
TEST(ImportShape, BeyondTheCodeTableTheOptimizerSaysNumbersOverflowed) {
    struct Case {
        const char* meaning;
        int rows, columns;  // constraint rows; columns, each in every row
    } cases[] = {
        {"600 rows x <= 10 + i of one column", 600, 1},
        {"40 rows of 600 columns", 40, 600},
    };
    for (const Case& c : cases) {
        // The import would refuse these sizes, so the plan is put together by hand. A real import
        // of one row and one column supplies a valid column and row as patterns, and the loops
        // below multiply them.
        PlanImport p = import_of("NAME one\nROWS\n N obj\n L r0\nCOLUMNS\n x obj -1 r0 1\nRHS\n rhs r0 10\nENDATA\n");
        vx::PlanColumn column = p.columns[0];
        vx::PlanRow row = p.rows[0];
        p.columns.clear();
        p.rows.clear();
        for (int j = 0; j < c.columns; ++j) {
            // Column names continue the import's own pattern, #1, #2 and so on, so that the copies
            // remain distinct.
            column.key_name = "#" + std::to_string(j + 1);
            p.columns.push_back(column);
        }
        row.entries.clear();
        for (int j = 0; j < c.columns; ++j) row.entries.push_back({j, 1.0});
        for (int i = 0; i < c.rows; ++i) {
            row.name = "r" + std::to_string(i);
            // Right-hand sides from 10 upwards are positive, so each <= row needs a slack and an
            // artificial. These are what push the smaller-looking case of a single column over the
            // limit.
            row.lower = row.upper = 10 + i;
            p.rows.push_back(row);
        }
        // The map still describes the small model the plan was imported from. Its rows have been
        // replaced, so no model row may point to a plan row any more.
        p.model_row_to_plan.assign(p.model.rows.size(), -1);
        // With n columns, m rows including the objective and N columns in all, the codes are n + m
        // + N. 600 rows of one column give 1 + 601 + 1201 = 1803, and 40 rows of 600 columns give
        // 600 + 41 + 680 = 1321.
        EXPECT_GT(vx::plan_import_shape(p).codes, 1200) << c.meaning;
        const PreparedTableau made = prepare_in_process(p);
        EXPECT_EQ(made.aborted, "<abort> \x08PROBLEM too LARGE\x08! space for \x08NUMBERs\x08 overflowed") << c.meaning;
    }
}

TEST(ImportShape, TheDecisionsOfTheAuxiliaryColumnsCountedByHand) {
    // z1 and z2: slacks alone; z3: a slack and an artificial (w = 2 makes its
    // right-hand side -2); the three structural columns, the objective row.
    const vx::ImportShape lez = vx::plan_import_shape(import_of(
        "NAME lez\nROWS\n N obj\n L z1\n L z2\n L z3\nCOLUMNS\n x obj 1 z1 1\n x z2 1 z3 -1\n y obj 1 z1 1\n"
        " w obj 1 z2 -1\n w z3 1\nBOUNDS\n LO b w 2\nENDATA\n"));
    EXPECT_EQ(lez.rows, 4);
    EXPECT_EQ(lez.columns, 3);
    EXPECT_EQ(lez.slacks, 3);
    // Row z2, x - w <= 0, also has its right-hand side moved by w = 2, but to +2, where the slack
    // alone is enough. Only z3 falls below zero.
    EXPECT_EQ(lez.artificials, 1);
    EXPECT_EQ(lez.all_columns, 7);
    // Every row and every column takes a name, auxiliary columns included: 4 + 7.
    EXPECT_EQ(lez.names, 11);
    EXPECT_EQ(lez.codes, 3 + 4 + 7);
    EXPECT_EQ(lez.values, 2 * 4 + 2 * 7);
    // The three structural columns times one more than the four rows. Slacks and artificials do
    // not count towards the cells.
    EXPECT_EQ(lez.cells, 3 * 5);
    // 3 costs and 6 entries; the right-hand sides that w's shift gives z2,
    // z3 and the objective; 3 slacks; 1 artificial with its cost.
    EXPECT_EQ(lez.generated_entries, 9);
    EXPECT_EQ(lez.entries, 9 + 3 + 3 + 2);
}

// Models beyond a limit of the programs are refused before anything runs,
// with the counts and the limit; a model just within them is imported.
TEST(PlanImport, ModelsBeyondTheProgramsLimitsAreRefusedAsTooLarge) {
    // One column in 600 rows looks small, but every row adds a slack and an artificial. That makes
    // 1 + 1200 = 1201 columns and, with the 601 rows, 1802 names. The values are twice the rows
    // plus twice the columns: 1202 + 2402 = 3604.
    std::string rows600 = "NAME rows600\nROWS\n N obj\n";
    for (int i = 0; i < 600; ++i) rows600 += " L r" + std::to_string(i) + "\n";
    rows600 += "COLUMNS\n x obj -1\n";
    for (int i = 0; i < 600; ++i) rows600 += " x r" + std::to_string(i) + " 1\n";
    rows600 += "RHS\n";
    for (int i = 0; i < 600; ++i) rows600 += " rhs r" + std::to_string(i) + " " + std::to_string(10 + i) + "\n";
    rows600 += "ENDATA\n";
    // 40 rows and 600 columns, three entries a column: 641 names, 25200 cells.
    std::string wide = "NAME wide\nROWS\n N obj\n";
    for (int i = 0; i < 40; ++i) wide += " L c" + std::to_string(i) + "\n";
    wide += "COLUMNS\n";
    for (int j = 0; j < 600; ++j) {
        wide += " x" + std::to_string(j) + " obj -" + std::to_string(1 + j % 7) + "\n";
        // The steps 0, 13 and 26 differ modulo 40, so the three entries of a column fall into
        // three different rows and no coefficient is given twice.
        for (int k = 0; k < 3; ++k) wide += " x" + std::to_string(j) + " c" + std::to_string((j * 7 + k * 13) % 40) + " 1\n";
    }
    wide += "RHS\n";
    for (int i = 0; i < 40; ++i) wide += " rhs c" + std::to_string(i) + " 50\n";
    wide += "ENDATA\n";
    struct Case {
        const char* meaning;
        std::string model;
        std::vector<std::string> texts;  // in the reason
        // Words that must not occur in the reason: it names the limits that are exceeded and stays
        // silent on those that the model keeps, so that a planner knows what to reduce.
        std::vector<std::string> not_texts;
    } cases[] = {
        {"600 rows x <= 10 + i: a slack and an artificial each",
         rows600,
         {"1802 names where the system holds 800", "600 slack and 600 artificial columns",
          "1803 codes where the code table holds 1200", "n + m + N = 1 + 601 + 1201",
          "3604 values where the value table holds 2000"},
         {"cells", "entries"}},
        {"a random 40 x 600 model of 641 names",
         wide,
         {"1321 codes where the code table holds 1200", "n + m + N = 600 + 41 + 680"},
         {"names", "values", "cells", "entries"}},
        {"210 dense rows of 155 columns: the starting tableau beyond the store",
         dense_model(210, 155),
         {"33545 entries where the matrix store holds 32767", "32705 coefficients"},
         {"names", "codes", "values", "cells"}},
    };
    for (const Case& c : cases) {
        PlanImport p;
        std::string reason;
        vx::ImportOutcome found;
        EXPECT_FALSE(vx::plan_import_translate(model_of(c.model), {}, p, reason, found)) << c.meaning;
        EXPECT_EQ(found.refusal, vx::ImportRefusal::too_large) << c.meaning;
        EXPECT_TRUE(p.columns.empty()) << c.meaning;
        for (const std::string& t : c.texts) EXPECT_NE(reason.find(t), std::string::npos) << c.meaning << ": " << reason;
        for (const std::string& t : c.not_texts) EXPECT_EQ(reason.find(t), std::string::npos) << c.meaning << ": " << reason;
    }
    // 210 dense rows of 150 columns fit.
    PlanImport p;
    std::string reason;
    // The 31500 coefficients and 150 costs make 31650 entries. Each of the 210 rows adds its
    // right-hand side, a slack and an artificial with its cost, 840 in all, for 32490. Five more
    // columns would add 5 x 211 = 1055 and give the 33545 refused above.
    EXPECT_TRUE(vx::plan_import_translate(model_of(dense_model(210, 150)), {}, p, reason)) << reason;
}

// Every shift, mirror and range goes to the records in double precision:
// the generator rounds it once. x in [-7, 12345667] is solved as y in
// [0, 12345674] and 2x >= 24691334 as 2y >= 24691348, both whole singles; in
// seven digits y <= 1.234567E+07 and 2y >= 2.469135E+07 left no plan.
TEST(PlanImport, ShiftsGoToTheRecordsInDoublePrecision) {
    const PlanImport p = import_of(
        "NAME shift\nROWS\n N cost\n G big\n L third\nCOLUMNS\n x cost 1 big 2\n y cost 1 third 3\n"
        "RHS\n rhs big 24691334 third 1\nBOUNDS\n LO b x -7\n UP b x 12345667\n MI b y\n UP b y 0.1\nENDATA\n");
    // The second column has no lower bound and is mirrored as y = 0.1 - y', so its cost turns to
    // -1 and 3y <= 1 becomes -3y' <= 0.7. In the row big the shift of 7 counts twice, once for
    // each unit of the coefficient 2: 24691334 + 14 = 24691348.
    const std::string expected =
        "1,4,1,1,0,1\r\n"
        "1,4,1,4,0,12345674\r\n"
        "1,4,2,1,0,-1\r\n"
        "1,6,1,5,\"big\",1,0,2\r\n"
        "1,6,0,5,\"big\",2,0,24691348\r\n"
        "1,6,2,3,\"third\",1,0,-3\r\n"
        "1,6,0,3,\"third\",2,0,.7\r\n"
        "\x1A\r\n";
    EXPECT_EQ(vx::plan_import_data_text(p), expected);
    // A value of more digits than a single's text keeps them all.
    const PlanImport third = import_of("NAME t\nROWS\n N obj\n L c\nCOLUMNS\n x obj 1 c 3\nRHS\n rhs c 1\n"
                                       "BOUNDS\n LO b x 0.3333333333333333\nENDATA\n");
    EXPECT_NE(vx::plan_import_data_text(third).find("1,4,1,3,0,.3333333333333333\r\n"), std::string::npos)
        << vx::plan_import_data_text(third);
}

// An entry or a cost that the store keeps as no element (at or below 1E-30
// as a single) is not written, and a row left with one entry and no
// right-hand side becomes a bound like any other.
TEST(PlanImport, EntriesTheStoreKeepsAsNoElementAreLeftOut) {
    // Without the 1E-31 of y, row s is left with x <= 0. Its right-hand side is zero, so it leaves
    // the rows and fixes x at zero. Dropping the entries must come before the search for one-entry
    // rows, or s would still count two.
    const PlanImport p = import_of("NAME tiny\nROWS\n N obj\n L s\n L c\nCOLUMNS\n x obj 1E-35 s 1\n x c 1\n"
                                   " y s 1E-31 c 1\nRHS\n rhs c 4\nENDATA\n");
    // Both tiny numbers would be written with an exponent that starts with E-3, so one search
    // covers the cost and the entry.
    EXPECT_EQ(vx::plan_import_data_text(p).find("E-3"), std::string::npos) << vx::plan_import_data_text(p);
    ASSERT_EQ(p.bound_rows.size(), 1u);
    EXPECT_EQ(p.columns[0].upper, 0);
}

TEST(PlanImport, ModelsWithoutATableauAreSolvedPlainOrRefusedAsInfeasible) {
    // No columns: the objective is the constant; a row that excludes 0 has no plan.
    PlanImport p;
    std::string reason;
    vx::ImportOutcome found;
    ASSERT_TRUE(vx::plan_import_translate(
        model_of("NAME none\nROWS\n N obj\n L c\n E e\nCOLUMNS\nRHS\n rhs c 5 obj -3\nENDATA\n"), {}, p, reason, found))
        << reason;
    EXPECT_TRUE(vx::plan_import_has_no_tableau(p));
    vx::ModelSolution s;
    vx::plan_import_solve_without_tableau(p, s);
    // A right-hand side on the objective row is the negative of its constant, so -3 in the model
    // is an objective of 3.
    EXPECT_EQ(s.objective, 3);
    // The solution lists the model's rows with the objective at index 0, so index 1 is the row c,
    // where an activity of 0 leaves a slack of 5.
    ASSERT_EQ(s.rows.size(), 3u);
    EXPECT_EQ(s.rows[1].activity, 0);
    EXPECT_EQ(s.rows[1].slack, 5);
    EXPECT_FALSE(vx::plan_import_translate(model_of("NAME none\nROWS\n N obj\n G c\nCOLUMNS\nRHS\n rhs c 5\nENDATA\n"), {},
                                           p, reason, found));
    // With no columns every activity is 0, and 0 >= 5 cannot hold. This is a property of the model
    // and not of its size, so the refusal has to be infeasible.
    EXPECT_EQ(found.refusal, vx::ImportRefusal::infeasible);
    EXPECT_NE(reason.find("row c"), std::string::npos) << reason;
    // Columns without a cost or an entry stand at their lower bounds.
    ASSERT_TRUE(vx::plan_import_translate(
        model_of("NAME idle\nROWS\n N obj\n L c\nCOLUMNS\n x obj 0\n y obj 0\nRHS\n rhs c 1\n"
                 "BOUNDS\n LO b x 2\n UP b x 4\n MI b y\n UP b y -1\nENDATA\n"),
        {}, p, reason, found))
        << reason;
    EXPECT_TRUE(vx::plan_import_has_no_tableau(p));
    vx::plan_import_solve_without_tableau(p, s);
    EXPECT_EQ(s.columns[0].value, 2);
    EXPECT_EQ(s.columns[0].status, vx::ColumnStatus::at_lower);
    EXPECT_EQ(s.columns[1].value, -1);
    // This column was mirrored to y = -1 - y', and the lower bound 0 of y' is the upper bound -1
    // of y. The status has to be turned around with the value, since the solution speaks in the
    // model's terms.
    EXPECT_EQ(s.columns[1].status, vx::ColumnStatus::at_upper);
    // One coefficient is a tableau.
    EXPECT_FALSE(vx::plan_import_has_no_tableau(import_of("NAME one\nROWS\n N obj\nCOLUMNS\n x obj 1\nENDATA\n")));
}

// The kind of refusal matters as much as the text: bounds that contradict each other are a bad
// model, a row that cannot be met is infeasible, and 1E+39 is too large because it exceeds the
// largest single, about 3.4E+38.
TEST(PlanImport, RefusalsSayWhy) {
    struct Case {
        const char* meaning;
        std::string model;
        vx::ImportRefusal refusal;
        const char* violated_row;  // the row an infeasible model cannot meet
        // By how much the row is missed, in the row's own units. For 2x = 0 with x >= 1 the
        // nearest activity is 2, so the amount is 2, although x itself is only 1 away.
        double amount;
    } cases[] = {
        {"a lower bound above the upper bound", "NAME m\nROWS\n N obj\nCOLUMNS\n x obj 1\nBOUNDS\n LO B x 0\n UP B x -1\nENDATA\n",
         vx::ImportRefusal::bad_model, "", 0},
        {"2x = 0 with x >= 1: the one-entry row leaves x no value, missing by 2",
         "NAME m\nROWS\n N obj\n E s\nCOLUMNS\n x obj 1 s 2\nBOUNDS\n LO B x 1\nENDATA\n", vx::ImportRefusal::infeasible,
         "s", 2},
        {"no columns and a row 0 >= 5", "NAME m\nROWS\n N obj\n G g\n L l\nCOLUMNS\nRHS\n rhs g 5 l 1\nENDATA\n",
         vx::ImportRefusal::infeasible, "g", 5},
        {"a coefficient of 1E+39", "NAME m\nROWS\n N obj\n L c\nCOLUMNS\n x obj 1 c 1E+39\nRHS\n rhs c 1\nENDATA\n",
         vx::ImportRefusal::too_large, "", 0},
    };
    for (const Case& c : cases) {
        PlanImport p;
        std::string reason;
        vx::ImportOutcome found;
        EXPECT_FALSE(vx::plan_import_translate(model_of(c.model), {}, p, reason, found)) << c.meaning;
        EXPECT_EQ(found.refusal, c.refusal) << c.meaning << ": " << reason;
        EXPECT_FALSE(reason.empty()) << c.meaning;
        if (*c.violated_row == '\0') {
            // Only an infeasible model lists rows. A bad bound or an oversized number must not put
            // the blame on one.
            EXPECT_TRUE(found.violated.empty()) << c.meaning;
            continue;
        }
        // Just the rows that fail are listed. In the model without columns l, 0 <= 1, holds and
        // must be absent. The size is asserted first because the checks below read the first
        // element.
        ASSERT_EQ(found.violated.size(), 1u) << c.meaning;
        EXPECT_TRUE(found.violated[0].is_row) << c.meaning;
        EXPECT_EQ(found.violated[0].name, c.violated_row) << c.meaning;
        EXPECT_DOUBLE_EQ(found.violated[0].amount, c.amount) << c.meaning;
    }
}

}  // namespace

// The MPS reader: both forms, every section, gzip, and the refusals with
// their line and reason.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <random>
#include <string>
#include <utility>

#include "models/mps_reader.h"
#include "tests/support/files.h"

namespace {

using vx::MpsModel;
using vx::MpsRowKind;

MpsModel read_ok(const std::string& text) {
    MpsModel m;
    vx::MpsError e;
    EXPECT_TRUE(vx::mps_read_bytes(text, "t.mps", m, e)) << e.text();
    return m;
}

// Finds a column by a linear search and returns a reference into m, so the model must outlive the
// result. ADD_FAILURE marks the test failed but does not leave it, so something must still be
// returned for an unknown name.
const vx::MpsColumn& column(const MpsModel& m, const std::string& name) {
    for (const auto& c : m.columns)
        if (c.name == name) return c;
    ADD_FAILURE() << "no column " << name;
    // Static, because a reference to an ordinary local would dangle once the function returns.
    static vx::MpsColumn none;
    return none;
}

// The same contract as column(): the reference points into m, and an unknown name fails the test
// but still yields a default row. Free rows, the objective among them, are in m.rows and can be
// looked up too.
const vx::MpsRow& row(const MpsModel& m, const std::string& name) {
    for (const auto& r : m.rows)
        if (r.name == name) return r;
    ADD_FAILURE() << "no row " << name;
    static vx::MpsRow none;
    return none;
}

// A fixed-form model as Netlib writes it: an RHS set name, two entries a line.
const char* const FIXED_MODEL =
    "NAME          TINY\n"
    "* a comment line\n"
    "ROWS\n"
    " N  COST\n"
    " L  LIM1\n"
    " G  LIM2\n"
    " E  MYEQN\n"
    "COLUMNS\n"
    "    X1        COST         1.0   LIM1         1.0\n"
    "    X1        LIM2         1.0\n"
    "\n"
    "    X2        COST         2.0   LIM1         1.0\n"
    "    X2        MYEQN       -1.0\n"
    "RHS\n"
    "    RHS       LIM1         4.0   LIM2         1.0\n"
    "    RHS       MYEQN        7.0   COST        -2.5\n"
    "BOUNDS\n"
    " UP BND       X1           4.0\n"
    " LO BND       X2          -1.0\n"
    " UP BND       X2           1.0\n"
    "ENDATA\n";

TEST(MpsReader, FixedFormModelWithEverySectionItNeeds) {
    const MpsModel m = read_ok(FIXED_MODEL);
    EXPECT_EQ(m.name, "TINY");
    // The count takes in the objective row: COST, LIM1, LIM2 and MYEQN make four.
    ASSERT_EQ(m.rows.size(), 4u);
    // The objective is held as an index into m.rows, and COST is the first row declared.
    EXPECT_EQ(m.objective, 0);
    EXPECT_EQ(row(m, "LIM1").kind, MpsRowKind::less);
    EXPECT_EQ(row(m, "LIM2").kind, MpsRowKind::greater);
    EXPECT_EQ(row(m, "MYEQN").kind, MpsRowKind::equal);
    EXPECT_EQ(row(m, "LIM1").rhs, 4.0);
    EXPECT_EQ(row(m, "MYEQN").rhs, 7.0);
    EXPECT_EQ(m.objective_constant, 2.5);  // minus the RHS of the objective row
    ASSERT_EQ(m.columns.size(), 2u);
    EXPECT_EQ(column(m, "X1").cost, 1.0);
    // A cost is kept in the column's cost field and not among its entries: X1 has three numbers in
    // the file (COST, LIM1, LIM2) but only two entries.
    EXPECT_EQ(column(m, "X1").entries.size(), 2u);
    EXPECT_EQ(column(m, "X1").upper, 4.0);
    EXPECT_EQ(column(m, "X2").lower, -1.0);
    EXPECT_EQ(column(m, "X2").upper, 1.0);
    // Without an OBJSENSE section the sense stays unset, so a caller can tell a file that says
    // nothing from one that asks for MIN.
    EXPECT_EQ(m.sense, vx::MpsSense::unset);
}

// The RHS line has two items and the BOUNDS line three, so the reader has to see from the items
// themselves that the set name is left out and must not take the row or column name for it. The
// row name is also far wider than the eight columns of a fixed-form field, so only the free form
// can hold it.
TEST(MpsReader, FreeFormWithoutSetNamesAndLongNames) {
    const MpsModel m = read_ok(
        "NAME free_model\n"
        "ROWS\n"
        " N obj\n"
        " L a_rather_long_row_name\n"
        "COLUMNS\n"
        " column_number_one obj -3 a_rather_long_row_name 2.5e0\n"
        "RHS\n"
        " a_rather_long_row_name 10\n"
        "BOUNDS\n"
        " UP column_number_one 1D1\n"
        "ENDATA\n");
    EXPECT_EQ(m.name, "free_model");
    EXPECT_EQ(column(m, "column_number_one").cost, -3.0);
    EXPECT_EQ(column(m, "column_number_one").entries[0].value, 2.5);
    EXPECT_EQ(column(m, "column_number_one").upper, 10.0);  // a Fortran exponent D
    EXPECT_EQ(row(m, "a_rather_long_row_name").rhs, 10.0);
}

// A fixed-form data line: the six fields at columns 2, 5, 15, 25, 40, 50.
std::string fixed_line(const std::string& f1, const std::string& f2, const std::string& f3, const std::string& f4 = "",
                       const std::string& f5 = "", const std::string& f6 = "") {
    // Blanks up to column 61, the last column of the sixth field, so that every field can be
    // overwritten in place.
    std::string line(61, ' ');
    // The 0-based offsets of the 1-based columns 2, 5, 15, 25, 40 and 50.
    const size_t at[6] = {1, 4, 14, 24, 39, 49};
    const std::string* f[6] = {&f1, &f2, &f3, &f4, &f5, &f6};
    // Each replace takes out as many characters as it puts in, so later fields do not shift. A
    // text wider than its field runs on into the blanks behind it, and a later field overwrites
    // what reaches its own start. In the sixth field replace stops counting at the end of the
    // line, so a number longer than 12 characters makes the line longer, which the case of numbers
    // past column 61 needs.
    for (int k = 0; k < 6; ++k) line.replace(at[k], f[k]->size(), *f[k]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The trailing blanks are gone by now, so fields left empty at the end leave no trace, as in a
    // file whose lines stop after their last item.
    return line + "\n";
}

// Split at blanks, ROW ONE would be two items and the number after it would be looked for in the
// wrong place; only the column positions give the right names. The RHS line also leaves its set
// name blank, which must not move the row name out of field 3.
TEST(MpsReader, FixedFormNamesWithBlanksAreReadByTheirFields) {
    const MpsModel m = read_ok("NAME          BLANKS\nROWS\n" + fixed_line("N", "COST", "") + fixed_line("L", "ROW ONE", "") +
                               "COLUMNS\n" + fixed_line("", "MY COL", "COST", "1.0", "ROW ONE", "2.0") + "RHS\n" +
                               fixed_line("", "", "ROW ONE", "6.0") + "BOUNDS\n" +
                               fixed_line("UP", "BND", "MY COL", "5.0") + "ENDATA\n");
    EXPECT_EQ(column(m, "MY COL").entries[0].value, 2.0);
    EXPECT_EQ(column(m, "MY COL").upper, 5.0);
    EXPECT_EQ(row(m, "ROW ONE").rhs, 6.0);
}

TEST(MpsReader, ObjsenseOnItsOwnLineOrAfterTheKeyword) {
    // The body is the same for all cases, so only the head can change the sense. It starts at
    // ROWS, which puts OBJSENSE before it.
    const std::string body =
        "ROWS\n N obj\n L c\nCOLUMNS\n x obj 1 c 1\nRHS\n c 1\nENDATA\n";
    struct Case {
        const char* name;
        std::string head;
        vx::MpsSense sense;
    } cases[] = {
        {"own line MAX", "NAME m\nOBJSENSE\n    MAX\n", vx::MpsSense::maximize},
        {"after keyword MAXIMIZE", "NAME m\nOBJSENSE MAXIMIZE\n", vx::MpsSense::maximize},
        {"own line MIN", "NAME m\nOBJSENSE\n  MIN\n", vx::MpsSense::minimize},
        {"after keyword MIN", "NAME m\nOBJSENSE MIN\n", vx::MpsSense::minimize},
        {"none", "NAME m\n", vx::MpsSense::unset},
    };
    for (const Case& c : cases) EXPECT_EQ(read_ok(c.head + body).sense, c.sense) << c.name;
}

// A range R turns one limit into two. An L row reaches down from its right-hand side by |R| (10
// and -4 give [6, 10]) and a G row reaches up by |R| (2 and -3 give [2, 5]). For an E row the sign
// picks the side: 5 with 2 gives [5, 7], 5 with -2 gives [3, 5], and 0 leaves [5, 5].
TEST(MpsReader, RangesOnEveryRowKindAndSign) {
    const MpsModel m = read_ok(
        "NAME r\nROWS\n N obj\n L l\n G g\n E ep\n E en\n E e0\n"
        "COLUMNS\n x obj 1 l 1\n x g 1 ep 1\n x en 1 e0 1\n"
        "RHS\n l 10 g 2\n ep 5 en 5\n e0 5\n"
        "RANGES\n l -4 g -3\n ep 2 en -2\n e0 0\n"
        "ENDATA\n");
    struct Case {
        const char* row;
        double lower, upper;
    } cases[] = {
        {"l", 6, 10}, {"g", 2, 5}, {"ep", 5, 7}, {"en", 3, 5}, {"e0", 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(row(m, c.row).lower(), c.lower) << c.row;
        EXPECT_EQ(row(m, c.row).upper(), c.upper) << c.row;
    }
    EXPECT_EQ(row(m, "l").upper(), 10);
    // Without a range an L row has no lower limit. isinf accepts either sign, so this line checks
    // only that the limit is infinite.
    EXPECT_TRUE(std::isinf(vx::MpsRow{"x", MpsRowKind::less, 3}.lower()));
}

// The defaults are [0, infinity) and not integer. A negative UP with no lower bound given also
// drops the lower bound to minus infinity (upneg), but an explicit LO 0 is kept, even though loup
// then has the empty interval [0, -5]. The lines are applied in order: pl first gets the upper
// bound 5, and PL takes it away again. BV, LI and UI make a column integer without any marker.
TEST(MpsReader, EveryBoundTypeAndTheDefaults) {
    const MpsModel m = read_ok(
        "NAME b\nROWS\n N obj\n L c\nCOLUMNS\n"
        " up obj 1\n lo obj 1\n fx obj 1\n fr obj 1\n mi obj 1\n pl obj 1\n bv obj 1\n li obj 1\n ui obj 1\n"
        " upneg obj 1\n loup obj 1\n plain obj 1 c 1\n"
        "RHS\n c 1\n"
        "BOUNDS\n UP B up 4\n LO B lo -2\n FX B fx 3\n FR B fr\n MI B mi\n UP B pl 5\n PL B pl\n BV B bv\n"
        " LI B li 2\n UI B ui 9\n UP B upneg -5\n LO B loup 0\n UP B loup -5\n"
        "ENDATA\n");
    const double inf = vx::MPS_INFINITY;
    struct Case {
        const char* col;
        double lower, upper;
        bool integer;
    } cases[] = {
        {"up", 0, 4, false},       {"lo", -2, inf, false},    {"fx", 3, 3, false},   {"fr", -inf, inf, false},
        {"mi", -inf, inf, false},  {"pl", 0, inf, false},     {"bv", 0, 1, true},    {"li", 2, inf, true},
        {"ui", 0, 9, true},        {"upneg", -inf, -5, false}, {"loup", 0, -5, false}, {"plain", 0, inf, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(column(m, c.col).lower, c.lower) << c.col;
        EXPECT_EQ(column(m, c.col).upper, c.upper) << c.col;
        EXPECT_EQ(column(m, c.col).integer, c.integer) << c.col;
    }
}

// A bound of size 1e30 or more is read as infinite, not as a large number. Column a lies between
// the markers and would have the upper bound 1 by default, so the infinite upper bound must come
// from its UP line. Column b stands after INTEND and is an ordinary column again.
TEST(MpsReader, IntegerMarkersAndBoundsBeyond1E30MeanNoBound) {
    const MpsModel m = read_ok(
        "NAME i\nROWS\n N obj\nCOLUMNS\n"
        " M1 'MARKER' 'INTORG'\n a obj 1\n M2 'MARKER' 'INTEND'\n b obj 1\n"
        "BOUNDS\n UP B a 1e30\n LO B b -1e31\nENDATA\n");
    EXPECT_TRUE(column(m, "a").integer);
    EXPECT_FALSE(column(m, "b").integer);
    EXPECT_TRUE(std::isinf(column(m, "a").upper));
    EXPECT_TRUE(std::isinf(column(m, "b").lower));
}

// The first N row becomes the objective; a later one stays in the model as a free row and keeps
// its numbers. So x has two entries, one in other and one in c, while its number in obj is its
// cost.
TEST(MpsReader, FurtherFreeRowsAreKeptButNotCounted) {
    const MpsModel m = read_ok("NAME f\nROWS\n N obj\n N other\n L c\nCOLUMNS\n x obj 1 other 2\n x c 1\nENDATA\n");
    EXPECT_EQ(m.objective, 0);
    EXPECT_EQ(row(m, "other").kind, MpsRowKind::free);
    ASSERT_EQ(column(m, "x").entries.size(), 2u);
}

// Packs a text through a real file, because zlib's gz functions write to files. gzclose has to
// come before the reading: it writes out what is still buffered and the trailer that ends the
// stream. The temporary directory lives until the function returns, after the bytes have been
// read.
std::string gzip(const std::string& text) {
    vx::test::TempDir dir("gz");
    const std::string path = (dir / "m.gz").string();
    gzFile f = gzopen(path.c_str(), "wb");
    gzwrite(f, text.data(), static_cast<unsigned>(text.size()));
    gzclose(f);
    return vx::test::read_file(path);
}

TEST(MpsReader, CompressedModelReadsAsThePlainOne) {
    const std::string packed = gzip(FIXED_MODEL);
    // 0x1F is the first byte of the gzip magic. This makes sure that the text was really packed,
    // since gzwrite could otherwise have left a plain file that reads just as well.
    ASSERT_EQ(static_cast<unsigned char>(packed[0]), 0x1F);
    // read_ok passes the name t.mps, so the reader has to recognise the compression by the bytes
    // and not by the file's ending.
    const MpsModel m = read_ok(packed);
    EXPECT_EQ(m.name, "TINY");
    EXPECT_EQ(column(m, "X2").lower, -1.0);
    // A cut-off compressed file is refused, never half-read.
    MpsModel cut;
    vx::MpsError e;
    EXPECT_FALSE(vx::mps_read_bytes(packed.substr(0, packed.size() / 2), "t.gz", cut, e));
    EXPECT_NE(e.reason.find("gzip"), std::string::npos) << e.reason;
    // A refusal leaves no rows behind, although the first half of the stream may already have
    // unpacked to some whole lines.
    EXPECT_TRUE(cut.rows.empty());
}

std::string many_names(int columns) {
    std::string text = "NAME big\nROWS\n N obj\nCOLUMNS\n";
    for (int j = 1; j <= columns; ++j) text += " x" + std::to_string(j) + " obj 1\n";
    return text + "ENDATA\n";
}

std::string random_bytes() {
    // A fixed seed, and a generator whose output the standard lays down, give the same bytes on
    // every run and platform.
    std::mt19937 gen(13);
    std::string s(4096, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    s[0] = 'Z';  // not the gzip magic
    return s;
}

TEST(MpsReader, BadModelsAreRefusedWithTheirLineAndReason) {
    struct Case {
        const char* name;
        std::string text;
        int line;
        const char* reason;  // a part of the reason
    } cases[] = {
        {"empty file", "", 1, "empty"},
        {"random bytes", random_bytes(), 1, "not a text line"},
        {"no COLUMNS", "NAME x\nROWS\n N obj\nENDATA\n", 4, "no COLUMNS"},
        {"no ROWS", "NAME x\nCOLUMNS\n", 2, "COLUMNS before ROWS"},
        {"no ENDATA", "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\n", 5, "no ENDATA"},
        {"unknown row in COLUMNS", "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1\n x nosuch 2\nENDATA\n", 6,
         "unknown row nosuch"},
        {"number that is not one", "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 1.2.3\nENDATA\n", 5, "not a number"},
        {"hex is no number", "NAME x\nROWS\n N obj\nCOLUMNS\n x obj 0x10\nENDATA\n", 5, "not a number"},
        {"control byte in a fixed-form name", "NAME x\nROWS\n N  obj\n L  a\tb\nCOLUMNS\nENDATA\n", 4, "control byte (9)"},
        {"blank column name on the first COLUMNS line", "NAME x\nROWS\n N  obj\nCOLUMNS\n" + fixed_line("", "", "obj", "1"),
         5, "empty column name"},
        {"a free-form line in a fixed-form file",
         "NAME x\nROWS\n N  obj\n L  c\nCOLUMNS\n" + fixed_line("", "X", "obj", "1") + fixed_line("", "", "c", "1") +
             " Y obj 1\nENDATA\n",
         8, "in fixed form (fields in columns 2-3, 5-12, 15-22, 25-36, 40-47, 50-61), the form of the file since line 7"},
        {"a blank column name in a free-form file",
         "NAME x\nROWS\n N obj\n L long_row_name\nCOLUMNS\n x obj 1\n" + fixed_line("", "", "obj", "1") + "ENDATA\n", 7,
         "in free form (items apart by blanks, names without blanks), the form of the file since line 3"},
        {"a '$' comment in a free-form file", "NAME x\nROWS\n N obj\n L long_row_name\n L  c         $ a note\n", 5,
         "in free form"},
        {"801 names", many_names(800), 804, "more than 800"},
        {"unknown section", "NAME x\nSECTION\n", 2, "unknown section"},
        {"unknown row type", "NAME x\nROWS\n Q obj\n", 3, "unknown row type"},
        {"row twice", "NAME x\nROWS\n N obj\n L a\n G a\n", 5, "declared twice"},
        {"column again", "NAME x\nROWS\n N o\nCOLUMNS\n x o 1\n y o 1\n x o 2\nENDATA\n", 7, "appears again"},
        {"entry twice", "NAME x\nROWS\n N o\nCOLUMNS\n x o 1 o 2\nENDATA\n", 5, "two entries"},
        {"entry twice on two lines of its column", "NAME x\nROWS\n N o\n L c\nCOLUMNS\n x c 1\n y c 1\n y o 1\n y c 2\nENDATA\n",
         9, "column y has two entries in row c"},
        {"a marker without its quotes", "NAME x\nROWS\n N o\nCOLUMNS\n M MARKER INTORG\nENDATA\n", 5, "unknown row MARKER"},
        {"bound on unknown column", "NAME x\nROWS\n N o\nCOLUMNS\n x o 1\nBOUNDS\n UP B y 1\nENDATA\n", 7,
         "unknown column y"},
        {"unknown bound type", "NAME x\nROWS\n N o\nCOLUMNS\n x o 1\nBOUNDS\n SC B x 1\nENDATA\n", 7,
         "unknown bound type"},
        {"second RHS set", "NAME x\nROWS\n N o\n L c\nCOLUMNS\n x c 1\nRHS\n R1 c 1\n R2 c 2\nENDATA\n", 9,
         "second RHS set"},
        {"bad OBJSENSE", "NAME x\nOBJSENSE UP\n", 2, "neither MAX nor MIN"},
    };
    for (const Case& c : cases) {
        // A new model and a new error for each case, so that nothing left from the case before can
        // make a check pass.
        MpsModel m;
        vx::MpsError e;
        EXPECT_FALSE(vx::mps_read_bytes(c.text, "bad.mps", m, e)) << c.name;
        EXPECT_EQ(e.file, "bad.mps") << c.name;
        EXPECT_EQ(e.line, c.line) << c.name << ": " << e.text();
        // Only a part of the reason is compared, so the wording around it can change without
        // breaking the test.
        EXPECT_NE(e.reason.find(c.reason), std::string::npos) << c.name << ": " << e.text();
        EXPECT_TRUE(m.rows.empty() && m.columns.empty()) << c.name << ": half-read";
    }
}

// The other side of the limit tested by the case of 801 names: 799 columns and the objective row
// make exactly 800.
TEST(MpsReader, EightHundredNamesFit) {
    MpsModel m;
    vx::MpsError e;
    EXPECT_TRUE(vx::mps_read_bytes(many_names(799), "ok.mps", m, e)) << e.text();
    EXPECT_EQ(m.columns.size(), 799u);
}

TEST(MpsReader, WrittenModelReadsBackTheSame) {
    MpsModel m = read_ok(FIXED_MODEL);
    // FIXED_MODEL leaves the sense unset, so it is set here to see that the writer puts it into
    // the file.
    m.sense = vx::MpsSense::maximize;
    m.columns[0].lower = 0;
    m.columns[0].upper = -3;  // a negative upper bound over an explicit lower bound 0
    // The writer must give the lower bound 0 in a line of its own although 0 is the default. With
    // only UP -3 in the file, the reader would set the lower bound to minus infinity.
    const MpsModel back = read_ok(vx::mps_write_free(m));
    EXPECT_EQ(back.sense, vx::MpsSense::maximize);
    // The file holds the constant with its sign turned, as the right-hand side of the objective
    // row: 2.5 has to be written as -2.5 to come back as 2.5.
    EXPECT_EQ(back.objective_constant, m.objective_constant);
    ASSERT_EQ(back.columns.size(), m.columns.size());
    for (size_t j = 0; j < m.columns.size(); ++j) {
        EXPECT_EQ(back.columns[j].lower, m.columns[j].lower) << j;
        EXPECT_EQ(back.columns[j].upper, m.columns[j].upper) << j;
        EXPECT_EQ(back.columns[j].cost, m.columns[j].cost) << j;
        EXPECT_EQ(back.columns[j].entries.size(), m.columns[j].entries.size()) << j;
    }
    for (size_t i = 0; i < m.rows.size(); ++i) EXPECT_EQ(back.rows[i].rhs, m.rows[i].rhs) << i;
}

// Names with blanks (fixed form allows them) are written with '_' for each
// blank; where that meets another name, a '~' and a number keep it apart, so
// the written model has as many columns and rows as the model, each with its
// own entries.
TEST(MpsReader, NamesWithBlanksAreWrittenApartFromEveryOtherName) {
    MpsModel m;
    m.name = "BLANKS";
    m.objective = 0;
    for (const char* r : {"COST", "R 1", "R_1"}) {
        vx::MpsRow row;
        row.name = r;
        row.kind = m.rows.empty() ? vx::MpsRowKind::free : vx::MpsRowKind::less;
        // Taken before the push, so the rows get 0, 1 and 2. The number tells which row is which
        // after the names have changed.
        row.rhs = m.rows.size();
        m.rows.push_back(row);
    }
    const struct {
        const char* name;
        double cost;
    } columns[] = {{"X 3", 1}, {"X_3", 2}, {"X  3", 3}, {"X_3~2", 4}};
    for (const auto& c : columns) {
        vx::MpsColumn col;
        col.name = c.name;
        col.cost = c.cost;
        // Each value belongs to one column and one row (the third column has 30 in row 1 and 300
        // in row 2), so an entry that lands under another column's name shows up below.
        col.entries.push_back({1, c.cost * 10});
        col.entries.push_back({2, c.cost * 100});
        m.columns.push_back(col);
    }
    const MpsModel back = read_ok(vx::mps_write_free(m));
    ASSERT_EQ(back.rows.size(), 3u);
    // R 1 would become R_1, which the third row already has. The row that had to change gets the
    // number, and the name that needed no change stays, although it comes later.
    EXPECT_EQ(back.rows[1].name, "R_1~2");
    EXPECT_EQ(back.rows[2].name, "R_1");
    EXPECT_EQ(back.rows[1].rhs, 1);
    EXPECT_EQ(back.rows[2].rhs, 2);
    ASSERT_EQ(back.columns.size(), 4u);
    // X 3 would be X_3, which the second column has, and X_3~2 belongs to the fourth, so the next
    // free number gives X_3~3. X  3 has two blanks and becomes X__3, which meets no other name.
    const char* written[] = {"X_3~3", "X_3", "X__3", "X_3~2"};
    for (size_t j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(back.columns[j].name, written[j]);
        EXPECT_EQ(back.columns[j].cost, m.columns[j].cost);
        ASSERT_EQ(back.columns[j].entries.size(), 2u);
        EXPECT_EQ(back.columns[j].entries[0].value, m.columns[j].entries[0].value);
    }
}


// A line with each text at its 1-based column, blanks between.
std::string at_columns(std::initializer_list<std::pair<size_t, std::string>> texts) {
    std::string line;
    for (const auto& [column, text] : texts) {
        // Pads with blanks up to the wanted column. Columns count from 1, since column - 1 is
        // unsigned and would wrap for 0, and the texts must come from left to right without
        // overlapping, because replace overwrites what already stands there.
        if (line.size() < column - 1) line.resize(column - 1, ' ');
        line.replace(column - 1, text.size(), text);
    }
    return line + "\n";
}

// One model spelled in the ways fixed-form files spell it: blank names for
// the name of the line before, '$' comments, numbers running past their
// field. Every spelling reads as the same model.
TEST(MpsReader, FixedFormSpellingsOfOneModelReadAsThatModel) {
    // These parts are the plain spelling. A case replaces only the section whose spelling it tests
    // and reuses the others, so a failure points to that section.
    const std::string rows = "ROWS\n" + fixed_line("N", "COST", "") + fixed_line("L", "LIM1", "") + fixed_line("G", "LIM2", "");
    const std::string columns = "COLUMNS\n" + fixed_line("", "X1", "COST", "1.5", "LIM1", "2.25") +
                                fixed_line("", "X1", "LIM2", "-1") + fixed_line("", "X2", "COST", "-3", "LIM1", ".5");
    const std::string rhs = "RHS\n" + fixed_line("", "RHS", "LIM1", "4", "LIM2", "1");
    const std::string ranges = "RANGES\n" + fixed_line("", "RNG", "LIM2", "2");
    const std::string bounds = "BOUNDS\n" + fixed_line("UP", "BND", "X1", "4") + fixed_line("LO", "BND", "X2", "-1");
    struct Case {
        const char* meaning;
        std::string text;  // after the NAME line
    } cases[] = {
        {"every name given, two pairs a line", rows + columns + rhs + ranges + bounds},
        {"blank column names continue the column above",
         rows + "COLUMNS\n" + fixed_line("", "X1", "COST", "1.5") + fixed_line("", "", "LIM1", "2.25", "LIM2", "-1") +
             fixed_line("", "X2", "COST", "-3") + fixed_line("", "", "LIM1", ".5") + rhs + ranges + bounds},
        {"blank set names continue the set above",
         rows + columns + "RHS\n" + fixed_line("", "RHS", "LIM1", "4") + fixed_line("", "", "LIM2", "1") + ranges +
             "BOUNDS\n" + fixed_line("UP", "BND", "X1", "4") + fixed_line("LO", "", "X2", "-1")},
        {"no set names at all",
         rows + columns + "RHS\n" + fixed_line("", "", "LIM1", "4", "LIM2", "1") + "RANGES\n" +
             fixed_line("", "", "LIM2", "2") + "BOUNDS\n" + fixed_line("UP", "", "X1", "4") + fixed_line("LO", "", "X2", "-1")},
        {"'$' at the start of field 3 or 5 starts a comment",
         "ROWS\n" + at_columns({{2, "N"}, {5, "COST"}, {15, "$ the cost, kept low"}}) +
             at_columns({{2, "L"}, {5, "LIM1"}, {15, "$ LIM2 9"}}) + at_columns({{2, "G"}, {5, "LIM2"}, {15, "$"}}) +
             "COLUMNS\n" + at_columns({{5, "X1"}, {15, "COST"}, {25, "1.5"}, {40, "$ LIM2 7: not an entry"}}) +
             fixed_line("", "X1", "LIM1", "2.25", "LIM2", "-1") + fixed_line("", "X2", "COST", "-3", "LIM1", ".5") +
             "RHS\n" + at_columns({{5, "RHS"}, {15, "LIM1"}, {25, "4"}, {40, "$"}}) + fixed_line("", "RHS", "LIM2", "1") +
             ranges + bounds},
        {"numbers running on past column 36 (to 39) and past column 61",
         rows + "COLUMNS\n" + fixed_line("", "X1", "COST", "1.50000000000000", "LIM1", "2.2500000000000000000") +
             fixed_line("", "X1", "LIM2", "-1.000000000000") + fixed_line("", "X2", "COST", "-3", "LIM1", "5.0000000000000E-01") +
             rhs + ranges + bounds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.meaning) + "\n" + c.text);
        const MpsModel m = read_ok("NAME          SPELLED\n" + c.text + "ENDATA\n");
        ASSERT_EQ(m.rows.size(), 3u);
        EXPECT_EQ(m.objective, 0);
        EXPECT_EQ(row(m, "LIM1").kind, MpsRowKind::less);
        EXPECT_EQ(row(m, "LIM2").kind, MpsRowKind::greater);
        EXPECT_EQ(row(m, "LIM1").rhs, 4.0);
        EXPECT_EQ(row(m, "LIM2").rhs, 1.0);
        // The right-hand side 1 plus the range 2.
        EXPECT_EQ(row(m, "LIM2").upper(), 3.0);
        ASSERT_EQ(m.columns.size(), 2u);
        const vx::MpsColumn& x1 = column(m, "X1");
        const vx::MpsColumn& x2 = column(m, "X2");
        EXPECT_EQ(x1.cost, 1.5);
        ASSERT_EQ(x1.entries.size(), 2u);
        // An entry holds the index of its row, so the row is checked by its name, together with
        // the order of the entries.
        EXPECT_EQ(m.rows[static_cast<size_t>(x1.entries[0].row)].name, "LIM1");
        EXPECT_EQ(x1.entries[0].value, 2.25);
        EXPECT_EQ(m.rows[static_cast<size_t>(x1.entries[1].row)].name, "LIM2");
        EXPECT_EQ(x1.entries[1].value, -1.0);
        EXPECT_EQ(x2.cost, -3.0);
        ASSERT_EQ(x2.entries.size(), 1u);
        EXPECT_EQ(x2.entries[0].value, 0.5);
        EXPECT_EQ(x1.lower, 0.0);
        EXPECT_EQ(x1.upper, 4.0);
        EXPECT_EQ(x2.lower, -1.0);
        // X2 has only a LO line, so its upper bound keeps the default.
        EXPECT_TRUE(std::isinf(x2.upper));
        // These spellings are ordinary fixed form, so they must be read without a warning as well
        // as without an error.
        EXPECT_TRUE(m.warnings.empty());
    }
}

// Names of any length and any printable character, quotes too, are kept
// whole; a fixed-form name keeps its blanks.
TEST(MpsReader, NamesOfAnyLengthAndQuotesAreKeptWhole) {
    const std::string long_row = "a_row_whose_name_is_longer_than_thirty_two_characters";
    // Quotes do not group or end a name, and a percent sign, a tilde or a dollar sign inside a
    // name is an ordinary character. In particular the $ in the middle of the last column name
    // must not start a comment.
    const MpsModel m = read_ok("NAME q\nROWS\n N obj\n L " + long_row + "\n G it's_\"quoted\"\nCOLUMNS\n"
                               " x\"1\" obj 1 " + long_row + " 1\n x\"1\" it's_\"quoted\" 1\n"
                               " %percent~and$dollar obj 2\nRHS\n " + long_row + " 4\nENDATA\n");
    EXPECT_EQ(row(m, long_row).rhs, 4.0);
    EXPECT_EQ(row(m, "it's_\"quoted\"").kind, MpsRowKind::greater);
    EXPECT_EQ(column(m, "x\"1\"").entries.size(), 2u);
    EXPECT_EQ(column(m, "%percent~and$dollar").cost, 2.0);
}

// A range on a free row has no limits to widen: it is passed over, with a
// warning naming the file, the line and the row; the rest of the line counts.
TEST(MpsReader, ARangeOnAFreeRowIsIgnoredWithAWarning) {
    const MpsModel m = read_ok("NAME r\nROWS\n N obj\n N other\n L c\nCOLUMNS\n x obj 1 c 1\nRHS\n c 5\n"
                               "RANGES\n rng obj 3 c 2\n rng other 1\nENDATA\n");
    ASSERT_EQ(m.warnings.size(), 2u);
    EXPECT_EQ(m.warnings[0], "t.mps:11: warning: a range on the free row obj means nothing: it is ignored");
    EXPECT_EQ(m.warnings[1], "t.mps:12: warning: a range on the free row other means nothing: it is ignored");
    EXPECT_FALSE(row(m, "obj").ranged);
    EXPECT_EQ(row(m, "c").lower(), 3.0);  // the range of c on the same line is read
    EXPECT_EQ(row(m, "c").upper(), 5.0);
}

// Columns between INTORG and INTEND start with the bounds [0, 1], as glpsol
// gives them; each BOUNDS line changes only the bound it names (so LO 2
// alone leaves the upper bound 1). Outside the markers the defaults stay.
TEST(MpsReader, IntegerColumnsStartWithTheBoundsZeroAndOne) {
    // The two pairs of markers are spelled in the free and in the column layout, and both must
    // switch the integer state on and off. No case repairs a crossed pair of bounds: lo ends with
    // [2, 1]. A negative UP still drops the lower bound, as outside the markers, because the
    // starting 0 does not count as given.
    const MpsModel m = read_ok(
        "NAME IB\nROWS\n N obj\n L c\nCOLUMNS\n M1 'MARKER' 'INTORG'\n"
        " none obj 1 c 1\n lo obj 1 c 1\n up obj 1 c 1\n mi obj 1 c 1\n pl obj 1 c 1\n fr obj 1 c 1\n upneg obj 1 c 1\n"
        " M2 'MARKER' 'INTEND'\n after obj 1 c 1\n"
        "    M3        'MARKER'                 'INTORG'\n    fixed     obj       1\n"
        "    M4        'MARKER'                 'INTEND'\n"
        "RHS\n RHS c 10\nBOUNDS\n LO BND lo 2\n UP BND up 5\n MI BND mi\n PL BND pl\n FR BND fr\n UP BND upneg -3\n"
        "ENDATA\n");
    const double inf = vx::MPS_INFINITY;
    struct Case {
        const char* col;
        double lower, upper;
        bool integer;
    } cases[] = {
        {"none", 0, 1, true},   {"lo", 2, 1, true},     {"up", 0, 5, true},          {"mi", -inf, 1, true},
        {"pl", 0, inf, true},   {"fr", -inf, inf, true}, {"upneg", -inf, -3, true},  {"after", 0, inf, false},
        {"fixed", 0, 1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(column(m, c.col).lower, c.lower) << c.col;
        EXPECT_EQ(column(m, c.col).upper, c.upper) << c.col;
        EXPECT_EQ(column(m, c.col).integer, c.integer) << c.col;
    }
}
}  // namespace

namespace {

// The Netlib models of data/netlib: rows (without the objective), columns
// and nonzeros (without the objective's) as their README gives them.
TEST(MpsReader, NetlibModelsReadWithTheirPublishedSizes) {
    struct Case {
        const char* model;
        size_t rows, columns, nonzeros;
    } cases[] = {
        {"afiro", 27, 32, 83},     {"sc50a", 50, 48, 130},    {"sc50b", 50, 48, 118},    {"kb2", 43, 41, 286},
        {"adlittle", 56, 97, 383}, {"blend", 74, 83, 491},    {"share2b", 96, 79, 694},  {"sc105", 105, 103, 280},
        {"recipe", 91, 180, 663},  {"boeing2", 166, 143, 1196},
    };
    for (const Case& c : cases) {
        const std::string path = std::string(VX_SOURCE_DIR) + "/data/netlib/" + c.model + ".mps";
        vx::MpsModel m;
        vx::MpsError e;
        // ASSERT ends the whole test at the first model that cannot be read, so the models after
        // it are not tried in that run.
        ASSERT_TRUE(vx::mps_read_bytes(vx::test::read_file(path), path, m, e)) << e.text();
        size_t rows = 0, nonzeros = 0;
        // Adds 1 for each row that is not free, which leaves out the objective and any further N
        // row.
        for (const auto& r : m.rows) rows += r.kind != vx::MpsRowKind::free;
        // Costs are not among the entries, but numbers in further N rows are, so those have to be
        // left out here to match the published counts.
        for (const auto& col : m.columns)
            for (const auto& en : col.entries) nonzeros += m.rows[static_cast<size_t>(en.row)].kind != vx::MpsRowKind::free;
        EXPECT_EQ(rows, c.rows) << c.model;
        EXPECT_EQ(m.columns.size(), c.columns) << c.model;
        EXPECT_EQ(nonzeros, c.nonzeros) << c.model;
        EXPECT_GE(m.objective, 0) << c.model;
    }
}

// A source of a model's bytes that gives `head` and then, for ever, `tail`
// over and over, a chunk at a time, counting what it gave.
constexpr const char* FREE_AFTER_ENDATA_MODEL =
    "NAME M\nROWS\n N COST\n L R1\nCOLUMNS\n X COST 1 R1 1\nRHS\n RHS R1 2\nENDATA\n";

// The function from source() keeps a pointer to this object, so the object must stay in place and
// outlive it. The tail must not be empty, because its size is a divisor. The source has no end and
// no failure: it fills the whole buffer on each call, so only the reader can stop the reading.
struct EndlessSource {
    std::string head, tail;
    uint64_t given = 0;
    vx::MpsSource source() {
        return [this](char* buffer, size_t size) -> long {
            size_t n = 0;
            while (n < size) {
                const std::string& from = given < head.size() ? head : tail;
                // The position within the current text. With a head of 7 bytes and the tail "ROWS
                // " of 5, given = 14 leads to (14 - 7) % 5 = 2, so the copy goes on at "WS ".
                const size_t at = given < head.size() ? given : (given - head.size()) % tail.size();
                // Never more than the buffer still takes or than is left of the current text. The
                // loop then comes round for the next text, so one call can cross from the head
                // into the tail.
                const size_t take = std::min(size - n, from.size() - at);
                std::memcpy(buffer + n, from.data() + at, take);
                n += take;
                given += take;
            }
            return static_cast<long>(n);
        };
    }
};

// Each source is endless, so a reader that first took in the whole file would never return. A
// refusal must come soon after the bad line, a line without an end must be stopped by the limit on
// its length, and endless short lines by the limit on the whole model. After ENDATA the reader
// must not look further: the text there holds a control byte that would be refused in the model.
TEST(MpsStream, AModelIsReadOnlyAsFarAsItNeeds) {
    const std::string comment = "* more of the file\n";
    struct Case {
        const char* meaning;
        std::string head, tail;
        bool accepted;
        int line;
        const char* reason;
        uint64_t most_read;  // bytes the reader may draw from the source
    };
    const uint64_t chunk = 64 * 1024;
    const Case cases[] = {
        {"a bad line 3 before endless text", "NAME M\nROWS\n Q  R1\n", comment, false, 3, "unknown", 2 * chunk},
        {"a zero byte on line 2 before endless text", "NAME M\n\x01\n", comment, false, 2, "byte 1", 2 * chunk},
        {"a line without an end", "NAME M\n", "ROWS ", false, 2, "a line longer than 65536 bytes", 2 * chunk},
        {"a zero byte in a line without an end", "NAME M\nROWS ", std::string(1, '\0'), false, 2, "byte 0", 2 * chunk},
        {"endless comments past the cap", "NAME M\n", comment, false, 0, "larger than 256 MB",
         vx::MPS_MAX_MODEL_BYTES + 2 * chunk},
        {"a whole model before endless text", FREE_AFTER_ENDATA_MODEL, "garbage \x01\n", true, 0, "", 2 * chunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meaning);
        // Made anew for each case, so its count starts at 0, and it lives through the call that
        // reads from it.
        EndlessSource from{c.head, c.tail};
        MpsModel m;
        vx::MpsError e;
        EXPECT_EQ(vx::mps_read_source(from.source(), "s.mps", m, e), c.accepted) << e.text();
        if (!c.accepted) {
            if (c.line > 0) {
                EXPECT_EQ(e.line, c.line) << e.text();
            }
            EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.text();
            EXPECT_TRUE(m.rows.empty());
        } else {
            EXPECT_EQ(m.columns.size(), 1u);
        }
        // Checked for accepted and refused models alike: the right answer is not enough if it took
        // too much reading.
        EXPECT_LE(from.given, c.most_read);
    }
}

TEST(MpsStream, AFileThatCannotBeReadIsRefusedAtTheLineItReached) {
    int calls = 0;
    // The first call gives two whole lines and the next one reports a failure by a negative
    // result. The counter is captured by reference so that it keeps its value from call to call.
    const vx::MpsSource failing = [&calls](char* buffer, size_t size) -> long {
        if (calls++ > 0) return -1;
        const std::string head = "NAME M\nROWS\n";
        const size_t n = std::min(size, head.size());
        std::memcpy(buffer, head.data(), n);
        return static_cast<long>(n);
    };
    MpsModel m;
    vx::MpsError e;
    EXPECT_FALSE(vx::mps_read_source(failing, "s.mps", m, e));
    EXPECT_EQ(e.text(), "s.mps:3: the file cannot be read");
}

}  // namespace

// The LP format in the library: a model file's form told by its first lines
// and its name, the LP writer read back by GLPK's reader (names it could not
// take, ranged and free rows, the constant, integer columns), an LP model
// compressed with gzip, and GLPK kept off the terminal.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "models/lp_format.h"
#include "models/model_file.h"
#include "tests/support/files.h"

namespace {

using vx::ModelForm;

// A line that is recognised outweighs the file's name: "NAME t" in t.lp is still an MPS model. The
// extension settles it when that line says nothing, as "hello" in model.LP does, with case ignored
// and a trailing .gz looked through. The heads go in as strings, so no such files need to exist.
TEST(ModelForm, IsToldByTheFirstLineThatIsNoCommentThenByTheName) {
    struct Case {
        const char* meaning;
        std::string head;
        const char* file;
        ModelForm form;
        // For LP and MPS text, the 1-based number of the line that told the form: a comment, a
        // blank line and a second comment put Maximize on 4. An empty head gives 1.
        int line;
    };
    const Case cases[] = {
        {"an LP model after its comments", "\\* Problem: t *\\\n\n\\ more\nMaximize\n obj: x\n", "t.txt", ModelForm::lp, 4},
        {"min in any case", "  MIN obj: x\n", "t", ModelForm::lp, 1},
        {"minimum", "minimum\n", "t", ModelForm::lp, 1},
        {"an MPS model after its comments", "* comment\n\nNAME t\nROWS\n", "t.lp", ModelForm::mps, 3},
        {"ROWS first", "ROWS\n N obj\n", "t", ModelForm::mps, 1},
        {"OBJSENSE first", "OBJSENSE\n    MAX\n", "t", ModelForm::mps, 1},
        {"a plan of the system's own", "\nVORTALINE PLAN\nOBJECTIVE P MAX\n", "t.lp", ModelForm::native_plan, 1},
        {"other text named .lp", "hello\n", "model.LP", ModelForm::lp, 1},
        {"other text named .lp.gz", "hello\n", "dir/model.lp.gz", ModelForm::lp, 1},
        {"other text named .mps", "hello\n", "model.mps", ModelForm::mps, 1},
        {"other text with another name", "\n\nhello\n", "model.txt", ModelForm::unknown, 3},
        {"a word that only starts like a sense", "minimal\n", "model", ModelForm::unknown, 1},
        {"an empty file", "", "model", ModelForm::mps, 1},
        {"an empty file named .lp", "", "model.lp", ModelForm::lp, 1},
    };
    for (const Case& c : cases) {
        // No case expects 0, so a call that leaves the line unset fails.
        int line = 0;
        EXPECT_EQ(vx::model_form(c.head, c.file, &line), c.form) << c.meaning;
        EXPECT_EQ(line, c.line) << c.meaning;
    }
}

// A model with what the LP form says another way.
vx::MpsModel awkward_model() {
    vx::MpsModel m;
    m.name = "awkward";
    m.sense = vx::MpsSense::maximize;
    // An index into m.rows, as are the row numbers in the column entries below. The order of the
    // row() calls therefore matters: the objective must be added first.
    m.objective = 0;
    m.objective_constant = 7.5;
    auto row = [&m](const std::string& name, vx::MpsRowKind kind, double rhs, double range = 0, bool ranged = false) {
        vx::MpsRow r;
        r.name = name;
        r.kind = kind;
        r.rhs = rhs;
        r.range = range;
        r.ranged = ranged;
        m.rows.push_back(r);
    };
    row(" max: PROFIT", vx::MpsRowKind::free, 0);
    // Once its blank becomes an underscore this name collides with the next row's, which is valid
    // as it stands. The valid one keeps its name and this one gets a suffix.
    row("a b", vx::MpsRowKind::less, 4);
    row("a_b", vx::MpsRowKind::greater, -2);
    row("end", vx::MpsRowKind::equal, 3, -2, true);  // [1, 3]
    row("note", vx::MpsRowKind::free, 0);
    // A less row's range reaches down from its right-hand side, 10 - 4 = 6; the negative range on
    // the equality above does the same, 3 - 2 = 1.
    row("1st", vx::MpsRowKind::less, 10, 4, true);  // [6, 10]
    auto column = [&m](const std::string& name, double cost, double lower, double upper,
                       std::vector<vx::MpsEntry> entries, bool integer = false) {
        vx::MpsColumn c;
        c.name = name;
        c.cost = cost;
        c.lower = lower;
        c.upper = upper;
        c.entries = std::move(entries);
        c.integer = integer;
        m.columns.push_back(c);
    };
    // Each entry is a row index and a coefficient, so {5, 1} puts this column in the row "1st".
    column("@1 #2", 3, 0, vx::MPS_INFINITY, {{1, 1}, {2, 1}, {3, 1}, {5, 1}});
    column("free", -1, -vx::MPS_INFINITY, vx::MPS_INFINITY, {{1, 2}, {4, 1}});
    // With no cost this column might go unmentioned in an objective, yet it must come back third,
    // ahead of ".5", which has a cost but no entries.
    column("x:y", 0, -vx::MPS_INFINITY, 5, {{2, -1.25}}, true);
    column(".5", 0.1, -3, -3, {});
    return m;
}

// Writes the awkward model, reads the text back and compares by position, so the order of rows and
// columns must survive as well as their values.
TEST(LpWrite, ReadsBackThroughGlpksReaderWithTheSameRowsColumnsAndBounds) {
    const vx::MpsModel m = awkward_model();
    const std::string text = vx::lp_write(m);
    vx::MpsModel back;
    vx::MpsError error;
    ASSERT_TRUE(vx::lp_read_text(text, "awkward.lp", back, error)) << error.text() << "\n" << text;
    EXPECT_EQ(back.sense, vx::MpsSense::maximize);
    // The names GLPK cannot read are written changed, each one apart.
    ASSERT_EQ(back.rows.size(), m.rows.size()) << text;
    // Blanks and colons turn into underscores, while a keyword such as end or a leading digit gets
    // an underscore in front.
    const char* row_names[] = {"_max__PROFIT", "a_b~1", "a_b", "_end", "note", "_1st"};
    for (size_t i = 0; i < m.rows.size(); ++i) {
        EXPECT_EQ(back.rows[i].name, row_names[i]) << text;
        // Row 0 is the objective; its name is compared but not its limits.
        if (i == 0) continue;
        // The rows' limits; the ranged ones as equalities with their own column.
        const bool ranged = m.rows[i].ranged;
        EXPECT_EQ(back.rows[i].lower(), m.rows[i].lower()) << m.rows[i].name;
        // A ranged row comes back with both limits at its lower one: 1 for "end", 6 for "1st". The
        // width of the range moves to the added column.
        EXPECT_EQ(back.rows[i].upper(), ranged ? m.rows[i].lower() : m.rows[i].upper()) << m.rows[i].name;
    }
    EXPECT_EQ(back.rows[4].kind, vx::MpsRowKind::free);  // written >= -1E+30, read as no limit
    // The model's columns, then one per ranged row and the constant's.
    ASSERT_EQ(back.columns.size(), m.columns.size() + 3) << text;
    // The number in ~r_3 and ~r_5 is the ranged row's zero-based position in the model.
    const char* column_names[] = {"@1_#2", "_free", "x_y", "_.5", "~r_3", "~r_5", "~constant"};
    for (size_t j = 0; j < back.columns.size(); ++j) EXPECT_EQ(back.columns[j].name, column_names[j]) << text;
    for (size_t j = 0; j < m.columns.size(); ++j) {
        const vx::MpsColumn& a = m.columns[j];
        const vx::MpsColumn& b = back.columns[j];
        // The comparison is exact, so a cost such as 0.1 must be written with enough digits to
        // give the same double again.
        EXPECT_EQ(b.cost, a.cost) << a.name;
        EXPECT_EQ(b.lower, a.lower) << a.name;
        EXPECT_EQ(b.upper, a.upper) << a.name;
        EXPECT_EQ(b.integer, a.integer) << a.name;
        ASSERT_EQ(b.entries.size(), a.entries.size()) << a.name;
        for (size_t k = 0; k < a.entries.size(); ++k) {
            EXPECT_EQ(b.entries[k].row, a.entries[k].row) << a.name;
            EXPECT_EQ(b.entries[k].value, a.entries[k].value) << a.name;
        }
    }
    // ~r_3: row "end" in [1, 3] is end - r = 1 with r in [0, 2]; ~r_5 likewise [0, 4].
    const vx::MpsColumn& r3 = back.columns[4];
    EXPECT_EQ(r3.lower, 0);
    EXPECT_EQ(r3.upper, 2);
    ASSERT_EQ(r3.entries.size(), 1u);
    EXPECT_EQ(r3.entries[0].row, 3);
    EXPECT_EQ(r3.entries[0].value, -1);
    EXPECT_EQ(back.columns[5].upper, 4);
    // Fixed at 1 with a cost of 7.5, this column adds 7.5 to the objective of every solution,
    // which is what the constant did.
    const vx::MpsColumn& constant = back.columns[6];
    EXPECT_EQ(constant.cost, 7.5);
    EXPECT_EQ(constant.lower, 1);
    EXPECT_EQ(constant.upper, 1);
    // What it did, said in the file's first lines.
    EXPECT_NE(text.find("\\ row \" max: PROFIT\" is written _max__PROFIT\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\\ the objective's constant is the cost of the column ~constant, fixed at 1\n"),
              std::string::npos)
        << text;
}

// The text as gzip writes it.
std::string gzipped(const std::string& text) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer must hold the whole result, because deflate is called once with Z_FINISH and has
    // to reach Z_STREAM_END. The unused tail is cut off afterwards by total_out.
    std::string out(deflateBound(&zs, text.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Hands out the bytes in pieces as the reader asks: 10 bytes read 4 at a time give 4, 4, 2 and
// then 0 for the end. Both arguments are captured by reference, so they must outlive the returned
// source, and at must start at 0.
vx::MpsSource source_of(const std::string& bytes, size_t& at) {
    return [&bytes, &at](char* out, size_t size) -> long {
        const size_t n = std::min(size, bytes.size() - at);
        bytes.copy(out, n, at);
        at += n;
        return static_cast<long>(n);
    };
}

TEST(ModelFile, AnLpModelCompressedWithGzipIsReadAsThePlainOne) {
    std::string text = "\\ a model\nminimize\n cost: 2 x + 3 y\nsubject to\n";
    for (int k = 0; k < 6000; ++k) text += " c" + std::to_string(k) + ": x + y >= " + std::to_string(k % 7) + "\n";
    text += "bounds\n y <= 4\nend\n";
    vx::MpsModel plain, packed;
    vx::MpsError error;
    ModelForm form = ModelForm::unknown;
    size_t at = 0;
    const std::string bytes = gzipped(text);
    ASSERT_GT(text.size(), vx::MODEL_FORM_HEAD_BYTES);  // the head alone does not hold it
    // The name without .gz has no telling extension, so the form has to come from the decompressed
    // text.
    ASSERT_TRUE(vx::read_model_source(source_of(bytes, at), "m.gz", packed, error, &form, 10000)) << error.text();
    EXPECT_EQ(form, ModelForm::lp);
    ASSERT_TRUE(vx::lp_read_text(text, "m", plain, error, 10000)) << error.text();
    // The objective and the 6000 constraints.
    ASSERT_EQ(packed.rows.size(), 6001u);
    ASSERT_EQ(packed.columns.size(), plain.columns.size());
    EXPECT_EQ(packed.rows.back().name, "c5999");
    EXPECT_EQ(packed.rows.back().rhs, plain.rows.back().rhs);
    // The bound on y stands after all the constraints, so finding it shows that the text was read
    // to its end.
    EXPECT_EQ(packed.columns[1].upper, 4);
}

// The bytes taken to tell the form must still reach the parser, joined to the rest without a loss.
// A line dropped or split where they meet would upset the counts of rows or entries, and the
// right-hand side of the last row shows that the end was reached.
TEST(ModelFile, AnMpsModelIsReadWholeAfterItsHead) {
    std::string text = "NAME big\nROWS\n N obj\n";
    for (int k = 0; k < 6000; ++k) text += " G r" + std::to_string(k) + "\n";
    text += "COLUMNS\n";
    for (int k = 0; k < 6000; ++k) text += " x r" + std::to_string(k) + " 1\n";
    text += "RHS\n rhs r5999 5\nENDATA\n";
    ASSERT_GT(text.size(), vx::MODEL_FORM_HEAD_BYTES);
    vx::MpsModel m;
    vx::MpsError error;
    size_t at = 0;
    // A caller that does not need the form passes null for it.
    ASSERT_TRUE(vx::read_model_source(source_of(text, at), "big.txt", m, error, nullptr, 10000)) << error.text();
    ASSERT_EQ(m.rows.size(), 6001u);
    EXPECT_EQ(m.rows.back().rhs, 5);
    EXPECT_EQ(m.columns[0].entries.size(), 6000u);
}

// GLPK prints what it reads and why it refuses; none of it reaches standard
// output, and each read finds GLPK as fresh as the first.
TEST(LpRead, GlpkSaysNothingOnTheTerminalAndKeepsNoStateBetweenReads) {
    vx::test::TempDir dir("lpquiet");
    const std::string captured = (dir / "stdout.txt").string();
    // Text still buffered from earlier output would otherwise land in the captured file.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE* f = std::fopen(captured.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Redirecting the descriptor, not just the stream, also catches output that bypasses this
    // program's stdio buffer.
    dup2(fileno(f), STDOUT_FILENO);
    vx::MpsModel m;
    vx::MpsError bad, good;
    const bool refused = vx::lp_read_text("min\n obj: x +\nst\n c: x >= 1\nend\n", "bad.lp", m, bad);
    // Reads into the same model straight after a refusal: the two rows and the name checked below
    // must come from this text alone.
    const bool read = vx::lp_read_text("max\n p: x\nst\n c: x <= 1\nend\n", "good.lp", m, good);
    // Must come before the descriptor is restored, or buffered output would go to the terminal and
    // the captured file would look empty.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(f);
    // The checks wait until standard output is back, since a failure message printed earlier would
    // go into the captured file.
    EXPECT_FALSE(refused);
    EXPECT_EQ(bad.text(), "bad.lp:3: missing variable name");
    EXPECT_TRUE(read) << good.text();
    EXPECT_EQ(m.rows.size(), 2u);
    EXPECT_EQ(m.rows[0].name, "p");
    EXPECT_EQ(m.name, "good");
    EXPECT_EQ(vx::test::read_file(captured), "");
}

}  // namespace

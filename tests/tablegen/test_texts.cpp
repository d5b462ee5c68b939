// The generator's own texts as the system shows them, byte for byte: the
// abort messages with their highlight toggles (08h), the frame-line texts
// and the labels of the data kinds and row types.
#include <gtest/gtest.h>

#include <string>

#include "matrix/matrix.h"
#include "tablegen/texts.h"

namespace vx {
namespace {

// Kept apart from the text because a hex escape takes in every hex digit after it: "\x08ERROR"
// would read the E as part of the number. As a std::string it also lets + join the literals around
// it.
const std::string H = "\x08";

TEST(GeneratorTexts, AbortMessages) {
    EXPECT_EQ(MESSAGE_MALFORMED, "<abort> " + H + "ERROR (internal EQUATION is malformed)" + H + ", verify data!");
    EXPECT_EQ(MESSAGE_DATA_ERROR, "<abort> " + H + "ERROR detected in DATA" + H + " (see.SCREEN 2), correct!");
    EXPECT_EQ(MESSAGE_NOT_OPTIMIZED, "<abort> " + H + "ERROR, Equation SETUP" + H + ", master PLAN not yet OPTIMIZED!");
    // Two highlighted stretches need four toggles; an odd count would leave the highlight on after
    // the text.
    EXPECT_EQ(MESSAGE_NAMES_OVERFLOW,
              "<abort> " + H + "PROBLEM too LARGE" + H + "! space for " + H + "NAMEs" + H + " overflowed");
    EXPECT_EQ(MATRIX_OVERFLOW_MESSAGE,
              "<abort> " + H + "PROBLEM too LARGE" + H + "! space for " + H + "MATRIX" + H + " overflowed");
}

TEST(GeneratorTexts, FrameLine) {
    EXPECT_EQ(STATUS_PASS_2, "TABLEAU-GEN. PASS 2");
    EXPECT_EQ(STATUS_COUNTS, std::string("equations:") + std::string(6, ' ') + "variables:" + std::string(4, ' '));
    EXPECT_EQ(STATUS_CREATING_MASTER, "(Creating master PLAN)");
    EXPECT_EQ(STATUS_UPDATING_MASTER, "(Updating master PLAN)");
    // The double space keeps this text at 22 characters like the two above, so any of the three
    // fully covers another at the same column.
    EXPECT_EQ(STATUS_NEW_MATRIX, "(Creating  NEW matrix)");
    EXPECT_EQ(STATUS_PASS_2_COLUMN, 2);
    EXPECT_EQ(STATUS_COUNTS_COLUMN, 48);
    EXPECT_EQ(STATUS_PHASE_COLUMN, 22);
    // The columns follow from the counts text: begun at 48, its 10-character "equations:" ends
    // before 58, and 6 blanks plus "variables:" lead to 74.
    EXPECT_EQ(STATUS_ROWS_COLUMN, 58);
    EXPECT_EQ(STATUS_COLUMNS_COLUMN, 74);
}

TEST(GeneratorTexts, LabelsOfTheDataKindsAndRowTypes) {
    const char* kinds[] = {"       price data: ", "       cost  data: ", "   low limit data: ",
                           "  high limit data: ", "   fix limit data: ", " range limit data: ",
                           "  binary variable: ", " integer variable: ", "semi-con.variable: "};
    // Kinds count from 1, so entry 0 of the table is not checked here.
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(DATA_KIND_LABEL[k], kinds[k - 1]) << k;
        EXPECT_EQ(DATA_KIND_LABEL[k].size(), 19u) << k;
    }
    const char* types[] = {"<APLYcost>", "<XFERcost>", "<..NULL..>", "<Maximize>", "<Minimize>",
                           "<LE>",       "<EQ>",       "<GE>",       "<RN>",       "<EQ>"};
    // Row types start at -2, hence the shift: type 3 is entry 5, "<LE>". Types 4 and 7 share
    // "<EQ>", so a label alone does not identify its type.
    for (int t = -2; t <= 7; ++t) EXPECT_EQ(ROW_TYPE_LABEL[t + 2], types[t + 2]) << t;
}

}  // namespace
}  // namespace vx

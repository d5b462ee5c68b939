// The tableau report VX.SC4, byte for byte against a fixture written out by
// hand, its limit texts, the warnings, and no report without the flag.
#include <gtest/gtest.h>

#include <string>

#include "common/runstate.h"
#include "common/start_constants.h"
#include "tablegen/generator.h"
#include "tests/tablegen/tablegen_fixture.h"

namespace vx {
namespace {

using test::crlf;

class Report : public test::GeneratorInProcess {};

// A name in its 13-character field and the ": " after it.
std::string field(const std::string& name) { return name + std::string(13 - name.size(), ' ') + ": "; }
// A bound entry in its 24 characters.
std::string entry(const std::string& text) { return text + std::string(24 - text.size(), ' '); }

// Seven columns; the objective, a row of long terms, an LE row with -2.5, a
// single-entry row (taken out), a range row holding an element of 5E-09,
// a row that nothing touches; bounds of 1E+38, a fix, a high and a binary.
TEST_F(Report, TheSectionsOfASmallModel) {
    set_model({{"zero", "rng", "one", "cap", "big", " min: COST  "}, {"#7", "#6", "#5", "#4", "#3", "#2", "#1"}});
    std::string data =
        "1,4,1,1,0,3\r\n1,4,2,2,0,1\r\n"
        "1,6,1,3,\"cap\",1,0,1\r\n1,6,4,3,\"cap\",1,0,-2.5\r\n1,6,0,3,\"cap\",2,0,10\r\n"
        "1,6,2,6,\"rng\",1,0,1\r\n1,6,3,6,\"rng\",1,0,5E-09\r\n1,6,0,6,\"rng\",2,2,8\r\n"
        "1,6,5,3,\"one\",1,0,2\r\n"
        "1,4,1,3,0,5\r\n1,4,3,5,0,1\r\n1,4,6,4,0,4\r\n1,4,7,7,0,0\r\n";
    for (int j = 1; j <= 7; ++j) data += "1,6," + std::to_string(j) + ",5,\"big\",1,0,12345.5\r\n";
    data += "1,6,0,5,\"big\",2,0,1\r\n";
    write_data(data);
    ASSERT_EQ(generate(), "");

    const std::string heading = "      ..........master plan no:  7   scenario no:  1 ............";
    const std::string big_term = " + 12345.5*(#";
    EXPECT_EQ(home_file("VX.SC4"),
              crlf({
                  "",
                  heading,
                  "",
                  "\x08.....master plan.....  M A T R I X   (T A B L E A U)\x08",
                  "",
                  "\x08...V A R I A B L E S...(COLUMNS) =  7 \x08",
                  "",
                  " : " + field("#1") + field("#2") + field("#3") + field("#4") + field("#5"),
                  " : " + field("#6") + field("#7") + field("") + field("") + field(""),
                  "",
                  // m = 6 less the row taken out; the untouched row of type 0 is counted, not listed.
                  "\x08...C O N S T R A I N T S..(ROWS) =  5 \x08",
                  "",
                  " : " + field(" min: COST  ") + field("big") + field("cap") + field("rng") + field(""),
                  "",
                  "\x0C",
                  "",
                  "",
                  heading,
                  "",
                  "\x08...B O U N D S..(VARIABLES WITH LIMITS)...\x08",
                  "",
                  "   " + entry(" (#1)=5:..none..") + entry(" (#3)=1:1") + entry(" (#6)=0:4"),
                  "   " + entry(" (#7)=0:1"),
                  "",
                  "\x0C",
                  "",
                  "",
                  heading,
                  "",
                  "\x08...E Q U A T I O N S..(BY CONSTRAINTS)...\x08",
                  "",
                  "",
                  "",
                  "\x08 ROW:    min: COST   \x08  <Minimize>  ",
                  "    + 3*(#1) - 1*(#2)",
                  "",
                  "\x08 ROW:   big          \x08  <GE>  RHS= 1",
                  "   " + big_term + "1)" + big_term + "2)" + big_term + "3)" + big_term + "4)",
                  "   " + big_term + "5)" + big_term + "6)" + big_term + "7)",
                  "",
                  "\x08 ROW:   cap          \x08  <LE>  RHS= 10",
                  "    + 1*(#1) - 2.5*(#4)",
                  "",
                  "\x08 ROW:   rng          \x08  <RN>  RHS= 2:8",
                  "    + 1*(#2)",
                  "",
                  "\x0C",
                  "\x1A",
              }));
    // The element of 5E-09 is in VX.MTC all the same: rng's header counts two.
    const std::vector<uint8_t> mtc = test::read_bytes(home() / "VX.MTC");
    ASSERT_GE(mtc.size(), 6u * 16);
    EXPECT_EQ(mtc[6 * 14], 5);  // the header after the 3 + 8 + 3 records of rows 1 to 3
    EXPECT_EQ(mtc[6 * 14 + 2], 2);
}

TEST_F(Report, WithoutBoundsAllVariablesAreUnbounded) {
    set_model({{" min: COST  ", "cap"}, {}});
    run.session_mode = 0;  // from the utility menu: the report whatever the option bits
    run.option_bits = 0;
    write_data("");
    EXPECT_EQ(generate(), std::string("<abort> \x08" "ERROR detected in DATA" "\x08" " (see.SCREEN 2), correct!"));
    set_model({{" min: COST  ", "cap"}, {"#1"}});
    run.session_mode = 0;
    run.option_bits = 0;
    write_data("1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,3\r\n");
    ASSERT_EQ(generate(), "");
    const std::string report = home_file("VX.SC4");
    EXPECT_NE(report.find(crlf({"\x08...B O U N D S..(VARIABLES WITH LIMITS)...\x08", "", "",
                                "      ALL VARIABLES!!    U N B O U N D E D", "\x0C"})),
              std::string::npos);
}

// A model without columns (a scenario of a master plan that has none): one
// line of five empty fields, no " : " and no empty line before it.
TEST_F(Report, WithoutColumnsTheVariablesAreOneLineOfEmptyFields) {
    test::write_file(data_dir() / "P0007-01.ML", crlf({"1,0,0", "\"cap\",3,1,1", "\x1A"}));
    test::write_file(data_dir() / "P0007-01.MT", std::string("\x0F\x27\0\0\0\0", 6));
    set_model({{"cap"}, {}}, 2);
    write_data("");
    ASSERT_EQ(generate(), "");
    const std::string empty_fields = field("") + field("") + field("") + field("") + field("");
    EXPECT_NE(home_file("VX.SC4").find(crlf({"\x08...V A R I A B L E S...(COLUMNS) =  0 \x08", empty_fields, "",
                                             "\x08...C O N S T R A I N T S..(ROWS) =  1 \x08", "", " : " + field("cap") +
                                             field("") + field("") + field("") + field(""), ""})),
              std::string::npos)
        << home_file("VX.SC4");
}

TEST_F(Report, NoReportWithoutItsFlag) {
    set_model({{" min: COST  ", "cap"}, {"#1"}});
    run.option_bits = 8 + 16;
    write_data("1,6,1,3,\"cap\",1,0,1\r\n");
    ASSERT_EQ(generate(), "");
    EXPECT_FALSE(test::exists(home() / "VX.SC4"));
}

TEST_F(Report, WarningsNameTheColumnTheMasterPlanLacks) {
    set_model({{" min: COST  ", "cap"}, {"#1"}});
    write_data("1,6,1,3,\"cap\",1,0,1\r\n1,6,0,3,\"cap\",2,0,1\r\n");
    ASSERT_EQ(generate(), "");
    set_model({{" min: COST  ", "cap"}, {"#1", "#2", "#3", "#4"}}, 2);
    write_data("1,4,2,6,-1,8\r\n1,4,3,2,0,5\r\n1,4,4,4,0,7\r\n1,4,1,4,0,9\r\n");
    ASSERT_EQ(generate(), "");
    const std::string report = home_file("VX.SC4");
    EXPECT_EQ(report.substr(0, report.find("\r\n      ..........master")),
              crlf({"",
                    "\x08..warning..: resource no: #2 was not previously defined in MASTER PLAN\x08",
                    "...........  range limit data:  0:8",
                    "",
                    "",
                    "\x08..warning..: resource no: #3 was not previously defined in MASTER PLAN\x08",
                    "...........        cost  data: -5",
                    "",
                    "",
                    "\x08..warning..: resource no: #4 was not previously defined in MASTER PLAN\x08",
                    "...........   high limit data:  7",
                    ""}));
    EXPECT_TRUE(gen.warnings_written);
}

TEST_F(Report, LimitTexts) {
    run.epsilon = EPSILON_VALUE;
    const struct {
        float lo, hi;
        const char* lo_text;
        const char* hi_text;
    } cases[] = {
        {0, PLUS_INFINITY, "0", "..none.."},
        {-5, -5, "0", "0"},
        {1E-07f, 1E-07f, "0", "0"},  // at or below epsilon
        {2.5, 10, "2.5", "10"},
        {1.5E-07f, 1E+37f, "1.5E-07", "1E+37"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(low_text(c.lo), c.lo_text) << c.lo;
        EXPECT_EQ(high_text(c.hi), c.hi_text) << c.hi;
    }
}

}  // namespace
}  // namespace vx

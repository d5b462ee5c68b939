// The stand-ins VX-STR and VX-UTL accept a hand-off and print the
// codes they received in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"

namespace {

struct StandinCase {
    const char* program;
    const char* code;
    const char* arg;
    const char* flag;
    const char* mode;
    const char* line;
};

// The second row has four different codes, so two of them swapped on the way would change the
// line.
const StandinCase standin_cases[] = {
    {"VX-STR", "99", "0", "0", "0", "VX-STR: handoff_code=99 handoff_arg=0 return_flag=0 session_mode=0\n"},
    {"VX-STR", "0", "3", "99", "4", "VX-STR: handoff_code=0 handoff_arg=3 return_flag=99 session_mode=4\n"},
    {"VX-UTL", "6", "8", "0", "0", "VX-UTL: handoff_code=6 handoff_arg=8 return_flag=0 session_mode=0\n"},
};

void PrintTo(const StandinCase& c, std::ostream* os) { *os << c.program << " " << c.code; }

class Standin : public ::testing::TestWithParam<StandinCase> {};

TEST_P(Standin, PrintsTheCodesItReceived) {
    vx::test::TempDir dir;
    const StandinCase& c = GetParam();
    vx::test::Child child;
    child.program = "prog_standin_caller";
    child.args = {c.program, c.code, c.arg, c.flag, c.mode};
    child.cwd = dir.path();
    // Variables inherited from the caller's environment could point the child at another hand-off
    // or another drive C:.
    child.unset = {"VX_HANDOFF", "VX_DRIVE_C"};
    const auto r = vx::test::run_child(child);
    // Checked first, since the exit status and output of a child that timed out say nothing about
    // the hand-off.
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(vx::test::exists(dir / "VX.HND"));  // taken over and deleted
}

// gtest allows only letters, digits and underscores in these names, hence the replaced hyphen. The
// index keeps the two VX-STR rows apart: VX_STR_0 and VX_STR_1.
INSTANTIATE_TEST_SUITE_P(Programs, Standin, ::testing::ValuesIn(standin_cases), [](const auto& info) {
    std::string name = std::string(info.param.program) + "_" + std::to_string(info.index);
    for (char& ch : name) {
        if (ch == '-') ch = '_';
    }
    return name;
});

TEST(StandinByPath, ANameWithADirectoryIsNoProgramAndIsError53) {
    // The program exists at that path; a hand-off by path must still refuse it.
    vx::test::TempDir dir;
    for (const std::string& name : {vx::test::bin_path("VX-STR"), std::string("./VX-STR"), std::string("..")}) {
        // Puts a real program at ./VX-STR in the child's directory, so the refusal is due to the
        // form of the name and not to a missing file.
        if (name == "./VX-STR") std::filesystem::copy_file(vx::test::bin_path("VX-STR"), dir / "VX-STR");
        vx::test::Child child;
        child.program = "prog_standin_caller";
        child.args = {name, "1", "2", "3", "4"};
        child.cwd = dir.path();
        child.unset = {"VX_HANDOFF"};
        const auto r = vx::test::run_child(child);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 1) << name;
        EXPECT_EQ(r.out, "") << name;
        // Only part of the error output is compared, but that part includes the name exactly as it
        // was passed.
        EXPECT_NE(r.err.find("PROG-CALLER: run-time error 53 (cannot start program " + name + ")"), std::string::npos)
            << r.err;
    }
}

TEST(StandinStartedByHand, FindsAllCodesZero) {
    vx::test::TempDir dir;
    vx::test::Child child;
    child.program = "VX-UTL";
    child.cwd = dir.path();
    // With no hand-off announced and an empty directory, the program has only the zeros of a fresh
    // record to print.
    child.unset = {"VX_HANDOFF"};
    const auto r = vx::test::run_child(child);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "VX-UTL: handoff_code=0 handoff_arg=0 return_flag=0 session_mode=0\n");
}

}  // namespace

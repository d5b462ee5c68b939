// A run-time error raised in a program's steps reaches its error trap with
// its number; without a trap, or when the trap fails, the program ends with
// the message on standard error.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"

namespace {

struct TrapCase {
    const char* mode;
    int exit_status;
    const char* out;
    const char* err;  // a part of standard error
};

const TrapCase trap_cases[] = {
    {"trap", 1, "trap: run-time error 53\n", ""},
    {"none", 1, "", "PROG-TRAP: run-time error 53 (NOSUCH.TXT"},
    {"failing", 1, "", "PROG-TRAP: run-time error 53 (NOSUCH.TXT: No such file or directory); the error trap failed with run-time error 57"},
    {"hand_over", 0, "VX-STR: handoff_code=53 handoff_arg=0 return_flag=0 session_mode=0\n", ""},
    {"internal", 1, "", "PROG-TRAP: internal error: a host fault"},
};

void PrintTo(const TrapCase& c, std::ostream* os) { *os << c.mode; }

class ErrorTrap : public ::testing::TestWithParam<TrapCase> {};

TEST_P(ErrorTrap, ReceivesTheNumber) {
    vx::test::TempDir dir;
    vx::test::Child child;
    child.program = "prog_error_trap";
    child.args = {GetParam().mode};
    child.cwd = dir.path();
    child.unset = {"VX_HANDOFF"};
    const auto r = vx::test::run_child(child);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, GetParam().exit_status) << r.err;
    EXPECT_EQ(r.out, GetParam().out);
    if (*GetParam().err) {
        EXPECT_NE(r.err.find(GetParam().err), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Traps, ErrorTrap, ::testing::ValuesIn(trap_cases),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace

// The hand-off between programs: the run record crosses bit for bit, the
// sender's files are closed, a fresh start finds everything zero, a damaged
// hand-off file is refused, and a program that does not exist is error 53.
#include <gtest/gtest.h>

#include <ostream>
#include <stdlib.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "common/handoff.h"
#include "common/program.h"
#include "common/runstate.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "support_runstate.h"
#include "tests/support/child.h"
#include "tests/support/files.h"

namespace {

// Parameters show by their name in the test output.
template <class T>
    requires requires(const T& t) { t.name; }
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the same namespace as
// the parameter structs. The constraint leaves types without a name member to GoogleTest's own
// printing.
void PrintTo(const T& t, std::ostream* os) {
    *os << t.name;
}

using vx::test::Child;
using vx::test::run_child;

// A drive C: and a current directory apart from it, both empty.
struct HandoffRun : ::testing::Test {
    // Declared before drive and cwd because their initialisers read it, and members are
    // initialised in the order of their declaration.
    vx::test::TempDir dir;
    std::string drive = dir / "C";
    std::string cwd = dir / "cwd";
    void SetUp() override {
        std::filesystem::create_directory(drive);
        std::filesystem::create_directory(cwd);
    }
    // The last argument reaches the receiver as VX_TEST_EXPECT and picks its check, "filled" or
    // "empty". The two unset variables must not leak in from the environment the tests run in, or
    // a plain start could look like a hand-off.
    Child child(const std::string& program, const std::string& expect) const {
        Child s;
        s.program = program;
        s.cwd = cwd;
        s.env = {{"VX_DRIVE_C", drive}, {"VX_TEST_EXPECT", expect}};
        s.unset = {"VX_HANDOFF", "VX_TEST_NEXT"};
        return s;
    }
};

TEST_F(HandoffRun, EveryFieldArrivesBitForBitAndTheSendersFilesAreClosed) {
    // One call covers the whole chain: the lines of sender and receiver are looked for in the same
    // captured output, and the one exit status includes the receiver's verdict.
    const auto r = run_child(child("prog_handoff_sender", "filled"));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("sender: handing over with 3 files open"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("receiver: all fields arrived as expected (filled)"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("differs"), std::string::npos) << r.out;
    // The hand-off file can lie on the home drive or in the current directory, so both places are
    // checked for a leftover.
    EXPECT_FALSE(vx::test::exists(drive + "/VX.HND"));
    EXPECT_FALSE(vx::test::exists(cwd + "/VX.HND"));
    // Both lines must be on disk in full; text the sender still held back when it handed over
    // would show here as a shorter file.
    EXPECT_EQ(vx::test::read_file(drive + "/SENDER.TXT"), "first line\r\nsecond line\r\n");
}

TEST_F(HandoffRun, TheReceiverNoticesARecordThatDidNotArrive) {
    // Started by hand, the receiver finds an empty record where it expects
    // the sender's: its check must fail, or the test above proves nothing.
    const auto r = run_child(child("prog_handoff_receiver", "filled"));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    // Two names are looked for, a single field and a table element, so the receiver's check has to
    // go on after its first mismatch and reach into the tables.
    EXPECT_NE(r.out.find("field differs: plan_number"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("field differs: value_table[2000]"), std::string::npos);
}

TEST_F(HandoffRun, AProgramStartedWithoutAHandoffFindsEverythingZeroAndEmpty) {
    const auto r = run_child(child("prog_handoff_receiver", "empty"));
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("all fields arrived as expected (empty)"), std::string::npos) << r.out;
}

TEST_F(HandoffRun, ARecordHandedOverIsNotEmpty) {
    // The "empty" check must see the sender's values as a fault.
    auto s = child("prog_handoff_sender", "empty");
    const auto r = run_child(s);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.out.find("field not empty: home_path"), std::string::npos) << r.out;
}

// A damaged hand-off file is refused before the program's steps run.
struct Damage {
    const char* name;
    // Takes the bytes of a good hand-off file by value, so each case changes its own copy and
    // returns what is to be written.
    std::string (*damage)(std::string good);
    bool deleted;  // a file that starts like a hand-off file is deleted; any other is left alone
};

// The deleted flag follows the first four bytes: "only_the_magic" keeps just those and is still
// deleted, while "wrong_magic" and "empty_file" lack them and stay. Bytes 20 and 21 set to 00h 80h
// form the little-endian word 8000h, which is -32768 as a signed length.
const Damage damages[] = {
    {"truncated_in_the_first_fields", [](std::string g) { return g.substr(0, 40); }, true},
    {"truncated_by_one_byte", [](std::string g) { return g.substr(0, g.size() - 1); }, true},
    {"only_the_magic", [](std::string g) { return g.substr(0, 4); }, true},
    {"wrong_magic", [](std::string g) { g[0] = 'X'; return g; }, false},
    {"wrong_version", [](std::string g) { g[4] = 2; return g; }, true},
    {"bytes_after_the_end", [](std::string g) { return g + "extra"; }, true},
    {"negative_text_length", [](std::string g) { g[20] = '\x00'; g[21] = '\x80'; return g; }, true},
    {"empty_file", [](std::string) { return std::string(); }, false},
};

// HandoffRun already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class DamagedHandoff : public HandoffRun, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedHandoff, IsRefusedWithAMessageAndNeverHalfRead) {
    auto state = std::make_unique<vx::RunState>();
    vxtest::fill_distinctive(*state);
    const auto bytes = vx::encode_run_state(*state);
    const std::string file = dir / "VX.HND";
    // The string is built from the iterator range, which keeps the zero bytes of the record;
    // building it from a C string would stop at the first one.
    vx::test::write_file(file, GetParam().damage(std::string(bytes.begin(), bytes.end())));

    auto s = child("prog_handoff_receiver", "empty");
    // child() lists VX_HANDOFF among the variables to unset, and this test passes that very
    // variable, so the list is emptied first.
    s.unset = {};
    s.env.emplace_back("VX_HANDOFF", file);
    const auto r = run_child(s);
    ASSERT_FALSE(r.timed_out);
    // Status 3 sets a refusal apart from a failed field check, which ends with 1.
    EXPECT_EQ(r.exit_status, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("PROG-RECEIVER: the hand-off file " + file + " is refused: "), std::string::npos) << r.err;
    // The receiver's own report starts with "receiver:" on standard output, so its absence shows
    // that the steps were not reached. The refusal is written in capitals and to standard error,
    // and cannot match here.
    EXPECT_EQ(r.out.find("receiver:"), std::string::npos) << "the steps ran: " << r.out;
    EXPECT_EQ(vx::test::exists(file), !GetParam().deleted);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedHandoff, ::testing::ValuesIn(damages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandoffRun, AHandoffFileThatCannotBeReadIsRefused) {
    auto s = child("prog_handoff_receiver", "empty");
    s.unset = {};
    // Nothing creates this file; the variable alone announces a hand-off, and the program must not
    // fall back to a fresh start with an empty record.
    s.env.emplace_back("VX_HANDOFF", dir / "MISSING.HND");
    const auto r = run_child(s);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_NE(r.err.find("is refused: it cannot be read"), std::string::npos) << r.err;
}

// In this process: start_program of a program that does not exist.
struct MissingProgram : HandoffRun {
    void SetUp() override {
        // The base set-up comes first because it creates the directory that VX_DRIVE_C is about to
        // name. The variables are set in this process, since start_program is called here and not
        // in a child.
        HandoffRun::SetUp();
        ::setenv("VX_DRIVE_C", drive.c_str(), 1);
        ::unsetenv("VX_HANDOFF");
        // The run record is a global shared by the tests of this process, so it is cleared before
        // and after each one.
        vx::run = vx::RunState{};
    }
    void TearDown() override { vx::run = vx::RunState{}; }
};

TEST_F(MissingProgram, IsRunTimeError53AndTheHandoffFileDoesNotStayBehind) {
    vx::run.home_path = "C:\\";
    vx::run.plan_number = 7;
    try {
        vx::start_program("VX-NOSUCH");
        // FAIL leaves the test body at once, so the checks after the catch block run only when
        // start_program has thrown.
        FAIL() << "start_program returned";
    } catch (const vx::RuntimeError& e) {
        EXPECT_EQ(e.number, 53);
    }
    EXPECT_FALSE(vx::test::exists(drive + "/VX.HND"));
    // A variable left behind would make the next program started from here look for a file that is
    // gone, and refuse to run.
    EXPECT_EQ(std::getenv("VX_HANDOFF"), nullptr);
    EXPECT_EQ(vx::run.plan_number, 7);  // the record is untouched
}

TEST_F(MissingProgram, LeavesTheShutdownHooksForTheErrorTrap) {
    bool hook_ran = false;
    vx::register_shutdown_hook([&] { hook_ran = true; });
    EXPECT_THROW(vx::start_program("VX-NOSUCH"), vx::RuntimeError);
    EXPECT_FALSE(hook_ran);
    // The failed start must not have used up the hooks: they still run when asked for afterwards.
    // The hook refers to the local hook_ran, so it has to run before this test ends.
    vx::run_shutdown_hooks();
    EXPECT_TRUE(hook_ran);
}

TEST_F(MissingProgram, ARealBeyondTheProgramSingleIsError6BeforeAnythingElse) {
    vx::run.home_path = "C:\\";
    // 3E+38 fits an IEEE float, whose largest is about 3.4E+38, but not the program single, which
    // ends near 1.7014E+38.
    vx::run.countdown = 3E+38f;
    bool hook_ran = false;
    vx::register_shutdown_hook([&] { hook_ran = true; });
    try {
        vx::start_program("VX-NOSUCH");  // error 6 comes first, 53 would fail the test
        FAIL() << "start_program returned";
    } catch (const vx::RuntimeError& e) {
        EXPECT_EQ(e.number, 6);
    }
    // The range check precedes every lasting effect of a hand-over: no hook has run, no file is
    // written and no variable is set, so the caller can still handle the error with its state
    // intact.
    EXPECT_FALSE(hook_ran);
    EXPECT_FALSE(vx::test::exists(drive + "/VX.HND"));
    EXPECT_EQ(std::getenv("VX_HANDOFF"), nullptr);
    vx::run_shutdown_hooks();
}

// The check before a hand-over raises error 6 exactly where encoding the
// record does: each real of the record, a single field or a table's element.
struct RealCase {
    const char* name;
    void (*set)(vx::RunState& s);
    bool beyond;  // a real the program single cannot hold
};

// The limits are approached from both sides: 1.7E+38 lies just below the largest program single,
// and 1E-40 lies below the smallest, about 2.94E-39, where the value becomes zero without an
// error. The table cases use the last element and element 1, so a check that skips part of the
// table is noticed.
const RealCase real_cases[] = {
    {"all_zero", [](vx::RunState&) {}, false},
    {"field_at_the_largest_single", [](vx::RunState& s) { s.countdown = 1.7E+38f; }, false},
    {"field_beyond_the_single", [](vx::RunState& s) { s.countdown = 3E+38f; }, true},
    {"field_negative_beyond", [](vx::RunState& s) { s.countdown = -3E+38f; }, true},
    {"field_infinite", [](vx::RunState& s) { s.countdown = std::numeric_limits<float>::infinity(); }, true},
    {"field_tiny_reads_as_zero", [](vx::RunState& s) { s.countdown = 1E-40f; }, false},
    {"table_element_beyond", [](vx::RunState& s) { s.value_table[s.value_table.size() - 1] = 3E+38f; }, true},
    {"table_element_not_a_number",
     [](vx::RunState& s) { s.value_table[1] = std::numeric_limits<float>::quiet_NaN(); }, true},
    {"table_elements_in_range", [](vx::RunState& s) { s.value_table.fill(-12345.5f); }, false},
};

class RealBeforeHandOver : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealBeforeHandOver, IsRefusedExactlyWhereTheEncodingRefusesIt) {
    auto state = std::make_unique<vx::RunState>();
    GetParam().set(*state);
    // Returns the number of the run-time error a step raises, or 0 when it raises none; an
    // exception of another type passes through and fails the test.
    auto error_of = [](auto&& step) {
        try {
            step();
        } catch (const vx::RuntimeError& e) {
            return e.number;
        }
        return 0;
    };
    const int encoding = error_of([&] { (void)vx::encode_run_state(*state); });
    const int checking = error_of([&] { vx::check_run_state_encodes(*state); });
    EXPECT_EQ(encoding, GetParam().beyond ? 6 : 0);
    // Compared with the encoder's actual result, so the two cannot drift apart: a check that is
    // too lax would let the error surface in the middle of a hand-over.
    EXPECT_EQ(checking, encoding);
}

INSTANTIATE_TEST_SUITE_P(Reals, RealBeforeHandOver, ::testing::ValuesIn(real_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MissingProgram, WithoutAPresentHomeDriveTheHandoffFileGoesToTheCurrentDirectory) {
    // The fixture sets a directory for drive C: only, so Q: stands for a home drive that is not
    // there. An empty home path gives the same bare name, which is relative to the current
    // directory.
    vx::run.home_path = "Q:\\";
    EXPECT_EQ(vx::handoff_file_name(vx::run), "VX.HND");
    vx::run.home_path = "C:\\";
    EXPECT_EQ(vx::handoff_file_name(vx::run), "C:\\VX.HND");
    vx::run.home_path = "";
    EXPECT_EQ(vx::handoff_file_name(vx::run), "VX.HND");
}

}  // namespace

// Interrupts (Ctrl-C, SIGTERM, SIGHUP) in headless programs: under the
// operator services they are the operator's abort at the next check point;
// a program that does not take them ends cleanly at its next key wait or
// hand-over; a second one ends the program at once. The probe sends each
// signal to itself, so that it arrives at a known place of the run.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace fs = std::filesystem;

namespace {

using namespace vx;

const std::string ABORT_SHOWN = "<abort> Operator Request to ABORT has been detected";
const std::string BACK_IN_SESSION = "VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1";

class Interrupts : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::install(dir())); }
    fs::path dir() const { return tmp_.path() / "inst"; }
    test::ChildResult probe(const std::string& args, const std::string& next = {}) {
        test::Child child;
        child.program = test::bin_path("prog_interrupt_probe");
        child.args = test::split_words(args);
        child.env = {{"VX_DRIVE_C", (dir() / "C").string()}, {"VX_KEYS", ""}, {"VX_PROBE_NEXT", next}};
        child.unset = {"VX_HANDOFF", "VX_INTERRUPT"};
        child.cwd = dir();
        child.time_limit = 20;
        return test::run_child(child);
    }
    test::TempDir tmp_;
};

struct InterruptCase {
    const char* meaning;
    const char* args;
    const char* next;    // the ops of the probe started by a hand-over
    int exit_status;     // -1: ended by `signal`
    int signal;
    bool aborted;        // the abort box, and the session program after it
    const char* last;    // the last line the probe printed
};

TEST_F(Interrupts, EachEndsWhereItShould) {
    const InterruptCase cases[] = {
        {"SIGTERM under the services: the abort at the next check point", "services signal:15 print check print", "",
         0, 0, true, "PROBE: running"},
        {"Ctrl-C under the services: the same", "services signal:2 check print", "", 0, 0, true, "PROBE: started services"},
        {"SIGHUP under the services: the same", "services signal:1 check", "", 0, 0, true, "PROBE: started services"},
        {"a key wait before the check point sees the end of input", "services signal:15 key check print", "", 0, 0,
         true, "PROBE: key end of input"},
        {"a program without the services ends at its key wait", "plain signal:15 print key print", "", 143, 0,
         false, "PROBE: running"},
        {"... and at its hand-over, which never happens", "plain signal:2 handoff", "plain print", 130, 0, false,
         "PROBE: started plain"},
        {"an interrupt that a check point did not see yet goes along with the hand-over",
         "services signal:15 handoff", "plain print key print", 143, 0, false, "PROBE: running"},
        {"... and is the abort at the next program's check point", "services signal:2 handoff",
         "services print check print", 0, 0, true, "PROBE: running"},
        {"a second interrupt ends the program at once", "services signal:15 signal:15 print", "", -1, SIGTERM,
         false, "PROBE: started services"},
        {"with nothing pending the program ends normally", "plain key print", "", 0, 0, false, "PROBE: done"},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        const test::ChildResult r = probe(c.args, c.next);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, c.exit_status) << r.out << r.err;
        EXPECT_EQ(r.signal, c.signal);
        const bool back_in_session = r.out.find(BACK_IN_SESSION) != std::string::npos;
        EXPECT_EQ(back_in_session, c.aborted) << r.out;
        std::string probe_lines;
        for (size_t at = 0; (at = r.out.find("PROBE: ", at)) != std::string::npos; ++at)
            probe_lines = r.out.substr(at, r.out.find('\n', at) - at);
        EXPECT_EQ(probe_lines, c.last) << r.out;
        EXPECT_FALSE(fs::exists(dir() / "C" / "VX.HND")) << "no hand-off file stays behind";
        if (c.aborted) {
            const test::ChildResult shown = test::screens(dir());
            EXPECT_NE(shown.out.find(ABORT_SHOWN), std::string::npos) << shown.out;
        }
        if (c.exit_status > 128) {
            EXPECT_NE(r.err.find("VX-TST: interrupted"), std::string::npos) << r.err;
        }
    }
}

}  // namespace

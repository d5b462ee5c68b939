// A screen state that cannot be saved (VXSCREEN.DAT on a full disk, a
// directory or a device in its place) is the run-time error of the write:
// through the program's error trap where one is armed, on standard error
// otherwise, and never an exit status of 0. `vx screens` reads a regular
// file only, so a device in its place cannot keep it reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace {

namespace fs = std::filesystem;

struct Lost {
    const char* meaning;
    const char* device;  // VXSCREEN.DAT a link to this device, "dir" a directory, "" the file itself
    const char* fault;   // VX_FAULT
    const char* error;   // the run-time error on standard error
};

const Lost lost_cases[] = {
    {"disk full", "", "write:1+:61:VXSCREEN.DAT", "run-time error 61"},
    {"a directory in its place", "dir", "", "run-time error 75"},
    {"a device in its place", "/dev/zero", "", "run-time error 75"},
};

class ScreenStateLost : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vx::test::install(dir / "inst")); }
    fs::path inst() const { return dir / "inst"; }
    void spoil(const Lost& c) const {
        const fs::path state = inst() / "C" / "VXSCREEN.DAT";
        fs::remove_all(state);
        if (std::string(c.device) == "dir") fs::create_directory(state);
        else if (*c.device != '\0') fs::create_symlink(c.device, state);
    }
    vx::test::ChildResult start(const Lost& c, const std::string& program, const std::vector<std::string>& args,
                                const std::string& keys) const {
        vx::test::Child child;
        child.program = vx::test::bin_path(program);
        child.args = args;
        child.env = {{"VX_DRIVE_C", (inst() / "C").string()}, {"VX_KEYS", keys}, {"VX_FAULT", c.fault}};
        child.unset = {"VX_HANDOFF"};
        child.cwd = inst();
        child.time_limit = 20;
        return vx::test::run_child(child);
    }
    vx::test::TempDir dir;
};

TEST_F(ScreenStateLost, WithoutATrapItIsReportedOnStandardErrorWithExitStatus1) {
    for (const Lost& c : lost_cases) {
        SCOPED_TRACE(c.meaning);
        spoil(c);
        const auto r = start(c, "prog_box_screen", {}, "");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find("prog_box_screen: " + std::string(c.error)), std::string::npos) << r.err;
    }
}

TEST_F(ScreenStateLost, TheDispatchersTrapEndsItWithoutAMessageAndExitStatus1) {
    for (const Lost& c : lost_cases) {
        SCOPED_TRACE(c.meaning);
        spoil(c);
        const auto r = start(c, "VX-MENU", {}, "ALT-0");
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    }
}

TEST_F(ScreenStateLost, TheServicesTrapShowsTheAbortAndHandsOver) {
    for (const Lost& c : lost_cases) {
        SCOPED_TRACE(c.meaning);
        spoil(c);
        const auto r = start(c, "prog_services_probe", {"--session-mode", "1", "check"}, "");
        EXPECT_FALSE(r.timed_out);
        // The probe's own state line comes first; the save at its end fails
        // and the abort hands over to the session program.
        EXPECT_NE(r.out.find("VX-STR: handoff_code=0 handoff_arg=0 return_flag=99 session_mode=1"), std::string::npos)
            << r.out << r.err;
    }
}

TEST_F(ScreenStateLost, VxScreensReadsARegularFileOnly) {
    for (const Lost& c : lost_cases) {
        if (*c.device == '\0') continue;
        SCOPED_TRACE(c.meaning);
        spoil(c);
        const auto r = vx::test::screens(inst());
        EXPECT_FALSE(r.timed_out) << "vx screens kept reading";
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_NE(r.err.find("is no regular file"), std::string::npos) << r.err;
    }
}

}  // namespace

// Host settings: VX-HOST.CON in the installation's root, and the run's own
// VX_RANGES and VX_START over it.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/host_settings.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using vx::HostSettings;

struct ParseCase {
    const char* name;
    const char* text;
    // Both settings are false by default, so a case expecting false also covers lines that were
    // passed over.
    bool ranges;
    bool slack_start;
};

class HostSettingsText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HostSettingsText, GivesTheSettingsOfItsLines) {
    const ParseCase& c = GetParam();
    const HostSettings s = vx::parse_host_settings(c.text);
    EXPECT_EQ(s.ranges, c.ranges);
    EXPECT_EQ(s.slack_start, c.slack_start);
}

// A line that cannot be used affects only itself: "ranges maybe" leaves ranges at false, while
// "start slack" after it still counts. Lines may end in CR LF, in LF alone or, for the last one,
// in nothing, as "blanks_and_tabs" shows.
INSTANTIATE_TEST_SUITE_P(Cases, HostSettingsText,
                         ::testing::Values(ParseCase{"empty", "", false, false},
                                           ParseCase{"both_on", "ranges on\r\nstart slack\r\n", true, true},
                                           ParseCase{"both_off", "ranges off\nstart artificial\n", false, false},
                                           ParseCase{"blanks_and_tabs", "  ranges\t on \nstart   slack", true, true},
                                           ParseCase{"last_line_wins", "ranges on\nranges off\n", false, false},
                                           ParseCase{"unknown_value_kept", "ranges maybe\nstart slack\n", false, true},
                                           ParseCase{"unknown_key_passed_over", "colour red\nranges on\n", true,
                                                     false},
                                           ParseCase{"key_without_value", "ranges\nstart\n", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The parameterised tests are registered as Cases/HostSettingsText, so this plain test can share
// the name without mixing fixtures in one suite.
TEST(HostSettingsText, WrittenTextReadsBackAsCrLfLines) {
    const HostSettings on{true, true};
    EXPECT_EQ(vx::host_settings_text(on), "ranges on\r\nstart slack\r\n");
    // Default settings are written out as two explicit lines and not as an empty text.
    EXPECT_EQ(vx::host_settings_text(HostSettings{}), "ranges off\r\nstart artificial\r\n");
    const HostSettings back = vx::parse_host_settings(vx::host_settings_text(on));
    EXPECT_TRUE(back.ranges);
    EXPECT_TRUE(back.slack_start);
}

// The current folder is the installation's root while a program runs.
class HostSettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The old folder must be saved before the change. read_host_settings takes no path, so the
        // current folder decides which file it finds, and the two variables are cleared because
        // they would override that file.
        old_ = fs::current_path();
        fs::current_path(dir_.path());
        ::unsetenv(vx::RANGES_VARIABLE);
        ::unsetenv(vx::START_VARIABLE);
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // folder by the time dir_ goes.
        fs::current_path(old_);
        ::unsetenv(vx::RANGES_VARIABLE);
        ::unsetenv(vx::START_VARIABLE);
    }
    vx::test::TempDir dir_{"host-settings"};
    fs::path old_;
};

TEST_F(HostSettingsFile, MissingFileGivesTheSuitesOwnDefaults) {
    const HostSettings s = vx::read_host_settings();
    EXPECT_FALSE(s.ranges);
    EXPECT_FALSE(s.slack_start);
}

TEST_F(HostSettingsFile, FileSetsAndTheRunsVariablesWin) {
    vx::test::write_file(dir_ / vx::HOST_SETTINGS_FILE, "ranges on\r\nstart slack\r\n");
    HostSettings s = vx::read_host_settings();
    EXPECT_TRUE(s.ranges);
    EXPECT_TRUE(s.slack_start);
    ::setenv(vx::RANGES_VARIABLE, "off", 1);
    ::setenv(vx::START_VARIABLE, "artificial", 1);
    // The file is unchanged and still says the opposite, so this second read shows both that the
    // variables win and that the first result was not cached.
    s = vx::read_host_settings();
    EXPECT_FALSE(s.ranges);
    EXPECT_FALSE(s.slack_start);
}

TEST_F(HostSettingsFile, LinkInPlaceOfTheFileCountsAsMissing) {
    vx::test::TempDir outside{"host-settings-outside"};
    // The target holds valid settings that turn both on; false for both therefore means the link
    // was not followed.
    vx::test::write_file(outside / "settings", "ranges on\nstart slack\n");
    fs::create_symlink(outside / "settings", dir_ / vx::HOST_SETTINGS_FILE);
    const HostSettings s = vx::read_host_settings();
    EXPECT_FALSE(s.ranges);
    EXPECT_FALSE(s.slack_start);
}

TEST_F(HostSettingsFile, OversizedFileIsNoSettingsFile) {
    // The first line alone would turn ranges on. The file of 5011 bytes must be ignored as a
    // whole, not read up to some limit.
    vx::test::write_file(dir_ / vx::HOST_SETTINGS_FILE, "ranges on\n" + std::string(5000, ';') + "\n");
    EXPECT_FALSE(vx::read_host_settings().ranges);
}

// A chain started with ranging for it alone: VX_RANGES=on while it runs, the
// starter's own VX_RANGES (or none) back when it hands back.
struct ChainRangesCase {
    const char* meaning;
    const char* own;  // the starter's VX_RANGES; nullptr: not set
    int asks;         // how often it is asked before the chain hands back
};

class RangesForOneChain : public ::testing::TestWithParam<ChainRangesCase> {
protected:
    // A kept value left over from elsewhere would look like a chain already asked for, so each
    // case starts without one.
    void SetUp() override { ::unsetenv(vx::RANGES_KEPT_VARIABLE); }
    void TearDown() override {
        ::unsetenv(vx::RANGES_VARIABLE);
        ::unsetenv(vx::RANGES_KEPT_VARIABLE);
    }
};

TEST_P(RangesForOneChain, OnWhileItRunsAndTheStartersOwnAfter) {
    const ChainRangesCase& c = GetParam();
    // nullptr stands for a variable that is not set, which differs from one set to an empty text;
    // setenv also needs a real string.
    if (c.own != nullptr) ::setenv(vx::RANGES_VARIABLE, c.own, 1);
    else ::unsetenv(vx::RANGES_VARIABLE);
    // With "off" and two asks, the first ask puts "off" aside and sets "on". The second finds "on"
    // and must not keep that in place of "off", or the starter would get the chain's value back.
    for (int k = 0; k < c.asks; ++k) vx::ask_ranges_for_chain();
    ASSERT_NE(std::getenv(vx::RANGES_VARIABLE), nullptr);
    EXPECT_STREQ(std::getenv(vx::RANGES_VARIABLE), "on");
    EXPECT_TRUE(vx::end_ranges_of_chain());
    const char* after = std::getenv(vx::RANGES_VARIABLE);
    // A starter without a value must find the variable removed again, not set to "off" or to an
    // empty text.
    if (c.own == nullptr) EXPECT_EQ(after, nullptr) << c.meaning;
    else EXPECT_STREQ(after, c.own) << c.meaning;
    EXPECT_EQ(std::getenv(vx::RANGES_KEPT_VARIABLE), nullptr);
    // Handing back again, with no chain asked: VX_RANGES stays as it is.
    ::setenv(vx::RANGES_VARIABLE, "off", 1);
    // The result tells whether there was a chain to end. With none, the call must not touch the
    // variable, so a starter may hand back without knowing whether ranging was asked for.
    EXPECT_FALSE(vx::end_ranges_of_chain());
    EXPECT_STREQ(std::getenv(vx::RANGES_VARIABLE), "off");
}

// In "its_own_on" the variable reads "on" before, during and after the chain, so there only the
// true result and the removed kept variable show that the hand-back took place.
INSTANTIATE_TEST_SUITE_P(Starters, RangesForOneChain,
                         ::testing::Values(ChainRangesCase{"none_of_its_own", nullptr, 1},
                                           ChainRangesCase{"its_own_off", "off", 1},
                                           ChainRangesCase{"its_own_on", "on", 1},
                                           ChainRangesCase{"asked_twice_keeps_the_first_own", "off", 2}),
                         [](const ::testing::TestParamInfo<ChainRangesCase>& i) { return std::string(i.param.meaning); });

}  // namespace

// The keyboard and the speaker in real programs run headless: a key script
// drives prog_io_probe, is passed on at a hand-off, ends in the end of input,
// and a bad one is refused with a message; the wav backend writes the title
// tunes and the abort beeps.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/child.h"
#include "tests/support/files.h"

namespace vx {
namespace {

const std::string PROBE = test::bin_path("prog_io_probe");

class Probe : public ::testing::Test {
protected:
    test::ChildResult run(const std::vector<std::string>& args, const test::Environment& env,
                          const std::vector<std::string>& unset = {}) {
        test::Child child;
        child.program = PROBE;
        child.args = args;
        child.env = env;
        child.unset = unset;
        child.cwd = dir.path();
        child.time_limit = 20;
        return test::run_child(child);
    }
    test::TempDir dir;
};

struct ScriptRun {
    const char* meaning;
    const char* keys;  // nullptr: VX_KEYS not set
    const char* out;
};
void PrintTo(const ScriptRun& c, std::ostream* os) { *os << c.meaning; }

class ProbeKeys : public Probe, public ::testing::WithParamInterface<ScriptRun> {};

TEST_P(ProbeKeys, TypesTheScriptThenEndsTheInput) {
    const ScriptRun& s = GetParam();
    const auto r = s.keys ? run({"keys"}, {{"VX_KEYS", s.keys}}) : run({"keys"}, {}, {"VX_KEYS"});
    ASSERT_FALSE(r.timed_out) << s.meaning << ": the program hung";
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, s.out) << s.meaning;
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ProbeKeys,
    ::testing::Values(
        ScriptRun{"names and a text", "F2 DOWN ALT-1 ENTER \"hi\"",
                  "script: F2 DOWN ALT-1 ENTER \"hi\"\nkeys: 60 0\nkeys: 80 0\nkeys: 120 0\nkeys: 28 13\n"
                  "keys: 35 104\nkeys: 23 105\nkeys: end\n"},
        ScriptRun{"an empty script is the end of input", "", "script: \nkeys: end\n"},
        ScriptRun{"no script and no terminal: the end of input at once", nullptr,
                  "script: (none)\nkeys: end\n"}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST_F(Probe, ABadScriptIsRefusedWithAMessageAndDoesNotHang) {
    const auto r = run({"keys"}, {{"VX_KEYS", "F2 BOGUS ENTER"}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "script: F2 BOGUS ENTER\nkeys: end\n");
    EXPECT_NE(r.err.find("VX_KEYS: unknown key \"BOGUS\" at position 4"), std::string::npos) << r.err;
}

TEST_F(Probe, TheRestOfTheScriptGoesOnToTheNextProgram) {
    const auto r = run({"relay", "2"}, {{"VX_KEYS", "F2 DOWN ALT-1 \"x\" ENTER"}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out,
              "relay: 60 0\nrelay: 80 0\n"
              "script: ALT-1 \"x\" ENTER\nkeys: 120 0\nkeys: 45 120\nkeys: 28 13\nkeys: end\n");
}

// A key given back and not taken when the program hands over is the next
// program's first key, whether the keys come from a script or a terminal.
TEST_F(Probe, AKeyGivenBackGoesOnToTheNextProgramFirst) {
    const auto scripted = run({"give-back"}, {{"VX_KEYS", "\"a\" \"b\""}});
    ASSERT_FALSE(scripted.timed_out);
    EXPECT_EQ(scripted.out, "given back: 30 97\nscript: \"ab\"\nkeys: 30 97\nkeys: 48 98\nkeys: end\n");

    test::Child child;
    child.program = PROBE;
    child.args = {"give-back"};
    child.env = {{"VX_DISPLAY", "terminal"}, {"TERM", "xterm"}, {"VX_DRIVE_C", dir.path().string()}};
    child.unset = {"VX_KEYS", "VX_KEYS_AHEAD"};
    child.input = "ab";  // the terminal's bytes
    const auto typed = test::run_child(child);
    ASSERT_FALSE(typed.timed_out);
    EXPECT_EQ(typed.exit_status, 0) << typed.err;
    EXPECT_EQ(typed.out, "given back: 30 97\nscript: (none)\nkeys: 30 97\nkeys: 48 98\nkeys: end\n");
}

TEST_F(Probe, AUsedUpScriptStaysAtItsEndAfterAHandOff) {
    const auto r = run({"relay", "2"}, {{"VX_KEYS", "F2"}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "relay: 60 0\nrelay: end\nscript: \nkeys: end\n");
}

TEST_F(Probe, LineInputEditsEchoesAndIsEmptyAtTheEndOfInput) {
    const auto r = run({"line", "3"}, {{"VX_KEYS", "\"yez\" BACKSPACE \"s\" ENTER \"abcdefghijklm\" ENTER \"cut\""}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.out,
              "line: [yes] shown: [yes          ]\n"
              "line: [abcdefghij] shown: [abcdefghij   ]\n"  // at most 10 characters
              "line: [] shown: [cutdefghij   ]\n");  // never ended by Enter; the echo overwrote the field
}

TEST_F(Probe, TheWavBackendWritesTheTitleTunesAndTheBeeps) {
    const auto wav = dir.path() / "SOUND.WAV";
    const auto r = run({"tunes"}, {{"VX_SOUND", "wav:" + wav.string()}});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // 15.6 s + 9.0 s of tunes (worked out in test_music.cpp) and three times
    // 3 + 4 + 10 ticks of beeps: 51 / 18.2 = 2.802198 s; 27.402198 s at 8000
    // samples a second is 219217.6, 219218 samples after the 44-byte header.
    EXPECT_EQ(test::read_file(wav).size(), 44u + 219218u);
    // a second program adds to the same file
    const auto again = run({"tune", "MLT60O3A"}, {{"VX_SOUND", "wav:" + wav.string()}});
    EXPECT_EQ(test::read_file(wav).size(), 44u + 219218u + 8000u) << again.err;
}

TEST_F(Probe, ABadSoundChoiceLeavesOtherFilesAloneAndABadTuneIsError5) {
    const auto text = dir.path() / "PLAN.TXT";
    std::ofstream(text) << "keep me";
    const auto r = run({"tune", "MLO3A"}, {{"VX_SOUND", "wav:" + text.string()}});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_NE(r.err.find("is not a sound file of this system"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_file(text), "keep me");

    const auto unknown = run({"tune", "MLO3A"}, {{"VX_SOUND", "loud"}});
    EXPECT_NE(unknown.err.find("VX_SOUND=loud is not known"), std::string::npos) << unknown.err;

    const auto bad = run({"tune", "O3X"}, {});
    EXPECT_EQ(bad.exit_status, 1);
    EXPECT_NE(bad.err.find("run-time error 5"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.out, "");
}

// An Escape that was still waiting for the rest of a sequence when the
// program stopped polling is the Escape key once the pause has passed: the
// key typed after it, long after, is a key of its own and no Alt key.
TEST_F(Probe, ALoneEscapeNeverSwallowsTheKeyTypedAfterThePause) {
    const auto r = run({"escape-pause"}, {{"VX_DISPLAY", "terminal"}, {"TERM", "xterm"}}, {"VX_KEYS"});
    ASSERT_FALSE(r.timed_out) << "the program hung";
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "keys: 1 27\nkeys: 45 120\nkeys: end\n");
}

// A sound file that fills up in the middle of a tune: the program goes on
// without sound, says why, and the file is cut back to a valid WAV whose
// header counts exactly the samples it holds.
TEST_F(Probe, AWavFileThatFillsUpStaysValidAndTheSoundGoesOff) {
    const auto wav = dir.path() / "FULL.WAV";
    test::Child child;
    child.program = "/bin/sh";
    // the file size limit (a few blocks) is met by the second or third note of
    // 60/255 s (1882 or 1883 samples each); the signal it would raise is ignored
    child.args = {"-c", "trap '' XFSZ; ulimit -f 4; exec " + PROBE + " tune MLT255O3AAA"};
    child.env = {{"VX_SOUND", "wav:" + wav.string()}};
    child.cwd = dir.path();
    child.time_limit = 20;
    const auto r = test::run_child(child);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "tune played\n");
    EXPECT_NE(r.err.find("VX_SOUND: cannot write " + wav.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the sound is off"), std::string::npos) << r.err;
    const std::string bytes = test::read_file(wav);
    ASSERT_GE(bytes.size(), 44u);
    const auto le32 = [&](size_t at) {
        return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
               static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    const uint32_t counted = le32(40);
    EXPECT_GT(counted, 0u) << "the first note fits";
    EXPECT_LT(counted, 1882u + 1883u + 1882u) << "the last note does not";
    EXPECT_EQ(bytes.size(), 44u + counted);
    EXPECT_EQ(le32(4), 36u + counted);
}

}  // namespace
}  // namespace vx

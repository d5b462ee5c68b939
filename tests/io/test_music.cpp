// The music macro player: the title-screen tunes worked out by hand, the
// other commands of the language, its errors, and the WAV backend's writer.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "platform/speaker.h"
#include "platform/wav.h"
#include "tests/support/files.h"

namespace vx {
namespace {

// Note n is n - 1 semitones above the C of octave 0; the A of octave 3 (440 Hz)
// is 45 semitones above it, so f(n) = 440 x 2^((n - 46) / 12).
//   N28: 2^(-18/12) = 2^-1.5 = 0.353553   ->  155.563 Hz
//   N35: 2^(-11/12) = 0.529732            ->  233.082 Hz
//   N40: 2^(-6/12)  = 0.707107            ->  311.127 Hz
//   N47: 2^(1/12)   = 1.059463            ->  466.164 Hz
//   N49: 2^(3/12)   = 1.189207            ->  523.251 Hz
//   N51: 2^(5/12)   = 1.334840            ->  587.330 Hz
//   N52: 2^(6/12)   = 1.414214            ->  622.254 Hz
//   N54: 2^(8/12)   = 1.587401            ->  698.456 Hz
//   N55: 2^(9/12)   = 1.681793            ->  739.989 Hz
//   N56: 2^(10/12)  = 1.781797            ->  783.991 Hz
//   N57: 2^(11/12)  = 1.887749            ->  830.609 Hz
//   N59: 2^(13/12)  = 2.118926            ->  932.328 Hz
//   N61: 2^(15/12)  = 2.378414            -> 1046.502 Hz
//   N63: 2^(17/12)  = 2.669680            -> 1174.659 Hz
//   N64: 2^(18/12)  = 2.828427            -> 1244.508 Hz
// Tempo T200: a quarter note is 60/200 = 0.3 s, so L4 = 0.3 s, L2 = 0.6 s,
// L1 = 4 x 0.3 = 1.2 s. Style normal: 7/8 sounds (L1: 1.05 s + 0.15 s silent,
// L4: 0.2625 s + 0.0375 s, L2: 0.525 s + 0.075 s); a rest is silent throughout.
constexpr double TOL = 0.001;

// One note of a tune as written in the music, before it is split into a sounding and a silent
// part.
struct Expected {
    int note;  // 0 = rest
    double frequency;
    double seconds;  // the whole length of the note
};

// Walks two lists at different speeds: i counts notes and t counts tones. A rest takes one tone
// and a note in normal style takes two, so a note of 1.2 s must appear as 1.05 s of sound and then
// 0.15 s of silence.
void expect_tones(const std::vector<Tone>& tones, const std::vector<Expected>& expected) {
    size_t t = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const Expected& e = expected[i];
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // the call still run.
        ASSERT_LT(t, tones.size()) << "note " << i;
        if (e.note == 0) {
            EXPECT_EQ(tones[t].frequency, 0) << "rest " << i;
            EXPECT_NEAR(tones[t].seconds, e.seconds, 1e-9) << "rest " << i;
            ++t;
            continue;
        }
        EXPECT_NEAR(tones[t].frequency, e.frequency, TOL) << "note " << i << " N" << e.note;
        EXPECT_NEAR(tones[t].seconds, e.seconds * 7 / 8, 1e-9) << "note " << i;
        // The silent part is read next, so it has to exist before it is indexed.
        ASSERT_LT(t + 1, tones.size());
        EXPECT_EQ(tones[t + 1].frequency, 0);
        EXPECT_NEAR(tones[t + 1].seconds, e.seconds / 8, 1e-9);
        t += 2;
    }
    // Catches tones left over after the last expected note.
    EXPECT_EQ(t, tones.size());
}

double total_seconds(const std::vector<Tone>& tones) {
    double s = 0;
    for (const Tone& t : tones) s += t.seconds;
    return s;
}

// Counts the tones that are heard: silence has frequency 0, and each comparison adds 1 or 0.
size_t sounding(const std::vector<Tone>& tones) {
    size_t n = 0;
    for (const Tone& t : tones) n += t.frequency > 0;
    return n;
}

// The first tune sets background mode and tempo 200. The second sets lengths but no tempo, so it
// has the intended speed only when it is played with the state the first one left.
const char* const TUNE_BEFORE_LOGO = "MBL1T200L1N28N35N40N47L4N0N56L1N55N0L1N28N35N40N47L4N0N59L1N61N0";
const char* const TUNE_AFTER_LOGO = "L4N49N51L2N52N54N0L4N56N57L2N59L4N56N57L1N59N61N63N64";

TEST(TitleTunes, TheFirstTuneIsTwelveNotesAndFourRests) {
    MusicState state;
    const auto tones = music_tones(TUNE_BEFORE_LOGO, state);
    expect_tones(tones, {
                            {28, 155.563, 1.2}, {35, 233.082, 1.2}, {40, 311.127, 1.2}, {47, 466.164, 1.2},
                            {0, 0, 0.3},        {56, 783.991, 0.3}, {55, 739.989, 1.2}, {0, 0, 1.2},
                            {28, 155.563, 1.2}, {35, 233.082, 1.2}, {40, 311.127, 1.2}, {47, 466.164, 1.2},
                            {0, 0, 0.3},        {59, 932.328, 0.3}, {61, 1046.502, 1.2}, {0, 0, 1.2},
                        });
    EXPECT_EQ(sounding(tones), 12u);
    EXPECT_EQ(tones.size(), 28u);  // 12 notes of two tones, 4 rests of one
    // ten L1 notes, two L4 notes, two L4 rests, two L1 rests
    EXPECT_NEAR(total_seconds(tones), 10 * 1.2 + 2 * 0.3 + 2 * 0.3 + 2 * 1.2, 1e-9);
    // The state keeps the last value given for each setting: the tune switches between L1 and L4
    // and ends in L1.
    EXPECT_EQ(state.tempo, 200);
    EXPECT_EQ(state.length, 1);
    EXPECT_TRUE(state.background);
}

TEST(TitleTunes, TheSecondTuneKeepsTheTempoOfTheFirst) {
    MusicState state;
    // Played just for what it leaves in the state; its tones are not needed. With a fresh state
    // the tempo would be 120 and an L4 note would last 0.5 s instead of 0.3 s, so the expected
    // lengths below would fail.
    music_tones(TUNE_BEFORE_LOGO, state);
    const auto tones = music_tones(TUNE_AFTER_LOGO, state);
    expect_tones(tones, {
                            {49, 523.251, 0.3}, {51, 587.330, 0.3}, {52, 622.254, 0.6}, {54, 698.456, 0.6},
                            {0, 0, 0.6},        {56, 783.991, 0.3}, {57, 830.609, 0.3}, {59, 932.328, 0.6},
                            {56, 783.991, 0.3}, {57, 830.609, 0.3}, {59, 932.328, 1.2}, {61, 1046.502, 1.2},
                            {63, 1174.659, 1.2}, {64, 1244.508, 1.2},
                        });
    EXPECT_EQ(sounding(tones), 13u);
    // 13 notes of two tones and one rest of one tone: 13 x 2 + 1 = 27.
    EXPECT_EQ(tones.size(), 27u);
    // six L4 notes, three L2 notes and an L2 rest, four L1 notes
    EXPECT_NEAR(total_seconds(tones), 6 * 0.3 + 4 * 0.6 + 4 * 1.2, 1e-9);
}

// A tune and the exact tones it must give, with the silent parts listed as tones of frequency 0.
struct Command {
    const char* meaning;
    const char* tune;
    std::vector<Tone> tones;
};
void PrintTo(const Command& c, std::ostream* os) { *os << c.meaning; }

class MusicCommand : public ::testing::TestWithParam<Command> {};

TEST_P(MusicCommand, GivesItsTones) {
    const Command& c = GetParam();
    MusicState state;  // octave 4, L4, T120 (a quarter note 0.5 s), normal
    const auto tones = music_tones(c.tune, state);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(tones.size(), c.tones.size()) << c.meaning;
    for (size_t i = 0; i < tones.size(); ++i) {
        EXPECT_NEAR(tones[i].frequency, c.tones[i].frequency, TOL) << c.meaning << " tone " << i;
        EXPECT_NEAR(tones[i].seconds, c.tones[i].seconds, 1e-9) << c.meaning << " tone " << i;
    }
}

// Most tunes start with ML, legato, so that a note is one tone and its length can be read off
// directly. Each dot multiplies the length by 3/2: two dots give 0.5 x 9/4 = 1.125 s. At T32 a
// quarter note is 60/32 = 1.875 s and an L1 note 7.5 s, which four dots stretch to about 37.97 s.
// The steps < and > stop quietly at octaves 0 and 6, while asking for octave 7 by number is an
// error in the table further down.
INSTANTIATE_TEST_SUITE_P(
    Language, MusicCommand,
    ::testing::Values(
        Command{"A of octave 3, normal: 7/8 of 0.5 s sounds", "O3A", {{440, 0.4375}, {0, 0.0625}}},
        Command{"default octave 4", "MLA", {{880, 0.5}}},
        Command{"middle C starts octave 3", "MLO3C", {{261.626, 0.5}}},
        Command{"legato sounds the whole length", "MLO3A", {{440, 0.5}}},
        Command{"staccato sounds 3/4", "MSO3A", {{440, 0.375}, {0, 0.125}}},
        Command{"sharp with #", "MLO3C#", {{277.183, 0.5}}},
        Command{"sharp with +", "MLO3C+", {{277.183, 0.5}}},
        Command{"flat with -", "MLO3D-", {{277.183, 0.5}}},
        Command{"every letter of octave 0", "MLO0CDEFGAB",
                {{32.703, 0.5}, {36.708, 0.5}, {41.203, 0.5}, {43.654, 0.5}, {48.999, 0.5}, {55, 0.5}, {61.735, 0.5}}},
        Command{"octave down", "MLO3<A", {{220, 0.5}}},
        Command{"octave up", "MLO3>A", {{880, 0.5}}},
        Command{"octave down stops at 0", "MLO0<A", {{55, 0.5}}},
        Command{"octave up stops at 6", "MLO6>C", {{2093.005, 0.5}}},
        Command{"L8 is an eighth", "MLL8O3A", {{440, 0.25}}},
        Command{"a length after a note is for that note only", "MLO3A8A", {{440, 0.25}, {440, 0.5}}},
        Command{"a dot lengthens by half", "MLO3A.", {{440, 0.75}}},
        Command{"two dots: 9/4", "MLO3A..", {{440, 1.125}}},
        Command{"four dots, the most: 81/16", "MLO3A....", {{440, 0.5 * 81 / 16}}},
        Command{"the longest note: T32, L1, four dots", "MLT32L1O3C....", {{261.626, 7.5 * 81 / 16}}},
        Command{"flats and sharps on black keys", "MLO3E-B-G#A+", {{311.127, 0.5}, {466.164, 0.5}, {415.305, 0.5},
                                                                    {466.164, 0.5}}},
        Command{"tempo 60: a quarter note is 1 s", "MLT60O3A", {{440, 1.0}}},
        Command{"slowest tempo", "MLT32L1O3A", {{440, 7.5}}},
        Command{"fastest tempo", "MLT255O3A", {{440, 60.0 / 255}}},
        Command{"pause", "P4", {{0, 0.5}}},
        Command{"dotted pause", "P2.", {{0, 1.5}}},
        Command{"N0 is a rest of the current length", "L2N0", {{0, 1.0}}},
        Command{"N37 is middle C", "MLN37", {{261.626, 0.5}}},
        Command{"N84 is the top B", "MLN84", {{3951.066, 0.5}}},
        Command{"dotted N", "MLN46.", {{440, 0.75}}},
        Command{"background and foreground give no tones", "MBMF", {}},
        Command{"small letters and blanks (records are padded)", "ml o3 a  ", {{440, 0.5}}},
        Command{"empty tune", "", {}}),
    [](const auto& info) { return "case_" + std::to_string(info.index); });

// A tune that must be refused, and the reason as the name of the case.
struct BadTune {
    const char* meaning;
    const char* tune;
};
void PrintTo(const BadTune& c, std::ostream* os) { *os << c.meaning; }

class MusicError : public ::testing::TestWithParam<BadTune> {};

TEST_P(MusicError, IsIllegalFunctionCallAndChangesNothing) {
    MusicState state;
    // Values other than the defaults, so that a state reset by the error would be noticed as well
    // as one that was partly changed.
    state.octave = 2;
    state.tempo = 100;
    try {
        music_tones(GetParam().tune, state);
        // Reached only when nothing was thrown; without it a tune that is wrongly accepted would
        // pass unseen.
        ADD_FAILURE() << GetParam().meaning << ": no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, ERR_ILLEGAL_FUNCTION) << GetParam().meaning;
    }
    // The tune "O5T1" is the telling case: the octave command is valid and comes first, yet the
    // octave must still be 2 after the tempo fails. Settings may therefore reach the caller's
    // state only once the whole tune has been accepted.
    EXPECT_EQ(state.octave, 2);
    EXPECT_EQ(state.tempo, 100);
}

// Many of these lie one step outside a limit: tempo 31 and 256 around 32 to 255, note 85 after 84,
// octave 7 after 6, a fifth dot after four. The number with twenty digits is too large for 64 bits
// and must be refused, not wrapped into some valid tempo. The last four ask for a black key where
// the piano has none, between E and F or between B and C.
INSTANTIATE_TEST_SUITE_P(Language, MusicError,
                         ::testing::Values(BadTune{"unknown command", "O3X"}, BadTune{"H is no note", "H"},
                                           BadTune{"octave 7", "O7"}, BadTune{"length 0", "L0"},
                                           BadTune{"length 65", "L65"}, BadTune{"tempo 31", "T31"},
                                           BadTune{"tempo 256", "T256"}, BadTune{"note 85", "N85"},
                                           BadTune{"pause 0", "P0"}, BadTune{"note length 65", "A65"},
                                           BadTune{"L without number", "L"}, BadTune{"O without number", "O"},
                                           BadTune{"M without a letter", "M"}, BadTune{"MQ", "MQ"},
                                           BadTune{"a huge number", "T99999999999999999999"},
                                           BadTune{"octave change then an error: state kept", "O5T1"},
                                           BadTune{"tempo 10", "T10"}, BadTune{"octave 9", "O9"},
                                           BadTune{"pause 65", "P65"}, BadTune{"a negative note", "N-1"},
                                           BadTune{"five dots", "A....."}, BadTune{"eighteen dots",
                                                                                   "T32L1C.................."},
                                           BadTune{"a pause of five dots", "P1....."},
                                           BadTune{"a note number of five dots", "N1....."},
                                           BadTune{"E sharp", "E#"}, BadTune{"B sharp with +", "B+"},
                                           BadTune{"C flat", "C-"}, BadTune{"F flat", "F-"}),
                         [](const auto& info) { return "case_" + std::to_string(info.index); });

TEST(MusicState, PersistsFromOneTuneToTheNext) {
    MusicState state;
    music_tones("MBL16T155", state);  // the services' tune prefix
    EXPECT_TRUE(state.background);
    EXPECT_EQ(state.length, 16);
    EXPECT_EQ(state.tempo, 155);
    // Gives neither length nor tempo, so both come from the prefix above, while ML and O2 replace
    // the style and the octave.
    const auto tones = music_tones("MLO2A", state);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_NEAR(tones[0].frequency, 220, TOL);  // the A of octave 2
    // A whole note is four quarters of 60/155 s, or 240/155 s, and L16 takes a sixteenth of it:
    // about 0.097 s.
    EXPECT_NEAR(tones[0].seconds, 240.0 / (155 * 16), 1e-9);
    EXPECT_EQ(state.octave, 2);
    EXPECT_EQ(state.style, MusicState::Style::legato);
}

// The WAV writer: 44 bytes of header and one byte for every 1/8000 s.
uint32_t le32(const std::string& s, size_t at) {
    // The bytes go through uint8_t because char may be signed, and a byte such as 0xC0 would
    // otherwise spread its sign over the higher bits. The top byte is widened to 32 unsigned bits
    // before its shift, since a value of 128 or more moved up by 24 does not fit an int.
    return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8 |
           static_cast<uint8_t>(s[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

TEST(WavWriter, TheFirstTuneFillsItsLengthAndTheHeaderStaysValid) {
    test::TempDir dir;
    const auto path = dir.path() / "TUNE.WAV";
    MusicState state;
    const auto tones = music_tones(TUNE_BEFORE_LOGO, state);
    {
        WavWriter wav(path.string());
        ASSERT_TRUE(wav.ok()) << wav.error();
        for (size_t i = 0; i < tones.size(); ++i) {
            wav.add(tones[i].frequency, tones[i].seconds);
            // Reads the file while the writer is still open, so both the samples and the sizes in
            // the header must have reached it by the end of the first add.
            if (i == 0) {
                // valid after the first tone already: 1.05 s = 8400 samples
                const std::string bytes = test::read_file(path);
                ASSERT_EQ(bytes.size(), 44u + 8400u);
                EXPECT_EQ(le32(bytes, 40), 8400u);
                // The RIFF size leaves out its own eight bytes at the front: the 44 bytes of
                // header less 8 are 36, plus the samples.
                EXPECT_EQ(le32(bytes, 4), 36u + 8400u);
            }
        }
    }
    // The block above has ended, so the writer is destroyed and this is the finished file.
    const std::string bytes = test::read_file(path);
    // 15.6 s (worked out above) at 8000 samples a second
    ASSERT_EQ(bytes.size(), 44u + 124800u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(bytes, 24), 8000u);
    EXPECT_EQ(bytes.substr(36, 4), "data");
    EXPECT_EQ(le32(bytes, 40), 124800u);
    // N28 at 155.563 Hz: half a wave is 25.7 samples high, then low
    EXPECT_EQ(static_cast<uint8_t>(bytes[44]), 0xC0);
    // Samples are unsigned bytes around the midpoint 0x80, with 0xC0 as the high and 0x40 as the
    // low level. A whole wave is about 51.4 samples, so sample 30 lies in its second half.
    EXPECT_EQ(static_cast<uint8_t>(bytes[44 + 30]), 0x40);
    // the silent eighth after it
    EXPECT_EQ(static_cast<uint8_t>(bytes[44 + 8400]), 0x80);
    // The last sample of the first note: 1.2 s are 9600 samples, of which 8400 to 9599 are silent.
    EXPECT_EQ(static_cast<uint8_t>(bytes[44 + 9599]), 0x80);
}

TEST(WavWriter, ContinuesItsOwnFileAndLeavesAnyOtherAlone) {
    test::TempDir dir;
    const auto path = dir.path() / "BEEP.WAV";
    {
        WavWriter wav(path.string());
        wav.add(900, 3 / CLOCK_TICKS_PER_SECOND);  // 1318.68 samples -> 1319
    }
    {
        // A second writer on the same path picks up the sample count from the existing file, and
        // what it adds goes after the old samples.
        WavWriter wav(path.string());
        ASSERT_TRUE(wav.ok()) << wav.error();
        EXPECT_EQ(wav.samples(), 1319u);
        wav.add(SILENT_FREQUENCY, 0.5);
    }
    const std::string bytes = test::read_file(path);
    // The half second of silence is 4000 samples at 8000 a second. They are really written, at the
    // midpoint level, so that pauses keep their length in the file.
    EXPECT_EQ(bytes.size(), 44u + 1319u + 4000u);
    EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0x80);

    const auto other = dir.path() / "NOTES.TXT";
    // The temporary stream is closed at the end of this statement, so the text is on the disk
    // before the writer looks at it.
    std::ofstream(other) << "not a sound file";
    WavWriter refused(other.string());
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("left as it is"), std::string::npos);
    // Being refused is not enough: the content must be untouched, with no header written over it.
    EXPECT_EQ(test::read_file(other), "not a sound file");
}

TEST(WavWriter, AFileThatCannotBeWrittenIsAClearErrorNotASilentLoss) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    WavWriter wav("/dev/full");  // opens, but every write finds the disk full
    // The failure shows straight after construction, before any tone is added, because writing the
    // header already meets the full device.
    EXPECT_FALSE(wav.ok());
    EXPECT_NE(wav.error().find("cannot write /dev/full"), std::string::npos) << wav.error();
    wav.add(440, 1);  // closed: nothing happens, nothing breaks
    EXPECT_FALSE(wav.ok());
}

TEST(WavWriter, AToneBeyondWhatAWavCanHoldClosesTheFileAndKeepsItValid) {
    test::TempDir dir;
    const auto path = dir.path() / "LONG.WAV";
    // No tune makes such a tone (a note takes at most four dots), but a tone
    // given to the writer may be of any length: 1.5^100 half seconds is far
    // beyond 4 GB of samples.
    WavWriter wav(path.string());
    ASSERT_TRUE(wav.ok()) << wav.error();
    wav.add(440, 0.5);
    // About 2 x 10^17 seconds, or 1.6 x 10^21 samples. That is more than a 64-bit integer can
    // count, so the limit has to be tested before the length becomes a whole number.
    wav.add(440, 0.5 * std::pow(1.5, 100));
    EXPECT_FALSE(wav.ok());
    EXPECT_NE(wav.error().find("beyond the 4 GB a WAV file can hold"), std::string::npos) << wav.error();
    const std::string bytes = test::read_file(path);
    // The tone that is too long is refused as a whole: the file holds the first half second, 4000
    // samples, and its header says the same.
    ASSERT_EQ(bytes.size(), 44u + 4000u);
    EXPECT_EQ(le32(bytes, 40), 4000u);
}

TEST(WavWriter, ALongToneIsOneUnbrokenSquareWave) {
    test::TempDir dir;
    const auto path = dir.path() / "WIDE.WAV";
    {
        WavWriter wav(path.string());
        wav.add(440, 10);  // 80000 samples, more than one piece of the writer
    }
    const std::string bytes = test::read_file(path);
    ASSERT_EQ(bytes.size(), 44u + 80000u);
    // The indexes sit around the changes of level and around 65536. A half wave is about 9.09
    // samples, so sample 9 is still high and 10 is low. If the wave started afresh at 65536,
    // sample 65540 would be at phase 0.22 and high; unbroken, it is at 0.70 and low.
    for (size_t i : {0u, 9u, 10u, 65535u, 65536u, 65540u, 65545u, 79999u}) {
        // The phase is worked out from the start of the tone, as the fraction of a wave passed at
        // sample i; below one half the level is high.
        const double phase = std::fmod(static_cast<double>(i) * 440 / 8000, 1.0);
        EXPECT_EQ(static_cast<uint8_t>(bytes[44 + i]), phase < 0.5 ? 0xC0 : 0x40) << "sample " << i;
    }
}

}  // namespace
}  // namespace vx

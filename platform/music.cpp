// The music macro language, turned into tones.
//
//   A..G [#|+|-] [n] [.]...  a note of the current octave; # or + sharp, - flat,
//                            only where that is a black key (no E#, B#, C-,
//                            F-); n = its own length 1/n (1 to 64) instead of L
//   N n [.]...               note n of 84 (n = 0 is a rest); note 1 is the C
//                            of octave 0, note 37 middle C
//   O n                      octave n, 0 to 6; each runs from C to B and
//                            octave 3 starts at middle C (261.63 Hz)
//   < >                      one octave down, up (kept within 0 to 6)
//   L n                      the length of the notes that follow: 1/n (1 to 64)
//   P n [.]...               a pause of length 1/n (1 to 64)
//   T n                      tempo: n quarter notes a minute (32 to 255)
//   MF MB                    play in the foreground, in the background
//   MN ML MS                 normal (7/8 of a note sounds), legato (all),
//                            staccato (3/4)
// Each dot makes a note or pause half as long again (two dots: 9/4), at most
// MAX_DOTS of them, so that no note of a tune lasts longer than about 40
// seconds (T32, L1 and four dots). Blanks
// are ignored (the tune records are padded with them); letters may be small.
// Anything else is run-time error 5, raised before a single tone is given.
//
// The frequency of a note k semitones above the C of octave 0 is
// 440 Hz x 2^((k - 45) / 12): the A of octave 3 is 440 Hz. A note's tones
// are the sounding part and, unless legato, a silent rest of the remainder.
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/speaker.h"

namespace vx {

namespace {

constexpr int A_OF_OCTAVE_3 = 3 * 12 + 9;  // semitones above the C of octave 0
// Semitones above C of the letters A to G.
constexpr int SEMITONE_OF_LETTER[7] = {9, 11, 0, 2, 4, 5, 7};
// The letters without a black key above them (no sharp) and below them (no flat).
constexpr std::string_view NO_SHARP = "EB";
constexpr std::string_view NO_FLAT = "CF";
constexpr int MAX_DOTS = 4;

struct Reader {
    std::string_view text;
    size_t at = 0;

    void skip_blanks() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    }
    bool more() {
        skip_blanks();
        return at < text.size();
    }
    char peek() {
        skip_blanks();
        return at < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[at]))) : '\0';
    }
    char take() {
        const char c = peek();
        if (at < text.size()) ++at;
        return c;
    }
    bool has_number() { return std::isdigit(static_cast<unsigned char>(peek())); }
    [[noreturn]] void fail(const std::string& what) {
        raise_error(ERR_ILLEGAL_FUNCTION, "tune \"" + std::string(text) + "\": " + what + " at position " +
                                              std::to_string(at + 1));
    }
    // A number that must be there and lie in [low, high].
    int number(int low, int high, const char* command) {
        if (!has_number()) fail(std::string("a number must follow ") + command);
        long value = 0;
        while (has_number()) {
            value = value * 10 + (text[at++] - '0');
            if (value > 100000) value = 100000;  // far out of every range anyway
        }
        if (value < low || value > high) {
            fail(std::string(command) + " " + std::to_string(value) + " is out of the range " + std::to_string(low) +
                 " to " + std::to_string(high));
        }
        return static_cast<int>(value);
    }
    // The factor of the dots that follow: 3/2 for each.
    double dots() {
        double factor = 1;
        for (int count = 0; peek() == '.'; ++count) {
            if (count == MAX_DOTS) fail("more than " + std::to_string(MAX_DOTS) + " dots");
            take();
            factor *= 1.5;
        }
        return factor;
    }
};

double frequency_of(int semitones_above_c0) {
    return 440.0 * std::pow(2.0, (semitones_above_c0 - A_OF_OCTAVE_3) / 12.0);
}

double seconds_of(int length, int tempo) { return 240.0 / (static_cast<double>(tempo) * length); }

void add_note(std::vector<Tone>& tones, double frequency, double seconds, const MusicState& state) {
    double sounding = seconds;
    if (state.style == MusicState::Style::normal) sounding = seconds * 7 / 8;
    if (state.style == MusicState::Style::staccato) sounding = seconds * 3 / 4;
    tones.push_back({frequency, sounding});
    if (sounding < seconds) tones.push_back({0, seconds - sounding});
}

}  // namespace

std::vector<Tone> music_tones(std::string_view tune, MusicState& state) {
    MusicState s = state;  // the caller's state changes only when the whole tune is read
    std::vector<Tone> tones;
    Reader r{tune};
    while (r.more()) {
        const char c = r.take();
        if (c >= 'A' && c <= 'G') {
            int semitone = SEMITONE_OF_LETTER[c - 'A'];
            const char accidental = r.peek();
            if (accidental == '#' || accidental == '+') {
                if (NO_SHARP.find(c) != std::string_view::npos) r.fail(std::string(1, c) + " has no sharp");
                r.take();
                ++semitone;
            } else if (accidental == '-') {
                if (NO_FLAT.find(c) != std::string_view::npos) r.fail(std::string(1, c) + " has no flat");
                r.take();
                --semitone;
            }
            const int length = r.has_number() ? r.number(1, 64, "a note's length") : s.length;
            const double seconds = seconds_of(length, s.tempo) * r.dots();
            add_note(tones, frequency_of(s.octave * 12 + semitone), seconds, s);
        } else if (c == 'N') {
            const int n = r.number(0, 84, "N");
            const double seconds = seconds_of(s.length, s.tempo) * r.dots();
            if (n == 0)
                tones.push_back({0, seconds});
            else
                add_note(tones, frequency_of(n - 1), seconds, s);
        } else if (c == 'O') {
            s.octave = r.number(0, 6, "O");
        } else if (c == '<') {
            if (s.octave > 0) --s.octave;
        } else if (c == '>') {
            if (s.octave < 6) ++s.octave;
        } else if (c == 'L') {
            s.length = r.number(1, 64, "L");
        } else if (c == 'P') {
            const int length = r.number(1, 64, "P");
            tones.push_back({0, seconds_of(length, s.tempo) * r.dots()});
        } else if (c == 'T') {
            s.tempo = r.number(32, 255, "T");
        } else if (c == 'M') {
            switch (r.take()) {
            case 'F': s.background = false; break;
            case 'B': s.background = true; break;
            case 'N': s.style = MusicState::Style::normal; break;
            case 'L': s.style = MusicState::Style::legato; break;
            case 'S': s.style = MusicState::Style::staccato; break;
            default: r.fail("M must be followed by F, B, N, L or S");
            }
        } else {
            --r.at;
            r.fail(std::string("the command '") + tune[r.at] + "' is not known");
        }
    }
    state = s;
    return tones;
}

}  // namespace vx

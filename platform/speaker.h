// The speaker: tones of a frequency and a duration in clock ticks (1/18.2 s),
// and a player for the music macro language of the tune strings.
//
// The parser turns a tune into tones; the backend plays them: VX_SOUND=off
// (the default when headless), bell (the terminal bell for beeps, tunes
// silent) or wav:FILE (square waves written to a WAV file). Tones of 32767 Hz
// are silent pauses. No backend holds the program up for a tune: a tune
// (in the background, MB, as the title tunes are) is written or dropped at
// once and the program goes on.
#pragma once

#include <string_view>
#include <vector>

namespace vx {

inline constexpr double CLOCK_TICKS_PER_SECOND = 18.2;
inline constexpr double SILENT_FREQUENCY = 32767;

struct Tone {
    double frequency;  // Hz; 0 or 32767 = silence
    double seconds;
};

// What a tune leaves for the next one: octave, length, tempo, style, MF/MB.
struct MusicState {
    int octave = 4;
    int length = 4;
    int tempo = 120;
    enum class Style { normal, legato, staccato } style = Style::normal;
    bool background = false;
};

// The tones of a tune in the music macro language; raises run-time error 5
// on a command it cannot read.
std::vector<Tone> music_tones(std::string_view tune, MusicState& state);

// Plays a tune, keeping the program's music state from one call to the next.
void play_music(std::string_view tune);
// A tone of `frequency` Hz for `ticks` clock ticks.
void play_tone(double frequency, double ticks);

}  // namespace vx

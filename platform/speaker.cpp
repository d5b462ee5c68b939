// The speaker's backends and the program's music state.
//
//   off       nothing sounds, nothing takes time (the default without a terminal)
//   bell      a beep rings the terminal bell and lasts its time; tunes are
//             silent and take no time (the default on a terminal)
//   wav:FILE  every tone, beeps and tunes, goes into FILE as a square wave;
//             nothing takes real time
// A beep's time is cut short by an interrupt (Ctrl-C): the program that
// takes it goes on to its end at once.
#include <unistd.h>

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/speaker.h"
#include "platform/terminal.h"
#include "platform/timer.h"
#include "platform/wav.h"

namespace vx {

namespace {

enum class SoundBackend { off, bell, wav };

struct SpeakerState {
    bool started = false;
    SoundBackend backend = SoundBackend::off;
    std::unique_ptr<WavWriter> wav;
    MusicState music;  // what the last tune of this program left
};
SpeakerState& speaker() {
    static SpeakerState s;
    return s;
}

void speaker_start() {
    SpeakerState& s = speaker();
    if (s.started) return;
    s.started = true;
    const bool terminal = console_backend() == DisplayBackend::terminal;
    s.backend = terminal ? SoundBackend::bell : SoundBackend::off;
    const char* chosen = std::getenv("VX_SOUND");
    if (!chosen || !*chosen) return;
    const std::string v = chosen;
    if (v == "off") {
        s.backend = SoundBackend::off;
    } else if (v == "bell") {
        s.backend = SoundBackend::bell;
    } else if (v.rfind("wav:", 0) == 0 && v.size() > 4) {
        s.wav = std::make_unique<WavWriter>(v.substr(4));
        if (s.wav->ok()) {
            s.backend = SoundBackend::wav;
        } else {
            std::fprintf(stderr, "VX_SOUND: %s; the sound is off\n", s.wav->error().c_str());
            s.wav.reset();
            s.backend = SoundBackend::off;
        }
    } else {
        std::fprintf(stderr, "VX_SOUND=%s is not known (off, bell or wav:FILE); the sound is off\n", chosen);
        s.backend = SoundBackend::off;
    }
}

// Adds a tone to the WAV file; a file that can no longer be written is
// reported once and the sound goes off.
void add_to_wav(SpeakerState& s, double frequency, double seconds) {
    s.wav->add(frequency, seconds);
    if (s.wav->ok()) return;
    std::fprintf(stderr, "VX_SOUND: %s; the sound is off\n", s.wav->error().c_str());
    s.wav.reset();
    s.backend = SoundBackend::off;
}

void ring_bell() {
    if (console_backend() == DisplayBackend::terminal)
        terminal_bell();
    else if (::isatty(STDERR_FILENO))
        (void)!::write(STDERR_FILENO, "\a", 1);
}

// Waits `seconds`, or until an interrupt is pending.
void wait_unless_interrupted(double seconds) {
    const double until = monotonic_seconds() + seconds;
    for (double left = seconds; left > 0 && interrupt_pending() == 0; left = until - monotonic_seconds()) {
        ::poll(nullptr, 0, static_cast<int>(left * 1000) + 1);  // a signal ends it early
    }
}

}  // namespace

void play_tone(double frequency, double ticks) {
    speaker_start();
    SpeakerState& s = speaker();
    const double seconds = ticks / CLOCK_TICKS_PER_SECOND;
    if (!(seconds > 0)) return;
    switch (s.backend) {
    case SoundBackend::off:
        break;
    case SoundBackend::bell:
        if (frequency > 0 && frequency != SILENT_FREQUENCY) ring_bell();
        wait_unless_interrupted(seconds);
        break;
    case SoundBackend::wav:
        add_to_wav(s, frequency, seconds);
        break;
    }
}

void play_music(std::string_view tune) {
    speaker_start();
    SpeakerState& s = speaker();
    const std::vector<Tone> tones = music_tones(tune, s.music);  // a bad tune raises before anything sounds
    for (const Tone& t : tones) {
        if (s.backend != SoundBackend::wav) return;
        add_to_wav(s, t.frequency, t.seconds);
    }
}

}  // namespace vx

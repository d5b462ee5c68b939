// A headless probe of the keyboard and the speaker for the end-to-end tests.
//
//   prog_io_probe [keys]    prints every key until the end of input or Alt-0
//   prog_io_probe relay N   prints N keys, then hands over to prog_io_probe
//   prog_io_probe give-back prints a key, gives it back (as a check point gives
//                           back the keys that are not the services'), and
//                           hands over to prog_io_probe
//   prog_io_probe line N    N line inputs at row 15, column 40, each printed
//                           with what the console row shows afterwards
//   prog_io_probe tunes     plays the two title-screen tunes and the abort beeps
//   prog_io_probe tune T    plays the tune T
//   prog_io_probe escape-pause
//                           keys from a pipe of its own on standard input
//                           (run with VX_DISPLAY=terminal): an Escape alone,
//                           a poll, a pause longer than a key's bytes may lag,
//                           an x, then every key to the end of input printed
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/program.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace {

std::vector<std::string> args;

void print_key(const char* who, const vx::Key& k) {
    if (k.end_of_input)
        std::printf("%s: end\n", who);
    else
        std::printf("%s: %d %d\n", who, k.scan, k.ch);
}

void steps() {
    const std::string mode = args.empty() ? "keys" : args[0];
    if (mode == "keys") {
        const char* left = std::getenv("VX_KEYS");
        std::printf("script: %s\n", left ? left : "(none)");
        for (;;) {
            const vx::Key k = vx::key_wait();
            print_key("keys", k);
            if (k.end_of_input || k.scan == vx::SCAN_ALT_0) break;
        }
    } else if (mode == "relay") {
        const int n = args.size() > 1 ? std::atoi(args[1].c_str()) : 1;
        for (int i = 0; i < n; ++i) print_key("relay", vx::key_wait());
        std::fflush(stdout);
        vx::start_program("prog_io_probe");
    } else if (mode == "give-back") {
        const vx::Key k = vx::key_wait();
        print_key("given back", k);
        vx::key_unread(k);
        std::fflush(stdout);
        vx::start_program("prog_io_probe");
    } else if (mode == "line") {
        const int n = args.size() > 1 ? std::atoi(args[1].c_str()) : 1;
        for (int i = 0; i < n; ++i) {
            const std::string entry = vx::line_input(15, 40, 0x1F, 10);
            std::string shown;
            for (int c = 39; c < 52; ++c) shown += static_cast<char>(vx::console_cells()[14][c].ch);
            std::printf("line: [%s] shown: [%s]\n", entry.c_str(), shown.c_str());
        }
    } else if (mode == "tunes") {
        vx::play_music("MBL1T200L1N28N35N40N47L4N0N56L1N55N0L1N28N35N40N47L4N0N59L1N61N0");
        vx::play_music("L4N49N51L2N52N54N0L4N56N57L2N59L4N56N57L1N59N61N63N64");
        for (int i = 0; i < 3; ++i) {
            vx::play_tone(900, 3);
            vx::play_tone(700, 4);
            vx::play_tone(vx::SILENT_FREQUENCY, 10);
        }
        std::printf("tunes played\n");
    } else if (mode == "tune") {
        vx::play_music(args.size() > 1 ? args[1] : "");
        std::printf("tune played\n");
    } else if (mode == "escape-pause") {
        int pipe_ends[2];
        if (::pipe(pipe_ends) != 0 || ::dup2(pipe_ends[0], STDIN_FILENO) < 0) {
            std::printf("no pipe\n");
            return;
        }
        ::close(pipe_ends[0]);
        (void)!::write(pipe_ends[1], "\x1b", 1);
        vx::Key k;
        if (vx::key_poll(k)) print_key("keys", k);  // as a rule nothing yet: the rest of a sequence may follow
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)!::write(pipe_ends[1], "x", 1);
        ::close(pipe_ends[1]);
        for (;;) {
            const vx::Key key = vx::key_wait();
            print_key("keys", key);
            if (key.end_of_input) break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return vx::run_program("prog_io_probe", argc, argv, steps);
}

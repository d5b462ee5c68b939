// A headless program that runs the operator services as the generator and
// the optimizer do, for the tests of the services.
//
//   prog_services_probe [options] [ops...]
//
// Started from a shell (no hand-off), it finds the screen service as the
// dispatcher does, writes a text file of --lines lines for every screen
// (SCRk.TXT in the home directory) and a tune file whose record k is "N<k>",
// sets up the run record from the options, calls start_services and then
// runs its ops in order. It prints its state on standard output at the end
// (and at every `print`), each line beginning with "PROBE:".
//
// Options: --session-mode N, --tune-record N, --tutorial N, --countdown X,
//          --clock N (clock_enabled), --lines N, --from K:L (screen K shown
//          from line L), --line K:L (screen_line[K] = L, the screen left as
//          it is shown), --lock K (screen K locked), --screen K (the screen
//          that has the keyboard at the start), --real-tunes (the tunes go to
//          the speaker instead of being printed).
// Ops:     check (a check point), tick (clock_tick, prints the text it
//          wrote), tune (play_next_tune), raise:N (run-time error N),
//          abort-wide (abort_run with a message wider than the box), print.
// Every tune played is printed as "PROBE: tune=<text>".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/program.h"
#include "common/runstate.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "screen/screen.h"
#include "services/services.h"

namespace {

using namespace vx;

int g_argc = 0;
char** g_argv = nullptr;

constexpr int16_t PROBE_COLOUR = 0x17;
constexpr int16_t PROBE_HIGHLIGHT = 0x1E;
constexpr int16_t PROBE_BORDER = 0x1F;

void say(const std::string& line) {
    std::printf("PROBE: %s\n", line.c_str());
    std::fflush(stdout);
}

void print_state() {
    std::string lines;
    for (int k = 1; k <= run.screen_count && k <= 10; ++k) {
        if (k > 1) lines += ',';
        lines += std::to_string(run.screen_line[k]);
    }
    say("current_screen=" + std::to_string(run.current_screen) + " tutorial_page=" +
        std::to_string(run.tutorial_page) + " screen_line=" + lines + " tune_record=" +
        std::to_string(run.tune_record) + " tune_state=" + std::to_string(run.tune_state) +
        " countdown=" + std::to_string(run.countdown));
}

void print_tune(std::string_view tune) { say("tune=" + std::string(tune)); }

std::string screen_file_name(int k) { return run.home_path + "SCR" + std::to_string(k) + ".TXT"; }

void write_screen_file(int k, int lines) {
    TextWriter out;
    out.create(screen_file_name(k));
    for (int n = 1; n <= lines; ++n) out.write_line("screen " + std::to_string(k) + " line " + std::to_string(n));
    out.close();
}

void write_tune_file() {
    RecordFile tunes;
    tunes.open(run.home_path + std::string(TUNE_FILE_NAME), TUNE_RECORD_LENGTH);
    for (int k = 1; k <= 75; ++k) {
        std::string tune = "N" + std::to_string(k);
        tune.resize(TUNE_RECORD_LENGTH, ' ');
        tunes.write_record(k, std::span(reinterpret_cast<const uint8_t*>(tune.data()), tune.size()));
    }
    tunes.close();
}

[[noreturn]] void usage(const std::string& what) {
    std::fprintf(stderr, "prog_services_probe: %s\n", what.c_str());
    end_program(2);
}

void steps() {
    // The service, as the dispatcher finds it.
    int16_t result = 0;
    service_probe(run.display_kind, run.home_drive, run.screen_count, run.service_capacity, run.fast_row_ops,
                  run.service_value_5, run.service_value_6, result);
    if (result == 0) usage("no screen service found (VX_DRIVE_C?)");
    run.home_path = std::string(1, static_cast<char>('A' + run.home_drive)) + ":\\";
    run.border_attr = PROBE_BORDER;
    for (int k = 0; k <= 10; ++k) {
        run.screen_colour[k] = PROBE_COLOUR;
        run.screen_highlight[k] = PROBE_HIGHLIGHT;
    }

    int lines = 60;
    bool real_tunes = false;
    int current = 1;
    std::vector<std::pair<int, int>> starts;
    std::vector<std::pair<int, int>> recorded;
    std::vector<int> locked;
    std::vector<std::string> ops;
    for (int i = 1; i < g_argc; ++i) {
        const std::string a = g_argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= g_argc) usage("missing value after " + a);
            return g_argv[++i];
        };
        if (a == "--session-mode") run.session_mode = static_cast<int16_t>(std::stoi(value()));
        else if (a == "--tune-record") run.tune_record = static_cast<int16_t>(std::stoi(value()));
        else if (a == "--tutorial") run.tutorial_on = static_cast<int16_t>(std::stoi(value()));
        else if (a == "--countdown") run.countdown = std::stof(value());
        else if (a == "--clock") run.clock_enabled = static_cast<int16_t>(std::stoi(value()));
        else if (a == "--lines") lines = std::stoi(value());
        else if (a == "--screen") current = std::stoi(value());
        else if (a == "--lock") locked.push_back(std::stoi(value()));
        else if (a == "--real-tunes") real_tunes = true;
        else if (a == "--from" || a == "--line") {
            const std::string v = value();
            const size_t colon = v.find(':');
            if (colon == std::string::npos) usage(a + " wants K:L");
            auto& list = a == "--from" ? starts : recorded;
            list.emplace_back(std::stoi(v.substr(0, colon)), std::stoi(v.substr(colon + 1)));
        } else if (a.starts_with("--")) usage("unknown option " + a);
        else ops.push_back(a);
    }

    // The screens, each with its own text file, shown from line 1.
    for (int16_t k = 1; k <= run.screen_count; ++k) {
        write_screen_file(k, lines);
        run.screen_file[k] = screen_file_name(k);
        screen_define(k, 0, 0, run.border_attr, run.screen_highlight[k], run.screen_colour[k], run.screen_file[k],
                      result);
        run.screen_line[k] = 1;
    }
    for (auto [k, line] : starts) {
        screen_goto_line(static_cast<int16_t>(k), static_cast<int16_t>(line), result);
        run.screen_line[k] = static_cast<int16_t>(line);
    }
    for (auto [k, line] : recorded) run.screen_line[k] = static_cast<int16_t>(line);
    for (int k : locked) run.screen_line[k] = static_cast<int16_t>(-run.screen_line[k]);
    write_tune_file();
    set_tune_player(real_tunes ? nullptr : print_tune);
    run.current_screen = static_cast<int16_t>(current);
    screen_show(run.current_screen);

    start_services();
    say(std::string("started clock_running=") + (clock_running() ? "1" : "0") +
        " keys=" + std::to_string(enabled_key_traps().size()));

    for (const std::string& op : ops) {
        if (op == "check") check_point();
        else if (op == "tick") {
            clock_tick();
            say("clock=[" + last_clock_text() + "]");
        } else if (op == "tune") play_next_tune();
        else if (op == "print") print_state();
        else if (op == "abort-wide") abort_run("<abort> \x08" + std::string(80, 'W') + "\x08");
        else if (op.starts_with("raise:")) raise_error(std::stoi(op.substr(6)), "raised by the probe");
        else usage("unknown op " + op);
    }
    print_state();
}

}  // namespace

int main(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    return vx::run_program("VX-TST", argc, argv, steps);
}

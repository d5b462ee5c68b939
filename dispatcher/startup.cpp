// The dispatcher's start-up: the checks of the installation, the environment
// and the two roads that follow, a return trip or a full start.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "common/numforms.h"
#include "common/program.h"
#include "common/runstate.h"
#include "common/swap.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "screen/screen.h"

namespace vx {

int16_t start_mode = START_NOT_FOUND;

namespace {

constexpr std::string_view DRIVE_LETTERS = "A:B:C:D:E:F:";

// A run-time error after the start-up checks ends the dispatcher without a
// message: back to the command processor.
void end_silently(int) {}

[[noreturn]] void hand_over_to_utilities() { start_program(PROGRAM_UTL); }

}  // namespace

bool file_present(std::string_view name) {
    if (name.find_first_not_of(' ') == std::string_view::npos) return false;
    try {
        int16_t result = 1;
        file_has_data(name, result);
        return result == 0;
    } catch (const RuntimeError&) {
        return false;  // a name that cannot name a file of this installation
    }
}

uint8_t console_colour(int fg) { return static_cast<uint8_t>(((run.text_bg & 0x0F) << 4) | (fg & 0x0F)); }

void set_start_constants() {
    // The start constants themselves are the shared ones of start_constants.h.
    console_start();
    create_tutorial_table();
}

void show_fatal_message(std::string_view message) {
    const std::string line = std::string(FATAL_INDENT, ' ') + std::string(message);
    console_clear(0x07);
    console_write(1, 1, line, 0x07);
    console_place_cursor(2, 1, false);
    console_refresh();
    // Headless, the console draws nothing: the line goes to standard output.
    if (console_backend() == DisplayBackend::none) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    end_program(1);
}

void probe_service() {
    service_probe(run.display_kind, run.home_drive, run.screen_count, run.service_capacity, run.fast_row_ops,
                  run.service_value_5, run.service_value_6, start_mode);
    if (start_mode == START_NOT_FOUND) show_fatal_message(FATAL_NOT_ACTIVATED);
}

std::string home_path_for_drive(int16_t drive) {
    const size_t at = 2 * static_cast<size_t>(drive < 0 ? 0 : drive);
    if (drive < 0 || at >= DRIVE_LETTERS.size()) return {};
    return std::string(DRIVE_LETTERS.substr(at, 2)) + "\\";
}

void set_home_path() { run.home_path = home_path_for_drive(run.home_drive); }

void bind_service() {
    service_bind(run.home_drive, run.status);
    if (run.status > 0) show_fatal_message(FATAL_BAD_INSTALL);
}

void load_environment() {
    read_environment();
    if (run.status > 0) show_fatal_message(FATAL_ENV_NOT_FOUND);
}

void trap_errors_silently() { set_error_trap(end_silently); }

void check_tune_file() {
    run.current_screen = ONE;
    run.tune_state = 0;
    if (!file_present(run.home_path + std::string(FILE_TUNES))) {
        run.tune_state = -1;
        if (file_present(run.system_path + std::string(FILE_TUNES))) {
            copy_tune_file();
            run.tune_state = 0;
        }
    }
}

bool restore_return_trip() {
    run.status = 0;
    restore_swap(start_mode == START_UTILITY);
    return run.status == 0;
}

void complete_return_trip() {
    if (run.plan_number > 0) make_plan_names();
    delete_if_present(FILE_CONTINUE);
    if (run.session_mode == 0) {
        run.screen_line[1] = 0;
        screen_write_title(ONE, TITLE_COLUMN, pad_cut(UTILITY_TITLE, 64));
    }
    refresh_screens();
    const std::string sc1 = run.home_path + std::string(FILE_SCREEN1);
    const std::string name = file_present(sc1) ? sc1 : std::string(NO_FILE_NAME);
    if (run.session_mode != 0) screen_load_file(ONE, name);
    if (start_mode == START_NORMAL) {
        run.return_flag = RETURN_FROM_TRIP;
        start_program(PROGRAM_STR);
    }
    run.handoff_code = HANDOFF_UTILITY_MENU;
    run.handoff_arg = HANDOFF_ARG_FROM_MENU;
    hand_over_to_utilities();
}

void full_start() {
    // The console colours are those of the text: text_fg on text_bg
    // (console_colour); screen 1 comes to the display first, as defined
    // afresh by read_environment: its title row and its free row 24 are no
    // lines of its file, so what an earlier run left there (the optimizer's
    // final message, the closing line of the last session) is cleared.
    screen_write_title(ONE, ONE, BLANK_LINE);
    screen_write(ONE, CLOSING_ROW, ONE, run.main_colour, BLANK_LINE);
    screen_show(ONE);
    show_title_screen();
    for (std::string_view file : SYSTEM_TEXT_FILES) {
        if (!file_present(run.home_path + std::string(file)) && file_present(run.system_path + std::string(file)))
            copy_text_file(run.system_path + std::string(file));
    }
    setup_keyboard_screens();
    if (start_mode == START_UTILITY) {
        run.tutorial_on = 0;
        run.session_mode = 0;
        run.key_code = 0;
        run.handoff_code = 0;
        delete_if_present(run.home_path + std::string(FILE_SCREEN1));
        screen_write_title(ONE, TITLE_COLUMN, pad_cut(UTILITY_TITLE, 64));
        hand_over_to_utilities();
    }
}

void copy_text_file(std::string_view source) {
    const size_t cut = source.find_last_of('\\');
    const std::string_view base = cut == std::string_view::npos ? source : source.substr(cut + 1);
    TextReader in;
    in.open(source);
    TextWriter out;
    out.create(run.home_path + std::string(base));
    while (auto line = in.read_line()) {
        const size_t end = line->find('\x1A');  // a DOS text file ends at its 1Ah byte
        if (end != std::string::npos) {
            if (end > 0) out.write_line(line->substr(0, end));
            break;
        }
        out.write_line(*line);
    }
    out.close();
}

void copy_tune_file() {
    RecordFile in;
    in.open_read(run.system_path + std::string(FILE_TUNES), 64);
    RecordFile out;
    out.open(run.home_path + std::string(FILE_TUNES), 64);
    for (int n = 1; n <= 75; ++n) {
        // Every byte the source holds is copied as it is; a record the source
        // lacks (or the missing part of a short last one) becomes blanks, an
        // empty tune.
        std::vector<uint8_t> record(64, ' ');
        const auto have = std::min<int64_t>(64, static_cast<int64_t>(in.size()) - int64_t{64} * (n - 1));
        if (have > 0) {
            const std::vector<uint8_t> stored = in.read_record(n);
            std::copy_n(stored.begin(), have, record.begin());
        }
        out.write_record(n, record);
    }
    out.close();
    in.close();
}

}  // namespace vx

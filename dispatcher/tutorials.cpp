// The screens while the dispatcher runs: the keyboard layout in every screen
// without a text of its own, the screens restored after a return trip, and
// the tutorial pages of Alt-H.
//
// Tutorial table: 41 names, entry 4 x s + w for screen w (1 to 4) of
// selection s (0 to 9; 0 when the tutorials are switched on and for Alt-0).
// It is filled once per run from home_path + "#SYSM", a list file of lines
// "selection, screen, file name"; the names are files of system_path.
// While the tutorials are on, the screens' own files stay in screen_file
// and their positions in screen_line_saved.
//
// A page may hold fields in braces ({key}, {plan}, {plan file}, {plans line},
// see tutorial_fields): such a page is shown from a copy in home_path with
// the fields filled in for the key pressed (VX.TU1 to VX.TU4, one a screen),
// so that the page of a free key names the plan number that is free.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <utility>

#include "common/listfile.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "screen/screen.h"

namespace vx {

namespace {

constexpr int TUTORIAL_SCREENS = 4;

std::array<std::string, TUTORIAL_ENTRIES> tutorial_table;
bool tutorial_table_filled = false;

// Screens 1 to 4 carry tutorials, as far as the service offers them.
int tutorial_screens() { return std::min<int>(TUTORIAL_SCREENS, run.screen_count); }

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    return text.substr(start);
}

// The page to show for `file` in screen w: the file itself, or, when it holds
// a field, its copy in home_path with the fields filled in for the selection.
std::string filled_page(const std::string& file, int selection, int w) {
    std::string text;
    try {
        text = read_whole_file(file);
    } catch (const RuntimeError&) {
        return file;  // shown as the screen service shows a file it cannot read
    }
    const TutorialFields fields = tutorial_fields(selection);
    const std::string filled = fill_tutorial_fields(text, fields);
    if (filled == text) return file;
    const std::string copy = run.home_path + std::string(FILE_TUTORIAL_FILLED) + std::to_string(w);
    TextWriter out;
    out.create(copy);
    out.write(filled);
    out.close();
    return copy;
}

}  // namespace

void create_tutorial_table() {
    for (std::string& entry : tutorial_table) entry.clear();
    tutorial_table_filled = false;
}

const std::string& tutorial_entry(int index) { return tutorial_table.at(static_cast<size_t>(index)); }

bool tutorial_name_is_inside(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '\\' || name.front() == '/') return false;  // the root of a drive, or a host path
    if (name.find(':') != std::string_view::npos) return false;     // a drive letter or a device
    if (name.find('/') != std::string_view::npos) return false;
    // No component may climb out: "." and ".." (and "..." and the like) are refused.
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('\\', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty()) return false;
        if (part.find_first_not_of('.') == std::string_view::npos) return false;
        for (char c : part) {
            if (static_cast<unsigned char>(c) < 0x20) return false;
        }
        start = end + 1;
    }
    return true;
}

void fill_tutorial_table() {
    if (tutorial_table_filled) return;
    tutorial_table_filled = true;
    // The file ends at its physical end, at its 1Ah byte, or after its last
    // complete line; a last line that lacks items adds nothing.
    std::string text = read_whole_file(run.home_path + std::string(FILE_TUTORIAL_TABLE));
    text = text.substr(0, text.find('\x1A'));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    ListReader index;
    index.open_text(text);
    while (!index.at_end()) {
        const long selection = index.read_integer();
        if (index.at_end()) break;
        const long screen = index.read_integer();
        if (index.at_end()) break;
        const std::string name = trimmed(index.read_text());
        // Lines for a selection outside 0 to 9 or a screen outside 1 to 4 have no entry.
        if (selection < 0 || selection > 9 || screen < 1 || screen > TUTORIAL_SCREENS) continue;
        tutorial_table[static_cast<size_t>(4 * selection + screen)] = name;
    }
}

TutorialFields tutorial_fields(int selection) {
    TutorialFields fields;
    fields.key = std::to_string(selection % 10);
    const bool slot = selection >= 1 && selection <= 9;
    int16_t plan = slot ? run.plan_slot[static_cast<size_t>(selection)] : 0;
    if (plan == 0) {
        // The lowest number that no slot holds and no plan data base has.
        for (int n = 1; n <= 9999 && plan == 0; ++n) {
            const auto candidate = static_cast<int16_t>(n);
            bool taken = false;
            for (int k = 1; k <= PLAN_SLOTS; ++k) taken = taken || run.plan_slot[static_cast<size_t>(k)] == candidate;
            if (!taken && !file_present(run.data_path + plan_names_for(candidate, 1).plan_db_file)) plan = candidate;
        }
    }
    fields.plan = std::to_string(plan);
    fields.plan_file = plan_names_for(plan, 1).plan_db_file;
    // The first line: the slots up to the last one in use, the plan under the key.
    std::array<int16_t, PLAN_SLOTS + 1> slots{};
    int last = 0;
    for (int k = 1; k <= PLAN_SLOTS; ++k) {
        slots[static_cast<size_t>(k)] = run.plan_slot[static_cast<size_t>(k)];
        if (slots[static_cast<size_t>(k)] != 0) last = k;
    }
    if (slot) {
        slots[static_cast<size_t>(selection)] = plan;
        last = std::max(last, selection);
    }
    fields.plans_line = "plans=";
    for (int k = 1; k <= last; ++k) {
        if (k > 1) fields.plans_line += '/';
        fields.plans_line += std::to_string(slots[static_cast<size_t>(k)]);
    }
    return fields;
}

std::string fill_tutorial_fields(std::string_view text, const TutorialFields& fields) {
    const std::pair<std::string_view, const std::string*> names[] = {
        {"{key}", &fields.key}, {"{plan}", &fields.plan}, {"{plan file}", &fields.plan_file},
        {"{plans line}", &fields.plans_line}};
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        if (open == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        at = open;
        bool filled = false;
        for (const auto& [name, value] : names) {
            if (text.substr(open, name.size()) == name) {
                out += *value;
                at = open + name.size();
                filled = true;
                break;
            }
        }
        if (!filled) {
            out += '{';
            ++at;
        }
    }
    out.append(text.substr(std::min(at, text.size())));
    return out;
}

std::string page_number_text(int line) {
    const int page = std::abs(line) / 22 + 1;
    std::string digits = std::to_string(page);
    if (digits.size() < 4) digits = std::string(4 - digits.size(), '0') + digits;
    return digits.substr(digits.size() - 4);
}

void setup_keyboard_screens() {
    const std::string keyboard = run.home_path + std::string(FILE_KEYBOARD);
    const bool present = file_present(keyboard);
    const std::string layout = present ? keyboard : std::string(NO_FILE_NAME);
    for (int w = 1; w <= run.screen_count && w <= 8; ++w) {
        const auto k = static_cast<size_t>(w);
        if (w == 1 && start_mode == START_NORMAL) continue;  // screen 1 holds the menu or the session
        if (run.screen_line[k] > 0) continue;                // a screen with a text of its own
        run.screen_file[k] = layout;
        screen_set_colours(static_cast<int16_t>(w), run.border_attr, run.screen_highlight[k], run.screen_colour[k]);
        screen_load_file(static_cast<int16_t>(w), layout);
        run.screen_line[k] = 0;
        if (w != 1) {
            screen_write_title(static_cast<int16_t>(w), TITLE_COLUMN, BLANK_LINE.substr(0, 64));
            if (present) screen_write_status(static_cast<int16_t>(w), TITLE_COLUMN, KEYBOARD_CAPTION);
        }
    }
}

void refresh_screens() {
    setup_keyboard_screens();
    for (int w = 1; w <= run.screen_count && w <= 8; ++w) {
        const auto k = static_cast<size_t>(w);
        if (run.screen_line[k] == 0) continue;
        std::string name = run.screen_file[k];
        const bool present = file_present(name);
        if (!present) {
            name = std::string(NO_FILE_NAME);
            run.screen_line[k] = 0;
        }
        screen_load_file(static_cast<int16_t>(w), name);
        const int n = std::abs(run.screen_line[k]);
        if (n > 0) {
            int16_t result = 0;
            screen_goto_line(static_cast<int16_t>(w), static_cast<int16_t>(n), result);
        }
        if (present && w != 1)
            screen_write_title(static_cast<int16_t>(w), PAGE_INDICATOR_COLUMN,
                               std::string(PAGE_INDICATOR) + page_number_text(n));
    }
}

void toggle_tutorials() {
    if (run.tutorial_on == 1) {
        for (int w = 1; w <= tutorial_screens(); ++w) {
            const auto k = static_cast<size_t>(w);
            run.screen_line[k] = run.screen_line_saved[k];
            screen_load_file(static_cast<int16_t>(w), run.screen_file[k]);
            // The tutorial notice leaves the frame line; what stood there before
            // the tutorials is not known any more, so the line is cleared.
            screen_write_status(static_cast<int16_t>(w), ONE, BLANK_LINE);
            const int n = std::abs(run.screen_line[k]);
            if (n == 0) {
                screen_write_status(static_cast<int16_t>(w), TITLE_COLUMN, KEYBOARD_CAPTION);
            } else {
                int16_t result = 0;
                screen_goto_line(static_cast<int16_t>(w), static_cast<int16_t>(n), result);
                screen_write_title(static_cast<int16_t>(w), PAGE_COLUMN, page_number_text(n));
            }
        }
        run.tutorial_on = 0;
        run.current_screen = ONE;
        screen_show(ONE);
        run.tutorial_page = 0;
        write_plan_prompt();
        return;
    }
    if (!file_present(run.home_path + std::string(FILE_TUTORIAL_TABLE))) {
        run.tutorial_on = 0;
        return;
    }
    fill_tutorial_table();
    for (int w = 1; w <= run.screen_count && w <= 10; ++w)
        run.screen_line_saved[static_cast<size_t>(w)] = run.screen_line[static_cast<size_t>(w)];
    run.key_code = 0;
    run.tutorial_on = 1;
    run.tutorial_page = 0;
    show_tutorial_page(0);
}

void show_tutorial_page(int selection) {
    if (run.tutorial_on == 0) return;
    if (selection == 10) selection = 0;
    if (selection < 0 || selection > 9) return;
    for (int w = 1; w <= tutorial_screens(); ++w) {
        std::string name = tutorial_table[static_cast<size_t>(4 * selection + w)];
        // A name that would reach outside the system directory is shown as
        // the blank page, as an empty entry is.
        if (name.empty() || !tutorial_name_is_inside(name)) name = std::string(FILE_BLANK);
        run.screen_line[static_cast<size_t>(w)] = 1;
        std::string file = run.system_path + name;
        if (!file_present(file)) file = run.system_path + std::string(FILE_BLANK);
        file = filled_page(file, selection, w);
        screen_load_file(static_cast<int16_t>(w), file);
        screen_write_status(static_cast<int16_t>(w), ONE, pad_cut(TUTORIAL_PAGE_NOTICE, 80));
    }
    screen_show(ONE);
}

}  // namespace vx

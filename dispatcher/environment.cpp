// read_environment: the environment file VX-ENV.CON (layout in
// environment_file.h) into the run record, and screen 1 defined.
#include <algorithm>

#include "common/numforms.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/environment_file.h"
#include "dispatcher/texts.h"
#include "platform/files.h"
#include "screen/screen.h"

namespace vx {

namespace {

// Texts of the environment file lose every blank, not only the trailing ones.
std::string without_blanks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

}  // namespace

void read_environment() {
    // The console is always 80 columns here, and the printer width setting
    // ("LPT1:" at 132) has no counterpart on this host.
    if (run.name_capacity != NAME_LIMIT) {
        run.name_capacity = NAME_LIMIT;
        run.name_top = NAME_LIMIT + 1;
        run.names_carried = -1;
        run.name_table[0] = "..none..";
    }
    run.tutorial_page = 0;
    run.countdown = 0;

    // A missing file counts as a wrong identification; looking for it does not
    // create it.
    if (!file_exists(FILE_ENVIRONMENT)) {
        run.status = 1;
        return;
    }
    RecordFile file;
    file.open_read(FILE_ENVIRONMENT, ENV_RECORD_LENGTH);
    // A file that does not hold the whole of records 50 to 55 is damaged:
    // the records it lacks would read as zeros (black on black, no paths),
    // so it goes the way of a wrong identification.
    if (file.size() < uint64_t{ENV_RECORD_COUNT} * ENV_RECORD_LENGTH) {
        file.close();
        run.status = 1;
        return;
    }
    std::array<EnvRecord, 6> records{};
    for (int n = ENV_ID_RECORD; n <= ENV_SYSTEM_RECORD; ++n)
        file.read_record(n, records[static_cast<size_t>(n - ENV_ID_RECORD)]);
    const EnvContents env = decode_env_records(records);
    if (env.identification != ENVIRONMENT_ID) {
        file.close();
        run.status = 1;
        return;
    }

    // Record 51: the solver and report options.
    run.report_zero_threshold = env.report_zero_threshold;
    run.option_value_3 = env.option_value_3;
    run.time_per_cell = env.time_per_cell;
    run.objective_mode = env.objective_mode;
    run.objective_label = ((env.objective_mode & 1) ? " min: " : " max: ") + env.objective_name;
    run.trace_interval = env.trace_interval;
    run.trace_flags = env.trace_flags > 7 ? int16_t{0} : env.trace_flags;
    run.option_bits = env.option_bits;
    run.option_word_10 = env.option_word_10;
    run.option_text = without_blanks(env.option_text);

    // Record 52: tunes, the display-kind override, the data paths. The
    // override only ever names an adapter kind (1 monochrome, 2 colour): a
    // colour adapter may be run as a monochrome one; any other value in the
    // low nibble leaves the adapter's own kind.
    run.tune_record = static_cast<int16_t>(env.tune_word / 16);
    const int16_t override_kind = static_cast<int16_t>(env.tune_word & 15);
    if (run.display_kind == 2 && override_kind == 1) run.display_kind = override_kind;
    run.data_path = without_blanks(env.data_path);
    run.second_path = without_blanks(env.second_path);

    // Record 55: the third and the system path.
    run.third_path = without_blanks(env.third_path);
    run.system_path = without_blanks(env.system_path);

    // Record 53 (monochrome) or 54 (colour): the colours of the screens.
    const EnvColours& colours = run.display_kind == 1 ? env.mono : env.colour;
    run.palette_high = static_cast<int16_t>(colours.palette_word / 256);
    run.palette_low = static_cast<int16_t>(colours.palette_word & 255);
    run.border_attr = colours.border_attr;
    const int screens = std::min<int>(run.screen_count, ENV_COLOUR_WORDS);
    for (int k = 1; k <= screens; ++k) {
        run.screen_colour[static_cast<size_t>(k)] = colours.colour[static_cast<size_t>(k - 1)];
        run.screen_highlight[static_cast<size_t>(k)] = colours.highlight[static_cast<size_t>(k - 1)];
    }

    run.work_file = std::string(30, ' ');
    run.main_colour = run.screen_colour[1];
    run.main_highlight = run.screen_highlight[1];
    run.text_fg = static_cast<int16_t>(run.main_colour & 15);
    run.text_bg = static_cast<int16_t>(run.main_colour / 16);

    int16_t ignored = 0;
    screen_define(ONE, run.display_kind, run.screen_colour[5], run.border_attr, run.main_highlight, run.main_colour,
                  run.work_file, ignored);
    file.close();
    screen_write_status(ONE, ONE, pad_cut(STARTUP_NOTICE, 80));
    run.status = 0;
    run.clock_enabled = 0;
}

}  // namespace vx

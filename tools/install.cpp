// vx install DIR [options]: a complete installation in DIR.
//
//   DIR/VX-ENV.CON        the environment file (records 1 to 55)
//   DIR/vortaline         the launcher: starts the system in this terminal
//   DIR/C/                drive C:, the service drive (VXSVC.IMG, VXSCREEN.DAT)
//   DIR/C/VXDATA/         data_path: the plan table VX-TBL and the sample plans
//   DIR/C/VXSYS/          system_path: #KEYBD, #SYSM and the tutorial pages,
//                         #BLANK, #MENU, #UTLT, #EDIT and the tune file #TUNE
//
// The texts come from the data/ folder installed beside the programs
// (share/vortaline/data, copied there from the source tree's data/ by the
// build and by its install rules): data/system/ holds the
// system texts as they are installed (lines get CR LF), data/plans/ the plan
// table and the sample plans (copied as they are, and only where the data
// directory lacks them, so that a planner's own plans and sessions survive a
// second installation), data/tunes.txt one tune per line for #TUNE.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/host_settings.h"
#include "dispatcher/environment_file.h"
#include "platform/beneath.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/files.h"
#include "tools/commands.h"
#include "tools/install_service.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr const char* DATA_DIR_NAME = "VXDATA";
constexpr const char* SYSTEM_DIR_NAME = "VXSYS";
constexpr const char* DATA_PATH = "C:\\VXDATA\\";
constexpr const char* SYSTEM_PATH = "C:\\VXSYS\\";
constexpr const char* LAUNCHER_NAME = "vortaline";
constexpr const char* ENVIRONMENT_NAME = "VX-ENV.CON";
constexpr const char* TUNE_FILE_NAME = "#TUNE";
constexpr int TUNE_RECORDS = 75;
constexpr size_t TUNE_RECORD_LENGTH = 64;

// The options of the environment file that vx install sets.
struct EnvironmentOptions {
    int objective_mode = 1;          // odd = minimize, even = maximize; MOD 4 >= 2 = dual method
    std::string objective_name = "COST";
    int trace_interval = 10;
    int trace_flags = 0;
    int option_bits = 12;            // 8 = raw-solution heading, 4 = tableau report
    float zero_threshold = 1E-06f;
    int tune_record = 1;             // 0 = tunes off, 1 = title tunes and the tune key on
    int display_override = 2;        // 1 = run a colour adapter as a monochrome one, 2 = as it is
    float time_per_cell = 0.0001f;
};

bool take_int(const Args& args, size_t& i, int& value, int low, int high) {
    if (i + 1 >= args.size()) return false;
    char* end = nullptr;
    const long v = std::strtol(args[i + 1].c_str(), &end, 10);
    if (end == args[i + 1].c_str() || *end != '\0' || v < low || v > high) return false;
    value = static_cast<int>(v);
    ++i;
    return true;
}

bool take_real(const Args& args, size_t& i, float& value) {
    if (i + 1 >= args.size()) return false;
    char* end = nullptr;
    const double v = std::strtod(args[i + 1].c_str(), &end);
    if (end == args[i + 1].c_str() || *end != '\0' || !(v >= 0 && v < 1E+30)) return false;
    value = static_cast<float>(v);
    ++i;
    return true;
}

bool take_name(const Args& args, size_t& i, std::string& value) {
    if (i + 1 >= args.size() || args[i + 1].size() > ENV_OBJECTIVE_NAME_WIDTH) return false;
    for (char c : args[i + 1]) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    }
    value = args[++i];
    return true;
}

// The installation texts: VX_DATA_DIR when it is set, else share/vortaline/data
// beside the folder of the vx program itself (bin/), as the build tree holds
// them and as they are installed. Empty when they are not there.
fs::path data_dir_candidate() {
    if (const char* dir = std::getenv("VX_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
    return fs::path(executable_directory()).parent_path() / VX_DATA_SUBDIR;
}

fs::path find_data_dir() {
    const fs::path c = data_dir_candidate();
    std::error_code ec;
    if (fs::is_regular_file(c / "system" / "#KEYBD", ec)) return c;
    return {};
}

bool read_file(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Writes the file `name` of the installation in `root`: no link in its place
// or on the way is followed (platform/beneath.h), and the file is replaced
// whole or not at all.
constexpr unsigned FILE_MODE = 0644;
constexpr unsigned PROGRAM_MODE = 0755;

bool write_file(const fs::path& root, const fs::path& name, const std::string& bytes, unsigned mode = FILE_MODE) {
    std::string error;
    if (!write_beneath(root, name, bytes, mode, error)) {
        std::cerr << "vx install: " << error << '\n';
        return false;
    }
    return true;
}

// A text of the source tree as a DOS text file: every line ended by CR LF.
std::string dos_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

bool copy_system_texts(const fs::path& from, const fs::path& root, const fs::path& to) {
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string text;
        if (!read_file(it->path(), text)) {
            std::cerr << "vx install: cannot read " << it->path() << '\n';
            return false;
        }
        if (!write_file(root, to / it->path().filename(), dos_text(text))) return false;
    }
    if (ec) {
        std::cerr << "vx install: cannot list " << from << ": " << ec.message() << '\n';
        return false;
    }
    return true;
}

bool copy_sample_plans(const fs::path& from, const fs::path& root, const fs::path& to) {
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        const fs::path target = to / it->path().filename();
        const Beneath there = what_is_beneath(root, target);
        if (there == Beneath::link) {
            std::cerr << "vx install: " << (root / target).string() << ": is a symbolic link, not written through\n";
            return false;
        }
        if (there != Beneath::missing) continue;  // the planner's own file stays
        std::string bytes;
        if (!read_file(it->path(), bytes)) {
            std::cerr << "vx install: cannot read " << it->path() << '\n';
            return false;
        }
        if (it->path().filename() == "VX-TBL") bytes = dos_text(bytes);
        if (!write_file(root, target, bytes)) return false;
    }
    if (ec) {
        std::cerr << "vx install: cannot list " << from << ": " << ec.message() << '\n';
        return false;
    }
    return true;
}

// #TUNE: one record of 64 bytes, blank padded, for each line of tunes.txt.
bool write_tune_file(const fs::path& source, const fs::path& root, const fs::path& target) {
    std::string text;
    if (!read_file(source, text)) {
        std::cerr << "vx install: cannot read " << source << '\n';
        return false;
    }
    const std::vector<std::string> tunes = text_lines(text);
    if (tunes.size() != TUNE_RECORDS) {
        std::cerr << "vx install: " << source << " holds " << tunes.size() << " tunes, not " << TUNE_RECORDS << '\n';
        return false;
    }
    std::string bytes;
    for (const std::string& tune : tunes) {
        if (tune.size() > TUNE_RECORD_LENGTH) {
            std::cerr << "vx install: a tune of " << source << " is longer than 64 characters\n";
            return false;
        }
        bytes += pad_cut(tune, TUNE_RECORD_LENGTH);
    }
    return write_file(root, target, bytes);
}

EnvColours monochrome_colours() {
    EnvColours c;
    c.palette_word = 0;
    c.border_attr = 0x70;
    c.colour.fill(0x07);
    c.highlight.fill(0x0F);
    c.colour[2] = 0x70;  // screen 3: the message box stands out in reverse
    c.highlight[2] = 0x7F;
    return c;
}

EnvColours colour_colours() {
    EnvColours c;
    c.palette_word = 0x0100;
    c.border_attr = 0x30;
    const int16_t colours[ENV_COLOUR_WORDS] = {0x1F, 0x17, 0x70, 0x07, 0x02, 0x03, 0x05, 0x06, 0x07, 0x07};
    const int16_t highlights[ENV_COLOUR_WORDS] = {0x1E, 0x1F, 0x74, 0x0F, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x0F};
    for (int i = 0; i < ENV_COLOUR_WORDS; ++i) {
        c.colour[static_cast<size_t>(i)] = colours[i];
        c.highlight[static_cast<size_t>(i)] = highlights[i];
    }
    return c;
}

bool write_environment(const fs::path& root, const fs::path& file, const EnvironmentOptions& o) {
    EnvContents env;
    env.identification = "VORTALINE-ENV01";
    env.report_zero_threshold = o.zero_threshold;
    env.option_value_3 = 0;
    env.time_per_cell = o.time_per_cell;
    env.objective_mode = static_cast<int16_t>(o.objective_mode);
    env.objective_name = o.objective_name;
    env.trace_interval = static_cast<int16_t>(o.trace_interval);
    env.trace_flags = static_cast<int16_t>(o.trace_flags);
    env.option_bits = static_cast<int16_t>(o.option_bits);
    env.option_word_10 = 0;
    env.option_text = "";
    env.tune_word = static_cast<int16_t>(o.tune_record * 16 + o.display_override);
    env.data_path = DATA_PATH;
    env.second_path = DATA_PATH;
    env.third_path = DATA_PATH;
    env.system_path = SYSTEM_PATH;
    env.mono = monochrome_colours();
    env.colour = colour_colours();
    std::string bytes;
    for (int n = 1; n <= ENV_RECORD_COUNT; ++n) {
        const EnvRecord r = n < ENV_ID_RECORD ? env_blank_record() : encode_env_record(env, n);
        bytes.append(r.begin(), r.end());
    }
    return write_file(root, file, bytes);
}

// A text inside single quotes for the shell: nothing in it is expanded.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

bool write_launcher(const fs::path& root, const fs::path& file) {
    const fs::path program = fs::path(executable_directory()) / LAUNCHER_NAME;
    const std::string script =
        "#!/bin/sh\n"
        "# VORTALINE: starts the system in this terminal. Drive C: is the folder C\n"
        "# beside this file, and the session runs in this folder. \"/0\" as the\n"
        "# argument starts the utility operations instead of the plan menu.\n"
        "cd \"$(dirname \"$0\")\" || exit 1\n"
        "VX_DRIVE_C=\"$(pwd)/C\"\n"
        "export VX_DRIVE_C\n"
        "exec " + shell_quoted(program.string()) + " \"$@\"\n";
    return write_file(root, file, script, PROGRAM_MODE);
}

void usage() {
    std::cerr << "usage: vx install DIR [--mono] [--screens N] [--capacity N] [--no-coprocessor]\n"
                 "                      [--working-memory PARAGRAPHS]\n"
                 "                      [--objective-mode N] [--objective NAME] [--trace-interval N]\n"
                 "                      [--trace-flags N] [--option-bits N] [--zero-threshold X]\n"
                 "                      [--tune-record N] [--display-override N] [--time-per-cell X]\n"
                 "                      [--minimal]   (only the service drive, VX-ENV.CON and the folders)\n"
                 "                      [--ranges]    (VX-OPT writes the sensitivity ranges of every optimum)\n"
                 "                      [--slack-start] (a <= row with a limit of 0 or more starts on its slack)\n";
}

}  // namespace

int vx_install(const Args& args) {
    if (args.empty()) {
        usage();
        return EXIT_USAGE;
    }
    const fs::path dir = args[0];
    ServiceImageOptions service;
    EnvironmentOptions env;
    bool minimal = false;  // what a batch run needs: no texts, tunes, sample plans or launcher
    HostSettings host;     // VX-HOST.CON, written only when a setting differs from the defaults
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool ok = true;
        if (a == "--mono") service.monochrome = true;
        else if (a == "--minimal") minimal = true;
        else if (a == "--ranges") host.ranges = true;
        else if (a == "--slack-start") host.slack_start = true;
        else if (a == "--no-coprocessor") service.coprocessor = 0;
        else if (a == "--screens") ok = take_int(args, i, service.screen_count, 1, 8);
        else if (a == "--capacity") ok = take_int(args, i, service.capacity, 0, 32767);
        else if (a == "--working-memory") ok = take_int(args, i, service.working_memory, 0, 32767);
        else if (a == "--objective-mode") ok = take_int(args, i, env.objective_mode, -32768, 32767);
        else if (a == "--objective") ok = take_name(args, i, env.objective_name);
        else if (a == "--trace-interval") ok = take_int(args, i, env.trace_interval, 0, 32767);
        else if (a == "--trace-flags") ok = take_int(args, i, env.trace_flags, -32768, 32767);
        else if (a == "--option-bits") ok = take_int(args, i, env.option_bits, -32768, 32767);
        else if (a == "--zero-threshold") ok = take_real(args, i, env.zero_threshold);
        else if (a == "--tune-record") ok = take_int(args, i, env.tune_record, 0, 75);
        else if (a == "--display-override") ok = take_int(args, i, env.display_override, 0, 15);
        else if (a == "--time-per-cell") ok = take_real(args, i, env.time_per_cell);
        else ok = false;
        if (!ok) {
            std::cerr << "vx install: bad option " << a << (i + 1 < args.size() ? " " + args[i + 1] : "") << '\n';
            usage();
            return EXIT_USAGE;
        }
    }
    const fs::path data = minimal ? fs::path() : find_data_dir();
    if (data.empty() && !minimal) {
        std::cerr << "vx install: cannot find the installation texts in " << data_dir_candidate().string()
                  << " (system/#KEYBD missing); set VX_DATA_DIR\n";
        return EXIT_FAILED;
    }
    // DIR itself is the planner's choice (it may be reached through a link);
    // nothing beneath it is followed.
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::cerr << "vx install: cannot create " << dir << ": " << ec.message() << '\n';
        return EXIT_FAILED;
    }
    for (const fs::path& d : {fs::path("C") / DATA_DIR_NAME, fs::path("C") / SYSTEM_DIR_NAME}) {
        std::string error;
        if (!make_folders_beneath(dir, d, error)) {
            std::cerr << "vx install: " << error << '\n';
            return EXIT_FAILED;
        }
    }
    if (!install_service_drive(dir / "C", service)) return EXIT_FAILED;
    if (!write_environment(dir, ENVIRONMENT_NAME, env)) return EXIT_FAILED;
    if ((host.ranges || host.slack_start) && !write_file(dir, HOST_SETTINGS_FILE, host_settings_text(host)))
        return EXIT_FAILED;
    if (minimal) return 0;
    const fs::path system = fs::path("C") / SYSTEM_DIR_NAME;
    if (!copy_system_texts(data / "system", dir, system)) return EXIT_FAILED;
    if (!write_tune_file(data / "tunes.txt", dir, system / TUNE_FILE_NAME)) return EXIT_FAILED;
    if (!copy_sample_plans(data / "plans", dir, fs::path("C") / DATA_DIR_NAME)) return EXIT_FAILED;
    if (!write_launcher(dir, LAUNCHER_NAME)) return EXIT_FAILED;
    return 0;
}

}  // namespace vx

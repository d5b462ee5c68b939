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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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
#include "platform/sector.h"
#include "platform/files.h"
#include "screen/service_state.h"
#include "tools/commands.h"
#include "tools/install.h"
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

std::string environment_bytes(const EnvironmentOptions& o) {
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
    return bytes;
}

bool write_environment(const fs::path& root, const fs::path& file, const EnvironmentOptions& o) {
    return write_file(root, file, environment_bytes(o));
}

// The file `name` made new in the folder open as `folder` (shown as
// `shown`): created exclusively, so that nothing that is there, a link
// least of all, is written through; its mode as write_file gives it.
bool write_new_file(int folder, const char* name, const fs::path& shown, const std::string& bytes) {
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FILE_MODE);
    int error = fd < 0 ? errno : 0;
    for (size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n == 0) error = EIO;
        else if (errno != EINTR) error = errno;
    }
    // The mode whatever the umask, as write_file gives it.
    if (error == 0 && ::fchmod(fd, FILE_MODE) != 0) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    std::cerr << "vx install: " << (shown / name).string() << ": cannot be written: " << std::strerror(error) << '\n';
    if (fd >= 0) ::unlinkat(folder, name, 0);
    return false;
}

// A folder `name` made in the folder open as `folder`, and opened (-1 with
// the reason on standard error when it cannot be).
int make_new_folder(int folder, const char* name, const fs::path& shown) {
    const int fd = ::mkdirat(folder, name, 0755) == 0
                       ? ::openat(folder, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                       : -1;
    if (fd < 0) std::cerr << "vx install: cannot create " << (shown / name).string() << ": " << std::strerror(errno) << '\n';
    return fd;
}

// The minimal installation in a folder its caller has just made
// (InstallRequest::fresh_folder): the same folders and files, in the same
// order, each made new beside its folder's descriptor.
int install_in_fresh_folder(const fs::path& dir, const InstallRequest& request) {
    std::string image, screens;
    if (!service_drive_files(request.service, image, screens)) return EXIT_FAILED;
    const int root = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        std::cerr << "vx install: cannot open " << dir.string() << ": " << std::strerror(errno) << '\n';
        return EXIT_FAILED;
    }
    const fs::path drive_path = dir / "C";
    const int drive = make_new_folder(root, "C", dir);
    bool ok = drive >= 0;
    for (const char* folder : {DATA_DIR_NAME, SYSTEM_DIR_NAME}) {
        const int fd = ok ? make_new_folder(drive, folder, drive_path) : -1;
        ok = fd >= 0;
        if (fd >= 0) ::close(fd);
    }
    ok = ok && write_new_file(drive, SERVICE_IMAGE_NAME, drive_path, image) &&
         write_new_file(drive, SCREEN_STATE_FILE_NAME, drive_path, screens) &&
         write_new_file(root, ENVIRONMENT_NAME, dir, environment_bytes(request.env));
    const HostSettings& host = request.host;
    if (ok && (host.ranges || host.slack_start))
        ok = write_new_file(root, HOST_SETTINGS_FILE, dir, host_settings_text(host));
    if (drive >= 0) ::close(drive);
    ::close(root);
    return ok ? 0 : EXIT_FAILED;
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
    InstallRequest request;
    ServiceImageOptions& service = request.service;
    EnvironmentOptions& env = request.env;
    bool& minimal = request.minimal;
    HostSettings& host = request.host;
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
    return make_installation(dir, request);
}

int make_installation(const fs::path& dir, const InstallRequest& request) {
    const ServiceImageOptions& service = request.service;
    const EnvironmentOptions& env = request.env;
    const bool minimal = request.minimal;
    const HostSettings& host = request.host;
    if (request.fresh_folder && minimal) return install_in_fresh_folder(dir, request);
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

// vx: install an installation, solve MPS models through the suite's
// programs, import and export models, look at the screens, dump binary files.
//
// Conventions: `vx --help` and `vx COMMAND --help` print the usage on
// standard output and exit 0; a wrong call prints the usage on standard
// error and exits 2; `vx --version` names the version.
#include <cstdio>
#include <string>

#include "platform/errors.h"
#include "platform/phase_clock.h"
#include "tools/commands.h"

namespace {

constexpr const char* VX_VERSION = "vx (VORTALINE) 1.0";

struct Command {
    const char* name;
    const char* synopsis;
    int (*run)(const vx::Args&);
    const char* (*usage)();  // the command's own usage text; nullptr: the synopsis
};

const Command COMMANDS[] = {
    {"install", "vx install DIR [options]        make a complete installation in DIR", vx::vx_install, nullptr},
    {"solve", "vx solve MODEL... [options]     solve MPS models with the suite's programs", vx::vx_solve,
     vx::solve_usage},
    {"import", "vx import MODEL --home DIR      import a model for VX-GEN, nothing run", vx::vx_import,
     vx::import_usage},
    {"export", "vx export --home DIR FILE       the installation's plan written as MPS", vx::vx_export,
     vx::export_usage},
    {"screens", "vx screens DIR                  print the saved state of every screen", vx::vx_screens, nullptr},
    {"dump", "vx dump FILE [options]          show a binary file of the system as text", vx::vx_dump, nullptr},
};

void usage(std::FILE* out) {
    std::fprintf(out, "usage: vx COMMAND [ARGUMENTS]   (vx COMMAND --help for the command's own)\n");
    for (const Command& c : COMMANDS) std::fprintf(out, "       %s\n", c.synopsis);
    std::fprintf(out, "       vx --help | --version\n");
}

void command_usage(const Command& c, std::FILE* out) {
    if (c.usage != nullptr) std::fputs(c.usage(), out);
    else std::fprintf(out, "usage: %s\n", c.synopsis);
}

}  // namespace

int main(int argc, char** argv) {
    vx::phase_mark("start");
    if (argc < 2) {
        usage(stderr);
        return vx::EXIT_USAGE;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h") {
        usage(stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("%s\n", VX_VERSION);
        return 0;
    }
    const vx::Args args(argv + 2, argv + argc);
    for (const Command& c : COMMANDS) {
        if (command != c.name) continue;
        for (const std::string& a : args) {
            if (a == "--help" || a == "-h") {
                command_usage(c, stdout);
                return 0;
            }
        }
        try {
            return c.run(args);
        } catch (const vx::RuntimeError& e) {
            std::fprintf(stderr, "vx %s: run-time error %d %s\n", command.c_str(), e.number, e.detail.c_str());
            return vx::EXIT_FAILED;
        }
    }
    std::fprintf(stderr, "vx: unknown command %s\n", command.c_str());
    usage(stderr);
    return vx::EXIT_USAGE;
}

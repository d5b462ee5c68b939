// vx: install an installation, look at its screens, dump its binary files.
#include <cstdio>
#include <string>

#include "platform/errors.h"
#include "tools/commands.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: vx install DIR [options]    make a complete installation in DIR\n"
                 "       vx screens DIR              print the saved state of every screen\n"
                 "       vx dump FILE [options]      show a binary file of the system as text\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        usage();
        return 2;
    }
    const std::string command = argv[1];
    const vx::Args args(argv + 2, argv + argc);
    try {
        if (command == "install") return vx::vx_install(args);
        if (command == "screens") return vx::vx_screens(args);
        if (command == "dump") return vx::vx_dump(args);
    } catch (const vx::RuntimeError& e) {
        std::fprintf(stderr, "vx %s: run-time error %d %s\n", command.c_str(), e.number, e.detail.c_str());
        return 1;
    }
    usage();
    return 2;
}

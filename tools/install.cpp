// vx install DIR [options]: an installation in DIR. Drive C: lives in DIR/C.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/commands.h"
#include "tools/install_service.h"

namespace vx {

namespace {

bool take_int(const Args& args, size_t& i, int& value) {
    if (i + 1 >= args.size()) return false;
    char* end = nullptr;
    const long v = std::strtol(args[i + 1].c_str(), &end, 10);
    if (end == args[i + 1].c_str() || *end != '\0') return false;
    value = static_cast<int>(v);
    ++i;
    return true;
}

}  // namespace

int vx_install(const Args& args) {
    if (args.empty()) {
        std::cerr << "usage: vx install DIR [--mono] [--screens N] [--capacity N] [--no-coprocessor]\n"
                     "                      [--working-memory PARAGRAPHS]\n";
        return 2;
    }
    const std::filesystem::path dir = args[0];
    ServiceImageOptions service;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool ok = true;
        if (a == "--mono") service.monochrome = true;
        else if (a == "--no-coprocessor") service.coprocessor = 0;
        else if (a == "--screens") ok = take_int(args, i, service.screen_count);
        else if (a == "--capacity") ok = take_int(args, i, service.capacity);
        else if (a == "--working-memory") ok = take_int(args, i, service.working_memory);
        else ok = false;
        if (!ok) {
            std::cerr << "vx install: bad option " << a << '\n';
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dir / "C", ec);
    if (ec) {
        std::cerr << "vx install: cannot create " << (dir / "C") << ": " << ec.message() << '\n';
        return 1;
    }
    if (!install_service_drive(dir / "C", service)) return 1;
    return 0;
}

}  // namespace vx

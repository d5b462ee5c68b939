#include "fuzz/support/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "screen/service.h"
#include "tools/install_service.h"

namespace fs = std::filesystem;

namespace vx::fuzz {

namespace {

fs::path g_root;
RunState g_bound_run;

void remove_root() {
    std::error_code ec;
    if (!g_root.empty()) fs::remove_all(g_root, ec);
}

}  // namespace

const fs::path& drive_c() {
    static const fs::path c = [] {
        std::string tmpl = (fs::temp_directory_path() / "vx-fuzz-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("vx fuzz: temporary directory");
            std::abort();
        }
        g_root = tmpl;
        std::atexit(remove_root);
        const fs::path drive = g_root / "C";
        fs::create_directories(drive / "VXDATA");
        fs::create_directories(drive / "VXSYS");
        if (!install_service_drive(drive, ServiceImageOptions{})) {
            std::fprintf(stderr, "vx fuzz: cannot write the service drive\n");
            std::abort();
        }
        ::setenv("VX_DRIVE_C", drive.c_str(), 1);
        ::setenv("VX_DISPLAY", "none", 1);
        ::setenv("VX_SOUND", "off", 1);
        ::unsetenv("VX_FAULT");
        ::unsetenv("VX_KEYS");
        fs::current_path(g_root);
        return drive;
    }();
    return c;
}

void put_file(const std::string& name, const uint8_t* data, size_t size) {
    std::ofstream out(drive_c() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void put_file(const std::string& name, std::string_view bytes) {
    put_file(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void bind_drive_c() {
    drive_c();
    run = RunState{};
    probe_service();
    set_home_path();
    bind_service();
    g_bound_run = run;
}

void restore_bound_run() { run = g_bound_run; }

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "vx fuzz: %s\n", what);
    std::abort();
}

}  // namespace vx::fuzz

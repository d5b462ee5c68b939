/*
 * Builds one temporary drive per process and gives the targets helpers to fill it, read it, empty
 * it and abort on a broken property. The file helpers go through drive_c(), so whichever runs
 * first also sets up the environment and the current directory. The bind helpers share a saved run
 * record: bind_drive_c() must come before restore_bound_run(), which otherwise hands back a
 * default record.
 */
#include "fuzz/support/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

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
        // mkdtemp replaces the six X characters in place, so tmpl holds the real directory name
        // afterwards.
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("vx fuzz: temporary directory");
            std::abort();
        }
        g_root = tmpl;
        // g_root was constructed before this registration, so the handler runs before its
        // destructor and still finds the path.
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

std::vector<std::string> input_parts(const uint8_t* data, size_t size, size_t count) {
    std::vector<std::string> parts(count);
    size_t at = 0;
    for (std::string& part : parts) {
        if (size - at < 4) break;
        // The top byte is widened before the shift: 0x80 << 24 would not fit a 32-bit int.
        const size_t length = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | static_cast<size_t>(data[at + 3]) << 24;
        at += 4;
        // A length of 100 with 7 bytes left takes 7, so `at` never passes `size` and the
        // subtractions cannot wrap.
        const size_t take = std::min(length, size - at);
        part.assign(reinterpret_cast<const char*>(data + at), take);
        at += take;
    }
    return parts;
}

std::string file_bytes(const std::string& name) {
    std::ifstream in(drive_c() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void remove_files_but_service() {
    std::error_code ec;
    std::vector<fs::path> doomed;
    for (const auto& entry : fs::recursive_directory_iterator(drive_c(), ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "VXSVC.IMG" && name != "VXSCREEN.DAT") doomed.push_back(entry.path());
    }
    // Removal waits until the walk is over, since deleting files during a directory iteration
    // leaves it unspecified whether the iterator still shows them.
    for (const fs::path& p : doomed) fs::remove(p, ec);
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

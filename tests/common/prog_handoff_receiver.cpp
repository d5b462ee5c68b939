// Test program: checks what arrived with the hand-off and reports through its
// output and exit status (0 = everything as expected, 1 = not).
//   VX_TEST_EXPECT=filled  every field holds what prog_handoff_sender put in
//                          it, bit for bit; the sender's files are closed, on
//                          disk, and the hand-off file is gone
//   VX_TEST_EXPECT=empty   every number 0 and every text empty
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "common/handoff.h"
#include "common/program.h"
#include "common/runstate.h"
#include "platform/files.h"
#include "support_runstate.h"

namespace {

int faults = 0;

void fault(const std::string& what) {
    std::printf("receiver: %s\n", what.c_str());
    ++faults;
}

// Every descriptor of this process that leads into the directory `dir`.
void check_no_open_file_in(const std::string& dir) {
    const std::string canonical = std::filesystem::weakly_canonical(dir).string();
    DIR* d = ::opendir("/proc/self/fd");
    if (d == nullptr) {
        fault("cannot list /proc/self/fd");
        return;
    }
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        if (std::string(target).rfind(canonical + "/", 0) == 0) fault(std::string("file still open: ") + target);
    }
    ::closedir(d);
}

void check_filled() {
    auto expected = std::make_unique<vx::RunState>();
    vxtest::fill_distinctive(*expected);
    for (const std::string& name : vxtest::differences(*expected, vx::run)) fault("field differs: " + name);

    const char* drive = std::getenv("VX_DRIVE_C");
    if (drive == nullptr) {
        fault("VX_DRIVE_C is not set");
        return;
    }
    check_no_open_file_in(drive);
    if (vx::open_file_count() != 0) fault("files open through the platform layer at start");
    if (std::getenv(vx::HANDOFF_VARIABLE) != nullptr) fault("VX_HANDOFF is still set");
    if (vx::file_exists(std::string("C:\\") + vx::HANDOFF_FILE_NAME)) fault("the hand-off file stayed behind");

    vx::RecordFile records;
    records.open_read("C:\\SENDER.DAT", 8);
    if (records.record_count() != 3) fault("SENDER.DAT does not hold 3 records");
    const auto r3 = records.read_record(3);
    if (std::string(r3.begin(), r3.end()) != "RECORD-3") fault("record 3 of SENDER.DAT is not on disk");
    records.close();
    if (vx::read_whole_file("C:\\SENDER.TXT") != "first line\r\nsecond line\r\n") fault("SENDER.TXT is not on disk");
    if (!vx::file_exists("C:\\SENDER.BIN")) fault("SENDER.BIN is missing");
}

void check_empty() {
    auto fresh = std::make_unique<vx::RunState>();
    for (const std::string& name : vxtest::differences(*fresh, vx::run)) fault("field not empty: " + name);
}

void steps() {
    const char* expect = std::getenv("VX_TEST_EXPECT");
    const std::string mode = expect ? expect : "";
    if (mode == "filled") {
        check_filled();
    } else if (mode == "empty") {
        check_empty();
    } else {
        fault("VX_TEST_EXPECT is neither filled nor empty");
    }
    if (faults > 0) vx::end_program(1);
    std::printf("receiver: all fields arrived as expected (%s)\n", mode.c_str());
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("PROG-RECEIVER", argc, argv, steps); }

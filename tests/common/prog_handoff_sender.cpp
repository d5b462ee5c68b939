// Test program: fills every field of the run record with distinctive values,
// leaves three files of the platform layer open with data written to them,
// and hands over to prog_handoff_receiver (or the program named in
// VX_TEST_NEXT).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/program.h"
#include "common/runstate.h"
#include "platform/files.h"
#include "support_runstate.h"

namespace {

vx::RecordFile records;
vx::TextWriter text;
vx::BinaryFile binary;

void steps() {
    vxtest::fill_distinctive(vx::run);
    records.open("C:\\SENDER.DAT", 8);
    records.write_record(1, std::vector<uint8_t>{'R', 'E', 'C', 'O', 'R', 'D', '-', '1'});
    records.write_record(3, std::vector<uint8_t>{'R', 'E', 'C', 'O', 'R', 'D', '-', '3'});
    text.create("C:\\SENDER.TXT");
    text.write_line("first line");
    text.write_line("second line");
    binary.open("C:\\SENDER.BIN", true);
    // Left in the stdio buffer on purpose: the hand-over must not lose it.
    std::printf("sender: handing over with %d files open\n", vx::open_file_count());
    const char* next = std::getenv("VX_TEST_NEXT");
    vx::start_program(next ? next : "prog_handoff_receiver");
}

}  // namespace

int main(int argc, char** argv) { return vx::run_program("PROG-SENDER", argc, argv, steps); }

// The generator's readers in one run: the run record as the session program
// hands it to VX-GEN, VX.DTA, and the master plan's list (.ML) and matrix
// (.MT) files of the data directory, each a part of the input (fuzz_parts).
// Steps 3 to 24 of VX-GEN run in this process as the program runs them; the
// run ends at its end, in the generator's abort (which throws here) or in a
// run-time error. Whatever the input, the master plan files are either left
// as they were or replaced by a complete new pair.
#include <cstdint>
#include <string>
#include <vector>

#include "common/handoff.h"
#include "common/runstate.h"
#include "fuzz/support/fuzz_support.h"
#include "matrix/matrix.h"
#include "platform/files.h"
#include "tablegen/generator.h"

namespace {

struct GeneratorAborted {};

[[noreturn]] void throw_abort(std::string_view) { throw GeneratorAborted{}; }

void generate() { vx::run_generator_steps("set_run_flags", "close_store"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vx::fuzz::drive_c();
    const std::vector<std::string> parts = vx::fuzz::input_parts(data, size, 4);
    static vx::RunState handed;
    handed = vx::RunState{};
    std::string reason;
    if (!vx::decode_run_state(std::vector<uint8_t>(parts[0].begin(), parts[0].end()), handed, reason)) return 0;
    // The generator's files stay in the fuzz drive, whatever the record names.
    handed.home_drive = 2;
    handed.home_path = "C:\\";
    handed.data_path = "C:\\VXDATA\\";
    if (handed.master_plan_name.size() > 8 || handed.scenario_name.size() > 8) return 0;
    vx::run = handed;

    vx::fuzz::remove_files_but_service();
    vx::fuzz::put_file("VX.DTA", parts[1]);
    const std::string ml = "VXDATA/" + vx::run.master_plan_name + ".ML";
    const std::string mt = "VXDATA/" + vx::run.master_plan_name + ".MT";
    if (!parts[2].empty()) vx::fuzz::put_file(ml, parts[2]);
    if (!parts[3].empty()) vx::fuzz::put_file(mt, parts[3]);
    const std::string ml_before = vx::fuzz::file_bytes(ml), mt_before = vx::fuzz::file_bytes(mt);

    vx::set_generator_abort_action(throw_abort);
    vx::reset_generator_run();
    bool completed = false;
    try {
        generate();
        completed = true;
    } catch (const GeneratorAborted&) {
    } catch (const vx::RuntimeError&) {
    }
    vx::matrix_close();
    vx::reset_generator_run();
    vx::close_all_files();
    if (!completed)
        vx::fuzz::require(vx::fuzz::file_bytes(ml) == ml_before && vx::fuzz::file_bytes(mt) == mt_before,
                          "a failed run changed the master plan files");
    return 0;
}

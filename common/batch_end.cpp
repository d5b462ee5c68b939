/*
 * Tests the run record for a batch chain and, at its end, saves that record to a file in
 * home_path.
 */
#include "common/batch_end.h"

#include <vector>

#include "common/file_set.h"
#include "common/handoff.h"
#include "common/program.h"
#include "common/runstate.h"
#include "platform/files.h"

namespace vx {

bool batch_chain() { return run.handoff_arg == HANDOFF_ARG_BATCH; }

void end_batch_chain() {
    const std::string name = run.home_path + std::string(FILE_BATCH_END);
    // Encoding comes first: if it raises, the old file is still there.
    const std::vector<uint8_t> bytes = encode_run_state(run);
    delete_if_present(name);
    BinaryFile out;
    out.open(name, true);
    out.write_at(0, bytes);
    out.close();
    end_program(0);
}

}  // namespace vx

// The optimizer's half of prepare_in_process.
#include <stdexcept>
#include <string_view>

#include "matrix/matrix.h"
#include "optimizer/optimizer.h"
#include "platform/files.h"
#include "tests/batch/shape_support.h"

namespace vx::test {

namespace {

// Carries an abort's message up the stack to prepare_tableau_in_process, so an abort ends the
// steps but not the test process.
struct OptimizerAborted : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void throw_optimizer_abort(std::string_view message) { throw OptimizerAborted(std::string(message)); }

}  // namespace

PreparedTableau prepare_tableau_in_process() {
    PreparedTableau got;
    set_optimizer_abort_action(throw_optimizer_abort);
    try {
        run_optimizer_steps("set_fixed_values", "prepare_tableau");
        transform_bounds();
        // Read before matrix_discard below; an abort in the steps above skips these reads and
        // leaves the fields as initialized.
        got.slacks = opt.slack_count;
        got.artificials = opt.artificial_count;
        got.entries = matrix_entry_count();
    } catch (const OptimizerAborted& a) {
        got.aborted = a.what();
    }
    // Reached after an abort too, so neither outcome leaves this action set for the next caller.
    set_optimizer_abort_action(nullptr);
    matrix_discard();
    close_all_files();
    return got;
}

}  // namespace vx::test

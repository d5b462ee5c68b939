// The generator's half of prepare_in_process, and the run around both halves.
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "matrix/matrix.h"
#include "platform/files.h"
#include "tablegen/generator.h"
#include "tests/batch/shape_support.h"
#include "tests/support/files.h"
#include "tools/batch_run.h"

namespace vx::test {

namespace {

// A type of its own lets generate_in_process catch an abort and nothing else, while
// prepare_in_process still gets the message as a std::exception.
struct GeneratorAborted : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void throw_generator_abort(std::string_view message) { throw GeneratorAborted(std::string(message)); }

}  // namespace

void generate_in_process() {
    set_generator_abort_action(throw_generator_abort);
    try {
        run_generator_steps("set_run_flags", "close_store");
    } catch (const GeneratorAborted& a) {
        // An abort skips the remaining steps, close_store among them, so the store is closed here
        // before the run's state is reset. The bare throw passes the same exception on.
        set_generator_abort_action(nullptr);
        matrix_close();
        reset_generator_run();
        throw;
    }
    set_generator_abort_action(nullptr);
    reset_generator_run();
    close_all_files();
}

PreparedTableau prepare_in_process(const PlanImport& plan) {
    TempDir dir("shape");
    const std::filesystem::path cwd = std::filesystem::current_path();
    BatchOptions options;
    std::string reason;
    PreparedTableau got;
    if (!install_for_run(dir.path(), plan.model, options, reason)) {
        got.aborted = reason;
        return got;
    }
    try {
        prepare_session_record(dir.path(), plan, options);
        generate_in_process();
        // Assigned only when both halves succeed; after an exception the counts are still 0 beside
        // the message.
        got = prepare_tableau_in_process();
    } catch (const std::exception& e) {
        got.aborted = e.what();
    }
    // Reached after success and abort alike, before `dir` is destroyed.
    close_all_files();
    std::filesystem::current_path(cwd);
    return got;
}

}  // namespace vx::test

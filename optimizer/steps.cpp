// The optimizer's twelve steps in order, each once: VX-OPT runs them all, the
// in-process tests and the benchmarks a range of them.
#include <array>
#include <stdexcept>
#include <string>

#include "common/program.h"
#include "optimizer/optimizer.h"
#include "platform/phase_clock.h"

namespace vx {

// 1. A start from a shell has no home drive: the program ends at once, its
// exit status 0, before anything is opened.
void end_unless_started_by_dispatcher() {
    if (!started_by_dispatcher()) end_program(0);
}

namespace {

constexpr std::array<OptimizerStep, OPTIMIZER_STEP_COUNT> OPTIMIZER_STEPS{{
    {"end_unless_started_by_dispatcher", end_unless_started_by_dispatcher},  // 1. not started by VX-GEN: end
    {"start_optimizer_services", start_optimizer_services},  // 2. keys, clock, error trap
    {"set_fixed_values", set_fixed_values},                  // 3. fixed values, epsilon in the shared state
    {"open_matrix_store", open_matrix_store},                // 4. the tableau, or "INTERNAL ERROR"
    {"open_solution_file", open_solution_file},              // 5. VX.DTA for appending
    {"derive_run_flags", derive_run_flags},                  // 6. method, raw list, colours
    {"choose_objective", choose_objective},                  // 7. the objective row, with the dialog when needed
    {"prepare_tableau", prepare_tableau},                    // 8. bounds, slacks, artificials, capacities
    {"open_trace", open_trace},                              // 9. VX.SC3 and the trace heading
    {"solve", solve},                                        // 10. the method and the write-back
    {"close_and_delete_store", close_and_delete_store},      // 11. VX.MAT closed and deleted
    {"finish_run", finish_run},                              // 12. outcome, final message, VX-PS4
}};

}  // namespace

std::span<const OptimizerStep, OPTIMIZER_STEP_COUNT> optimizer_steps() { return OPTIMIZER_STEPS; }

int optimizer_step_number(std::string_view name) {
    for (size_t k = 0; k < OPTIMIZER_STEPS.size(); ++k)
        if (OPTIMIZER_STEPS[k].name == name) return static_cast<int>(k) + 1;
    throw std::invalid_argument("no optimizer step named " + std::string(name));
}

void run_optimizer_steps(int first, int last) {
    if (first < 1 || last > OPTIMIZER_STEP_COUNT || first > last)
        throw std::invalid_argument("no range of optimizer steps from " + std::to_string(first) + " to " +
                                    std::to_string(last));
    for (int k = first; k <= last; ++k) {
        OPTIMIZER_STEPS[static_cast<size_t>(k - 1)].run();
        phase_mark(OPTIMIZER_STEPS[static_cast<size_t>(k - 1)].name);
    }
}

void run_optimizer_steps(std::string_view first, std::string_view last) {
    run_optimizer_steps(optimizer_step_number(first), optimizer_step_number(last));
}

}  // namespace vx

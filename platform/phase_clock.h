// The phase clock: where a run's time goes, program by program and phase by
// phase, for the benchmarks (bench/solve.sh). Off unless VX_PHASES names a
// host file; then every program of a chain appends one line a phase to it:
//
//   PROGRAM PHASE SECONDS\n      e.g. "VX-OPT prepare_tableau 81234.567890"
//
// SECONDS is the host's monotonic clock, the same in every process, so that
// the lines of the chain's programs read as one time line: a phase took the
// time from the line before it to its own, a program's start (exec, loading)
// the time from the previous program's "exec" line to its "start" line. No
// file of the suite changes with it; a file that cannot be written is passed
// over (a clock must never end a run).
#pragma once

#include <string_view>

namespace vx {

inline constexpr const char* PHASES_VARIABLE = "VX_PHASES";

// One line for `phase` of the running program (program_name()), when the
// clock is on.
void phase_mark(std::string_view phase);

}  // namespace vx

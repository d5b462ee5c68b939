// The batch chain in one process: VX-GEN, VX-OPT and VX-PS4 run as calls in
// the chain's own process (vx solve's child) instead of execs, through the
// same hand-off record and files.
//
//   VX-STR (the session's part) --start_program(VX-GEN)--> hooks, files
//     closed, hand-off file written (exec_with_handoff) --> in place of the
//     exec: the program that ended forgotten (its screen service, its store's
//     overflow action, its file faults, its directory listings), the next
//     one's state records made fresh, its run_program called
//   VX-GEN --start_program(VX-OPT)--> the same, VX-OPT --> VX-PS4 --> VX.END
//
// Each program finds what an exec would give it: the run record from the
// hand-off file, the screens from VXSCREEN.DAT, the installation's hold
// through VX_LOCK, every other state as at a program's start. Any other
// program (VX-STR and VX-UTL after an abort) is started by exec as before.
#pragma once

namespace vx {

// From here on the hand-overs of this process to VX-GEN, VX-OPT and VX-PS4
// are calls.
void run_chain_programs_in_process();

}  // namespace vx

// The hand-over line of the suite's own programs: in a headless run (no
// terminal to draw on) VX-STR and VX-UTL print the codes they received on
// one line of standard output, so that a batch run shows where the chain of
// programs went; the tests' recorders print the same line.
#pragma once

#include <string>

namespace vx {

// The one line: the program and the codes it received.
std::string standin_codes_line(const std::string& program);

// Prints the line when the display is headless.
void print_hand_over_line();

// The steps of a recorder: it accepts the hand-off, prints the line and ends.
void run_standin_steps();

}  // namespace vx

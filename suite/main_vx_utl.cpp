// VX-UTL stand-in: accepts the hand-off with the run record intact and ends.
#include "common/program.h"
#include "suite/standin.h"

int main(int argc, char** argv) { return vx::run_program("VX-UTL", argc, argv, vx::run_standin_steps); }

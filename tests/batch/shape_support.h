// A plan run in this process up to the optimizer's starting tableau, as a
// batch run runs it, so that a test can set what the programs made beside
// what the import predicted (plan_import_shape).
#pragma once

#include "models/plan_import.h"

namespace vx::test {

// What the optimizer's preparation made: its slack and artificial columns,
// and the store's entries once the columns are moved to their lower bounds
// (the first step of solving). `aborted` holds the message of a program that
// aborted instead.
struct PreparedTableau {
    int slacks = 0, artificials = 0, entries = 0;
    std::string aborted;
};

// In a fresh installation: the session's record and VX.DTA, the generator's
// steps 3 to 24, then the optimizer's steps up to its preparation and the
// transformation of the bounds. The current directory is kept.
PreparedTableau prepare_in_process(const PlanImport& plan);

// The two halves (each program's header in a file of its own).
void generate_in_process();
PreparedTableau prepare_tableau_in_process();

}  // namespace vx::test

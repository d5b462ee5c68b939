#pragma once

namespace vx::test {

// The run record of a small minimized plan as VX-PS4 finds it after the
// optimizer: columns #1 (basic) and #2 (at its lower bound), the objective
// row " min: OBJ   " and the constraint rows c1 (<LE>) and c2 (a range row,
// back from the generator as an equation).
void set_raw_list_run();

}  // namespace vx::test

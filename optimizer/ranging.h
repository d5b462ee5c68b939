// Sensitivity ranges of the optimum, read off the final tableau: for the basis
// the optimizer ended with, how far each objective coefficient may move
// before that basis stops being optimal, and each right-hand side before it
// stops being feasible. Asked for by the host settings (`ranges on` in
// VX-HOST.CON, VX_RANGES=on); written to VX.RNG (common/range_file.h).
//
// In the tableau's terms: every column j is measured from a bound, x_j =
// const + rho_j x'_j with rho_j = reflect_sign(j) x (+1 from its lower bound,
// -1 complemented); the cost row holds the reduced costs d_j >= 0 of the
// minimised objective, whose cost of x'_j is -objective_sign rho_j c_j.
//
//   c_j, j nonbasic:       d_j - objective_sign rho_j delta >= 0: one end
//                          infinite, column j itself enters at the other
//   c_j, j basic in row r: every nonbasic column k that may enter keeps
//                          d_k + objective_sign rho_j delta alpha_rk >= 0
//                          (alpha_rk the tableau entry); the nearest k at
//                          each end enters there (a free k allows no move)
//   b_i:                   the basic values move by delta w, w = B^-1 e_i =
//                          sigma rho_c T_c for row i's auxiliary column c
//                          (coefficient sigma in row i, tableau column T_c);
//                          the nearest basic column to reach a bound of its
//                          own leaves at each end
//
// The objective at an end: the objective plus delta x_j (a coefficient), or
// plus delta times the sum of c_j rho_j w over the basic columns (a
// right-hand side).
#pragma once

#include "common/range_file.h"

namespace vx {

// The ranges of the final tableau (after an optimal end, before the
// write-back turns the ranges back into bounds).
RangeFile tableau_ranges();

// VX.RNG written after an optimal end when the host settings ask for it, and
// removed otherwise: an older run's ranges never stand beside this plan.
void write_ranges_file();

}  // namespace vx

// The batch run's answer in the model's own double precision.
//
// The system reads a model's data as singles (about seven digits), so the
// values the optimizer leaves in VX.DTA are those of a model rounded by up to
// 6E-08 of every number: a row with a large dual then moves the objective by
// far more than that. The optimizer's final basis (VX.BAS) is exact, though:
// solved once more from the model's double data, it gives the plan, the duals
// and the objective of the model itself.
//
//   basis (VX.BAS) + the translated model (PlanImport, doubles)
//     -> nonbasic columns at their bounds, nonbasic rows at their limits
//     -> B y_B = the rows' balance          (dense LU, partial pivoting)
//     -> B' pi = the basic columns' costs
//     -> the records of VX.DTA replaced: values, reduced costs, duals
//   then the model's rows and bounds are judged against the tolerance of
//   singles (model_shortfalls): what a plan misses, by how much.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/basis_file.h"
#include "common/runstate.h"
#include "models/plan_import.h"

namespace vx {


// Replaces the records' values, reduced costs and duals by those of the final
// basis solved from the plan's double data, and gives the objective (the
// model's, constant included). False, with the records unchanged, when the
// basis does not fit the plan or cannot be solved. `doubt` says why the
// basis is no optimum the model's own numbers confirm (empty when it is one):
// a column or row whose reduced cost (dual) asks to leave the bound it stands
// at beyond the tolerance, or duals that magnify the rows' rounding more than
// a thousand times the objective's size.
bool plan_refine_records(const PlanImport& plan, const RunState& after, const BasisFile& basis,
                         SolutionRecords& records, double& objective, std::string& doubt);

// A row or bound of the model that a plan misses beyond the tolerance of the
// system's singles: by more than 1E-06 times the larger of 1 and sum
// |a_ij x_j| + |limit| (a row), or of 1 and the bound (a column).
struct ModelShortfall {
    bool is_row = true;
    std::string name;  // the model's own name
    double amount = 0; // how far the limit is missed
};
std::vector<ModelShortfall> model_shortfalls(const MpsModel& model, const ModelSolution& solution);

inline constexpr double MODEL_FEASIBILITY_TOLERANCE = 1.0E-06;

}  // namespace vx

// A plan as the generator left it, read back as an MPS model: the plan's list
// file (Pnnnn-ss.ML) gives the rows (types, limits), the columns and their
// bounds; its matrix file (.MT) the coefficients, the objective's among them.
// `vx export` writes the model as free MPS, so that the plan can go to
// another solver.
#pragma once

#include <filesystem>
#include <string>

#include "common/shown_names.h"
#include "models/mps_reader.h"

namespace vx {

// The plan's list and matrix files as an MPS model. `names` (when given) are
// used only when they name every column of the plan, and the objective then
// gets the import's constant back. False, with the reason, when the files
// cannot be read or do not fit together.
bool plan_as_model(const std::filesystem::path& list_path, const std::filesystem::path& matrix_path,
                   const ShownNames* names, MpsModel& model, std::string& error);

}  // namespace vx

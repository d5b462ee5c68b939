// A plan as the generator left it, read back as an MPS model: the plan's list
// file (Pnnnn-ss.ML) gives the rows (types, limits), the columns and their
// bounds; its matrix file (.MT) the coefficients, the objective's among them.
// `vx export` writes the model as free MPS, so that the plan can go to
// another solver.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/shown_names.h"
#include "models/mps_reader.h"

namespace vx {

// The plan's list and matrix files as an MPS model. `names` (when given) are
// used only when they name every column of the plan, and the objective then
// gets the import's constant back. The files are read beneath `root` (the
// installation's root; empty: the folder of each file), never through a link
// on the way or in place of a file (platform/beneath.h). False, with the
// reason, when the files cannot be read or do not fit together.
bool plan_as_model(const std::filesystem::path& list_path, const std::filesystem::path& matrix_path,
                   const ShownNames* names, MpsModel& model, std::string& error,
                   const std::filesystem::path& root = {});

// The planner's names of a plan in the system's own terms (`names` of the
// kind NamesKind::planner) given to a model that plan_as_model read with the
// system's names: each description made a valid MPS name (blanks and the
// bytes an MPS reader takes otherwise as '_', at most EXPORT_NAME_LIMIT
// characters, "~2", "~3" ... where two would be the same, the key where there
// is no description), and for each a line of `key_lines` that says which key
// it stands for. False (the model as it was) when the names do not name
// every column of the model: they are another plan's.
inline constexpr size_t EXPORT_NAME_LIMIT = 40;
bool name_by_planner(MpsModel& model, const ShownNames& names, std::vector<std::string>& key_lines);

// An MPS text with comment lines ("* " and the line) after its NAME line.
std::string with_comment_lines(const std::string& mps_text, const std::vector<std::string>& lines);

}  // namespace vx

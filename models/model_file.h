// A model file of any form the batch road reads, told apart by its first
// bytes (inflated first when they start with the gzip magic 1Fh 8Bh):
//
//   form          its first line that is no comment (MPS '*', LP '\') or blank
//   native plan   VORTALINE PLAN (models/native_plan.h)
//   LP            starts with minimize, maximize, minimum, maximum, min or max
//   MPS           starts with NAME, ROWS, OBJSENSE or OBJSENS
//
// Where the first line says none of these, the name decides: FILE.lp (or
// .lp.gz) is read as LP, FILE.mps (.mps.gz) as MPS, and so is a file with no
// line to tell (empty, or comments only), so that the MPS reader says what
// it lacks. Any other file is refused, naming the forms the system reads.
//
// MPS models are read as they arrive (mps_read_source); LP models are taken
// whole, within the MPS reader's cap on a model's size, and read by GLPK's
// reader (lp_format.h). A plan of the system's own is not read here: its road
// runs through the session's plan database, and this reader refuses it with
// the form told, for the caller to send it there.
#pragma once

#include <string>
#include <string_view>

#include "models/mps_reader.h"

namespace vx {

enum class ModelForm { mps, lp, native_plan, unknown };

// How many bytes of a file tell its form.
inline constexpr size_t MODEL_FORM_HEAD_BYTES = size_t{64} << 10;

// The form of a model whose (inflated) text begins with `head`, in the file
// named `file`. `line` (when given) gets the line that told it, 1 when none did.
ModelForm model_form(std::string_view head, std::string_view file, int* line = nullptr);

// Reads a model in any of the forms from `source`. False with `error` set
// and `model` empty on refusal; `form` (when given) gets the form the file
// was taken for.
bool read_model_source(const MpsSource& source, const std::string& file, MpsModel& model, MpsError& error,
                       ModelForm* form = nullptr, int name_limit = MPS_NAME_LIMIT);

}  // namespace vx

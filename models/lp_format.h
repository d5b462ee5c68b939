// Models in the LP format of the LP ecosystem (the CPLEX LP form as GLPK's
// library reads it), read into the same MpsModel the MPS reader gives, so that
// the import and everything after it take either form; and an MpsModel
// written in that form.
//
// Reading goes through GLPK's own LP reader (glp_read_lp), so that a model is
// read as glpsol reads it:
//
//   \ comment                    a backslash starts a comment to the line's end
//   minimize | maximize          (min, max, minimum, maximum) the sense, first
//    name: 3 x + 2 y             the objective, its label optional
//   subject to                   (such that, st, s.t., st.)
//    name: x + y <= 4            a constraint: <=, >=, = (=<, =>, <, > too)
//   bounds
//    x <= 10 | -5 <= y <= 5      bounds; -inf, +inf, infinity
//    z free | w = 3
//   general | integer | binary   integer columns (binary: bounds 0 and 1)
//   end
//
// The model read: the objective as the model's free row 0 (named by its label,
// "obj" without one), every constraint as an L, G or E row (a row GLPK holds
// with two finite limits as a ranged one), the columns in the order GLPK met
// them, each column's entries by row. A limit or bound of magnitude 1E+30 or
// more is no limit, as in an MPS model. Integer columns are read with their
// bounds and marked integer: the system solves the model without that demand.
// What GLPK's reader does not take is refused with its own line and reason; it
// has no ranged constraints (a row between two limits is written as an
// equality with a bounded column, as glpsol writes one) and no constant in the
// objective.
//
// GLPK keeps its state per thread; each read makes it, silences its terminal
// output (what it prints is collected for the refusal and the warnings), and
// frees all of it again (glp_free_env), also after an internal error of the
// library, which is taken as a refusal of the model instead of an abort.
#pragma once

#include <string>
#include <string_view>

#include "models/mps_reader.h"

namespace vx {

// Reads an LP-format model from its text (already inflated). `file` names it
// in errors and warnings. False with `error` set, `model` left empty, on
// refusal; more than `name_limit` rows and columns (the objective counted) is
// refused as beyond the system's limit, at the line where the name that is one
// too many first appears.
bool lp_read_text(std::string_view text, const std::string& file, MpsModel& model, MpsError& error,
                  int name_limit = MPS_NAME_LIMIT);

// The model in LP format, as GLPK's reader (and lp_read_text) reads it back:
// the same rows, columns, bounds and optimum. Where the LP form says less
// than the model, the writer says it another way (the text's first lines tell
// which it did):
//   - a name GLPK would not read (a character outside letters, digits and
//     !"#$%&()/,.;?@_`'{}|~, a first digit or '.', a name the reader could take
//     for a keyword, more than 255 characters) has each character it cannot
//     take as '_' (a '_' before a first digit or '.'), and '~' and a number
//     where that meets another name;
//   - a ranged row is an equality with its own column ~r_N between 0 and the
//     range, as glpsol writes one;
//   - the objective's constant is the cost of a column ~constant fixed at 1;
//   - a free row other than the objective is a row >= -1E+30;
//   - every column appears in the objective (with a zero cost where it has
//     none), so that each is declared, in the model's order.
std::string lp_write(const MpsModel& model);

}  // namespace vx

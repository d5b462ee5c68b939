// vx solve as the end-to-end tests run it: the real programs of bin/, a
// temporary folder as TMPDIR (so that nothing a run leaves can hide), the
// JSON outcome parsed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/files.h"

namespace vx::test {

struct SolveRun {
    ChildResult child;
    nlohmann::json json;  // the parsed standard output of a --json run (null otherwise)
};

// vx solve with `args` (the model files among them), TMPDIR = `tmp`.
SolveRun run_solve(const std::vector<std::string>& args, const std::filesystem::path& tmp, double time_limit = 120);

// Writes `text` as the model file `name` in `dir`; returns its path.
std::string write_model(const TempDir& dir, const std::string& name, const std::string& text);

// The column or row of that name in a solution's JSON (null when absent).
const nlohmann::json& json_named(const nlohmann::json& list, const std::string& name);

// A dense MPS model: 210 <= rows by `columns` columns, every coefficient
// nonzero (1 to 9). Its starting tableau passes the matrix store's 32,767
// entries from 155 columns on; with 150 it starts within them and the fill-in
// of the pivots passes them.
std::string dense_rows(int columns);

}  // namespace vx::test

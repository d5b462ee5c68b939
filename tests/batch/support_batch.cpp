/*
 * Starts the built vx program as a child process, keeps what it returned and parses its output
 * when JSON was asked for. Two small helpers go with it: one puts a model on disk for such a run,
 * the other finds a named entry in the parsed solution.
 */
#include "tests/batch/batch_support.h"

namespace vx::test {

SolveRun run_solve(const std::vector<std::string>& args, const std::filesystem::path& tmp, double time_limit) {
    Child c;
    c.program = bin_path("vx");
    c.args = {"solve"};
    c.args.insert(c.args.end(), args.begin(), args.end());
    c.env = {{"TMPDIR", tmp.string()}};
    c.time_limit = time_limit;
    SolveRun r;
    r.child = run_child(c);
    bool json = false;
    for (const std::string& a : args) json = json || a == "--json";
    // Parsing runs without exceptions: broken output gives a discarded value, which is not an
    // object, so the caller's own check fails with its trace.
    if (json) r.json = nlohmann::json::parse(r.child.out, nullptr, false);
    return r;
}

std::string write_model(const TempDir& dir, const std::string& name, const std::string& text) {
    const std::filesystem::path p = dir / name;
    write_file(p, text);
    return p.string();
}

const nlohmann::json& json_named(const nlohmann::json& list, const std::string& name) {
    // Static, because the function returns a reference that must outlive the call.
    static const nlohmann::json none;
    if (!list.is_array()) return none;
    for (const nlohmann::json& item : list)
        if (item.value("name", std::string()) == name) return item;
    return none;
}

}  // namespace vx::test

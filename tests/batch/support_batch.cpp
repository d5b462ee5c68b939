/*
 * Runs vx solve as a child process and keeps its outcome with the parsed JSON, next to helpers
 * that write model files, generate a large model and look up entries of an answer by name.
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
    // Exceptions are off: output that is not JSON gives a discarded value, and the child's result
    // still reaches the caller.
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

std::string dense_rows(int columns) {
    std::string text = "NAME dense\nROWS\n N obj\n";
    for (int i = 0; i < 210; ++i) text += " L r" + std::to_string(i) + "\n";
    text += "COLUMNS\n";
    for (int j = 0; j < columns; ++j) {
        text += " x" + std::to_string(j) + " obj -" + std::to_string(1 + j % 9) + "\n";
        // The remainder is 0 to 8, so adding 1 rules out a zero: row 2, column 3 gives 1 + 17 % 9
        // = 9.
        for (int i = 0; i < 210; ++i)
            text += " x" + std::to_string(j) + " r" + std::to_string(i) + " " + std::to_string(1 + (i * 7 + j) % 9) + "\n";
    }
    text += "RHS\n";
    for (int i = 0; i < 210; ++i) text += " rhs r" + std::to_string(i) + " " + std::to_string(50 + i % 50) + "\n";
    return text + "ENDATA\n";
}

}  // namespace vx::test

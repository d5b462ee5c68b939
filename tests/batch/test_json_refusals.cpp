// vx solve --json answers in JSON even when it runs nothing: another run
// holds the installation, a model cannot be read, or the command line is
// wrong. Each answer is an object per model named (an array for several)
// with its "outcome", the "model" and the "message" that standard error
// shows; the exit statuses are those of the refusals without --json.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/lock.h"
#include "tests/batch/batch_support.h"

namespace {

namespace fs = std::filesystem;
using vx::test::TempDir;
using vx::test::write_model;

constexpr const char* MODEL =
    "NAME          A\nROWS\n N  COST\n L  LIM1\n G  LIM2\nCOLUMNS\n"
    "    X1        COST         1.0   LIM1         1.0\n    X1        LIM2         1.0\n"
    "    X2        COST         2.0   LIM1         1.0\nRHS\n    RHS       LIM1         4.0   LIM2         1.0\nENDATA\n";
// A ROWS line of an unknown row type.
constexpr const char* BAD_MODEL = "NAME          B\nROWS\n N  COST\n Q  LIM1\nCOLUMNS\nENDATA\n";

struct RefusalCase {
    const char* meaning;
    std::vector<std::string> args;  // A, B, BAD, MISSING stand for model files, INST for the held installation
    int status;
    const char* outcome;
    std::vector<std::string> models;  // the models answered, in order (as in args)
    std::string message;              // a part of each answer's message
};

TEST(SolveJsonRefusals, ARunThatRunsNothingStillAnswersInJson) {
    TempDir dir;
    const std::string a = write_model(dir, "a.mps", MODEL);
    const std::string b = write_model(dir, "b.mps", MODEL);
    const std::string bad = write_model(dir, "bad.mps", BAD_MODEL);
    const std::string missing = (dir / "missing.mps").string();
    const fs::path inst = dir / "inst";
    fs::create_directories(inst);
    vx::InstallationLock holder;
    std::string why;
    ASSERT_EQ(holder.take(inst, "vx solve", false, why), vx::InstallationLock::Take::held) << why;
    const std::string busy = "is in use by vx solve (process " + std::to_string(::getpid()) + ")";

    const std::vector<RefusalCase> cases = {
        {"another run holds the installation", {"A", "--json", "--home", "INST"}, 3, "busy", {"A"}, busy},
        {"another run holds it, two models", {"A", "B", "--json", "--home", "INST"}, 3, "busy", {"A", "B"}, busy},
        {"a model file that is not there", {"MISSING", "--json"}, 2, "unreadable", {"MISSING"}, "cannot be read"},
        {"a model with a bad line", {"BAD", "--json"}, 2, "unreadable", {"BAD"}, "bad.mps:4"},
        {"a bad option value", {"A", "--json", "--trace", "9"}, 2, "usage", {"A"}, "--trace takes 0 to 7, not 9"},
        {"--json after an unknown option", {"A", "--bogus", "--json"}, 2, "usage", {"A"}, "unknown option --bogus"},
    };
    auto file_of = [&](const std::string& word) {
        return word == "A" ? a : word == "B" ? b : word == "BAD" ? bad : word == "MISSING" ? missing
               : word == "INST" ? inst.string() : word;
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.meaning);
        std::vector<std::string> args;
        for (const std::string& w : c.args) args.push_back(file_of(w));
        const auto r = vx::test::run_solve(args, dir.path());
        EXPECT_EQ(r.child.exit_status, c.status) << r.child.out << r.child.err;
        ASSERT_FALSE(r.json.is_discarded()) << "not JSON: " << r.child.out;
        const std::vector<nlohmann::json> answers =
            c.models.size() == 1 ? std::vector<nlohmann::json>{r.json}
                                 : (r.json.is_array() ? r.json.get<std::vector<nlohmann::json>>() : std::vector<nlohmann::json>{});
        ASSERT_EQ(answers.size(), c.models.size()) << r.json.dump();
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].value("outcome", ""), c.outcome) << answers[i].dump();
            EXPECT_EQ(answers[i].value("model", ""), file_of(c.models[i])) << answers[i].dump();
            const std::string message = answers[i].value("message", "");
            EXPECT_NE(message.find(c.message), std::string::npos) << answers[i].dump();
            // The same words as standard error gives.
            EXPECT_NE(r.child.err.find(message), std::string::npos) << r.child.err;
        }
    }

    // Once the holder has ended, the same run answers with its outcome.
    holder.release();
    const auto r = vx::test::run_solve({a, "--json", "--home", inst.string()}, dir.path());
    EXPECT_EQ(r.child.exit_status, 0) << r.child.err;
    EXPECT_EQ(r.json.value("outcome", ""), "optimal") << r.json.dump();
    EXPECT_EQ(r.json.value("model", ""), a);
}

}  // namespace

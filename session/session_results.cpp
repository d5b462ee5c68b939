// The outcomes of a plan's scenarios, kept between the runs of a session and
// from one session to the next: data_path + Pnnnn.SCN, a list file of one
// line per scenario that was run (scenario, outcome: 1 infeasible, 2
// unbounded, 3 optimal, 99 aborted; objective value (0 for an outcome without
// a plan to value), iterations), in scenario order.
// A file that cannot be read counts as no outcome yet; it is written whole
// again with the next outcome.
#include <algorithm>

#include "common/file_set.h"
#include "common/listfile.h"
#include "common/runstate.h"
#include "platform/errors.h"
#include "session/session.h"

namespace vx {

std::string results_file_name() {
    return run.data_path + run.plan_db_file.substr(0, 5) + std::string(RESULTS_EXTENSION);
}

std::vector<ScenarioResult> read_results() {
    std::vector<ScenarioResult> results;
    if (!file_exists(results_file_name())) return results;
    try {
        ListReader in;
        in.open(results_file_name());
        while (!in.at_end()) {
            ScenarioResult r;
            r.scenario = static_cast<int>(in.read_integer());
            const long outcome = in.read_integer();
            r.objective = in.read_single();
            r.iterations = static_cast<int>(in.read_integer());
            if (r.scenario < 1 || r.scenario > SCENARIO_LAST) continue;
            if (outcome == 1 || outcome == 2 || outcome == 3 || outcome == 99) r.outcome = static_cast<Outcome>(outcome);
            results.push_back(r);
        }
    } catch (const RuntimeError&) {
        // A damaged file: what was read stands; the rest is not known.
    }
    return results;
}

namespace {

void write_results(std::vector<ScenarioResult> results) {
    std::sort(results.begin(), results.end(),
              [](const ScenarioResult& x, const ScenarioResult& y) { return x.scenario < y.scenario; });
    ListWriter out;
    out.create(results_file_name());
    for (const ScenarioResult& r : results)
        out.write_record({static_cast<long>(r.scenario), static_cast<long>(r.outcome), r.objective,
                          static_cast<long>(r.iterations)});
    out.close_complete();
}

}  // namespace

void record_result(const ScenarioResult& result) {
    std::vector<ScenarioResult> results = read_results();
    std::erase_if(results, [&](const ScenarioResult& r) { return r.scenario == result.scenario; });
    results.push_back(result);
    write_results(std::move(results));
}

void forget_results(int scenario) {
    std::vector<ScenarioResult> results = read_results();
    // The master plan's data are every scenario's.
    std::erase_if(results, [&](const ScenarioResult& r) { return scenario == 1 || r.scenario == scenario; });
    write_results(std::move(results));
}

std::string outcome_text(Outcome outcome) {
    switch (outcome) {
        case Outcome::optimal: return "OPTIMAL";
        case Outcome::infeasible: return "INFEASIBLE";
        case Outcome::unbounded: return "UNBOUNDED";
        case Outcome::aborted: return "aborted (F9: the message)";
        case Outcome::none: break;
    }
    return "not optimized";
}

}  // namespace vx

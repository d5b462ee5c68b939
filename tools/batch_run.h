// A model run through the suite's programs in batch, for `vx solve` and
// `vx import`:
//
//   read and import the model (refused: nothing runs)
//     -> the installation: DIR (--home) or a fresh folder; vx install there
//        with the environment options of the run
//     -> child process, in DIR with drive C: = DIR/C, headless, no keys:
//        the dispatcher's start-up figures (service, environment), the
//        session's plan fields, the import into the run record, VX.DTA and
//        VX.NAM, handoff_arg = HANDOFF_ARG_BATCH, then start VX-GEN
//     -> VX-GEN -> VX-OPT -> VX-PS4, which ends the chain in VX.END
//        (the chain is killed with vx, however vx ends: it ends with vx)
//        (--stop-after gen: the generator's utility road, VX-GEN -> VX-UTL)
//     -> the parent waits (the time limit kills the chain: an abort), then
//        reads VX.END, the abort box of screen 1's second page, the solution
//        records of VX.DTA, and maps them back to the model.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "models/plan_import.h"
#include "models/plan_ranges.h"
#include "models/plan_refine.h"
#include "platform/lock.h"

namespace vx {

struct BatchOptions {
    int sense = 0;              // 0 = as the model says (minimize when it says nothing), 1 = --min, 2 = --max
    bool dual = false;          // --dual
    int trace_flags = 0;        // --trace N
    bool stop_after_gen = false;
    double time_limit = 600;    // seconds; the chain is aborted when it runs longer
    bool whole_installation = false;  // a folder without one gets a whole installation (--home)
    bool fresh_folder = false;  // the run's own folder, just made: nothing of an installation or a run in it yet
    bool slack_start = true;    // --start slack (the default) | artificial: VX_START of the chain
    bool tableau_report = true; // VX.SC4: off for a run whose installation goes when it ends (nobody reads it)
    bool chain_in_process = true;  // VX-GEN, VX-OPT, VX-PS4 as calls in the chain's process (--chain exec: execs)
    bool ranges = false;        // --ranges: VX_RANGES=on for the chain, and the ranges in the model's terms
    // The session's part of the chain's child in place of the import's (a
    // plan of the system's own, tools/native_run.h): called in the child
    // after prepare_dispatcher_record, it leaves the run record and VX.DTA
    // for VX-GEN. Empty: the imported plan's (prepare_session_record).
    std::function<void()> session_part;
};

enum class BatchOutcome { optimal, infeasible, unbounded, aborted, generated };

// The outcome as the report and the JSON name it ("optimal", ...), and as
// vx solve's exit status.
const char* outcome_word(BatchOutcome o);
int outcome_status(BatchOutcome o);

// A number of the report: ten significant digits, never "-0".
std::string report_number(double v);

// `w` in capitals (the report's outcome word).
std::string upper_word(const char* w);

struct BatchResult {
    BatchOutcome outcome = BatchOutcome::aborted;
    std::string message;       // the abort message, as the box showed it
    int iterations = 0;
    bool dual = false;
    ModelSolution solution;    // optimal and infeasible outcomes
    bool solution_known = false;
    std::vector<ModelShortfall> shortfalls;  // what the plan misses of the model (infeasible: why none holds)
    std::string doubt;  // why the model's own numbers do not confirm the optimum (empty: they do)
    RunState end_state;  // the run record the chain left in VX.END (a chain that ended)
    ModelRanges ranges;  // --ranges, an optimal outcome: the final basis's sensitivity ranges
    bool ranges_known = false;
    std::string ranges_reason;  // why they are not known
};

// One run per installation: `command` ("vx solve") takes the lock of the
// installation DIR for as long as `lock` lives, waiting
// with `wait` (a line on standard error says for whom). 0 when held; else
// the refusal or the failure is on standard error and the exit status
// returned (EXIT_BUSY when another run holds it); `refusal` (when given)
// gets that line.
int lock_installation(const std::filesystem::path& dir, const char* command, bool wait, InstallationLock& lock,
                      std::string* refusal = nullptr);

// Reads an MPS model file (a host path). False with "FILE:LINE: reason";
// `too_large` (when given) tells a model refused for more names than the
// system holds from a model that cannot be read.
bool read_model_file(const std::string& file, MpsModel& model, std::string& error, bool* too_large = nullptr);

// The environment's objective name for a model: its objective row's name,
// cut to six characters (printable ASCII; "OBJ" when it has none).
std::string objective_env_name(const MpsModel& model);

// vx install DIR with the options of the run. An installation that is
// there already keeps its service figures (screens, capacity, coprocessor
// flag, working memory, adapter). False with the reason.
bool install_for_run(const std::filesystem::path& dir, const MpsModel& model, const BatchOptions& options,
                     std::string& reason);

// The settings the import takes from the installation the run will use:
// DIR's own service figures when DIR (--home) holds an installation, else
// those vx install gives a fresh one.
ImportSettings settings_for_run(const MpsModel& model, const BatchOptions& options, const std::string& home = {});

// In the current process (its current directory becomes DIR): the run record
// as the dispatcher and the session leave it for VX-GEN, and VX.DTA, VX.NAM
// written. Raises the run-time error of a file that cannot be written.
void prepare_session_record(const std::filesystem::path& dir, const PlanImport& plan, const BatchOptions& options);
// Its first part: the process made a program of the installation DIR
// (drive C: = DIR/C, headless, no keys) and the run record as the
// dispatcher's start-up leaves it (service figures, home path, environment).
void prepare_dispatcher_record(const std::filesystem::path& dir);

// Removes a run's fresh folder DIR with all it holds: one pass over its
// folders, each entry removed by name beside its folder's descriptor; a
// link in it goes as itself, never followed.
void remove_run_folder(const std::filesystem::path& dir);

// The chain's process of the last run_chain, collected once it is gone: a
// chain that ran in one process ends its output before the kernel has taken
// the process down, and run_chain returns without waiting for that. Called
// when the outcome has been printed (and by the next run_chain); nothing
// when there is no such process.
void reap_chain_process();

// The run record a batch chain left in DIR/C/VX.END; false when there is
// none (or it is damaged), `state` then unchanged.
bool read_batch_end(const std::filesystem::path& dir, RunState& state);

// Runs the chain for an imported plan in the installation DIR and reads the
// outcome. `chain_output` gets what the programs wrote. A plan that has no
// tableau (plan_import_has_no_tableau) runs no program: its plain optimum
// is the outcome (iterations 0).
BatchResult run_chain(const std::filesystem::path& dir, const PlanImport& plan, const BatchOptions& options,
                      std::string& chain_output);

}  // namespace vx

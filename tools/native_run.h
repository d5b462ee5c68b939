// A plan of the system's own solved in batch (`vx solve Pnnnn.DBS
// [--scenario K]`, `vx solve --home DIR --plan N [--scenario K]`), as the
// session program solves it, through the same chain (tools/batch_run.h):
//
//   check the plan database and the scenario's file (refused: FILE:LINE:
//   reason, nothing copied, no program run)
//     -> the installation: DIR (--home) or a fresh folder
//     -> the session's start (a child in DIR): the files copied in as plan
//        N's (Pnnnn.DBS, Pnnnn-KK.DTA in data_path); is the master plan made
//        from the plan database as it stands (session_master.cpp's stamp)?
//     -> a master plan that is missing or older than its data: scenario 1
//        runs first (the other scenarios' outcomes go, as after an edit of
//        the master plan), then scenario K over it
//     -> each run: the session's part (prepare_scenario: the names, VX.DTA),
//        VX-GEN -> VX-OPT -> VX-PS4, then the outcome taken as the session
//        takes it (the outcome into Pnnnn.SCN, the master plan's stamp)
//     -> the solution records of VX.DTA by the plan's names: each column and
//        row by the planner's description, its key beside it
//
// The plan number: N of --plan, else the file's own (P0007.DBS is plan 7),
// else plan 1. The scenario's file: F of --scenario-file, else the file
// beside the plan database named by its stem (P0007-03.DTA beside
// P0007.DBS); with --plan, the installation's own. An installation's plan
// of that number is replaced by the file given. Exit statuses as for MPS
// models (tools/commands.h).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tools/batch_run.h"

namespace vx {

struct NativeRun {
    std::string file;           // the plan database (a host path); empty: the installation's plan `plan`
    int plan = 0;               // --plan N (1 to 9999); 0: from the file's name, else 1
    int scenario = 1;           // --scenario K: 1 the master plan, 2 to 99 a scenario over it
    std::string scenario_file;  // --scenario-file F (a host path); empty: the one beside the plan database
    std::string home;           // --home DIR; empty: a fresh installation, removed after the run
    bool keep = false;          // --keep: the fresh installation stays
    bool json = false;          // the outcome as JSON in json_out, nothing printed
    BatchOptions batch;
    // Makes a fresh installation's folder, locked by `lock` (vx solve's own); empty: none made.
    std::function<std::filesystem::path(InstallationLock& lock)> fresh_folder;
};

// True when the host file is a plan in the system's own terms (its first
// line, remarks and blank lines aside, is VORTALINE PLAN).
bool is_native_plan_file(const std::string& file);
// The first bytes of an open file of `size` bytes, as many as tell whether
// it is such a plan (fewer when a read fails or the file ends sooner).
std::string model_file_head(int fd, size_t size);

// Solves the plan's scenario; prints the report (or fills json_out) and
// returns the exit status.
int solve_native_plan(const NativeRun& request, nlohmann::json& json_out);

}  // namespace vx

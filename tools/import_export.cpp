// vx import MODEL --home DIR: the import alone. The model becomes the run
// record and VX.DTA as the session program leaves them for VX-GEN; the run
// record is written as the hand-off file (C:\VX.HND), so that VX-GEN started
// with VX_HANDOFF naming it (in DIR, with drive C: = DIR/C) generates the
// plan. Nothing is run.
//
// vx export --home DIR FILE: the plan of the installation as the generator
// left it (the master plan, or a scenario merged with it) written as a free
// MPS model, so that the plan can go to another solver. The plan's list file
// gives the rows (types, limits), the columns and their bounds; its matrix
// file the coefficients, the objective's among them. Where the plan came
// from an MPS model (VX.NAM), the model's own names are used.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "common/file_set.h"
#include "common/handoff.h"
#include "common/listfile.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "models/lp_format.h"
#include "models/plan_export.h"
#include "platform/beneath.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "tools/batch_run.h"
#include "tools/commands.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

constexpr const char* IMPORT_USAGE =
    "usage: vx import MODEL --home DIR [--min|--max] [--dual] [--wait]\n"
    "  the model imported into the installation DIR (made when missing): the run record in\n"
    "  DIR/C/VX.HND and the data records in DIR/C/VX.DTA, ready for VX-GEN; nothing is run\n"
    "  exit status: 0 imported, 10 infeasible, 30 too large for the system (checked against DIR's\n"
    "  own service figures), 2 bad usage or a model that cannot be read, 1 the installation failed\n";
constexpr const char* EXPORT_USAGE =
    "usage: vx export --home DIR FILE [--lp] [--plan N] [--scenario K] [--wait]\n"
    "  the plan of the installation DIR as the generator left it, written to FILE as free MPS\n"
    "  (--lp: in LP format, as GLPK's reader reads it)\n"
    "  (default: the plan and scenario the generator worked on last in DIR, a session's or a\n"
    "  batch run's: the newest plan files; --plan N alone: plan N at its newest scenario;\n"
    "  without any plan files, plan 1, the master plan)\n";

int usage_error(const char* command, const std::string& what, const char* usage) {
    std::cerr << "vx " << command << ": " << what << "\n" << usage;
    return EXIT_USAGE;
}


// A plan's list file as the generator writes it: Pnnnn-01.ML of the master
// plan in the data directory, Pnnnn-ss.ML of a scenario on the home drive.
struct PlanFiles {
    int plan = 0;      // 0: none found
    int scenario = 0;
};

bool plan_list_file_name(const std::string& name, PlanFiles& found) {
    // P, four digits, "-", two digits, ".ML" (any case)
    if (name.size() != 11 || (name[0] != 'P' && name[0] != 'p') || name[5] != '-') return false;
    if (!(name[8] == '.' && (name[9] == 'M' || name[9] == 'm') && (name[10] == 'L' || name[10] == 'l'))) return false;
    for (size_t i : {1u, 2u, 3u, 4u, 6u, 7u})
        if (name[i] < '0' || name[i] > '9') return false;
    found.plan = std::stoi(name.substr(1, 4));
    found.scenario = std::stoi(name.substr(6, 2));
    return found.plan > 0 && found.scenario > 0;
}

// The plan files the generator wrote last in the installation whose drive C:
// is `drive` (of plan `only_plan` when it is not 0): it writes a plan's .ML
// and .MT anew at every run, so the newest list file that has its matrix
// file beside it names the plan and scenario of the last run. Master plan
// files count only in the data directory, scenario files only on the drive.
PlanFiles newest_plan_files(const fs::path& drive, int only_plan) {
    PlanFiles best;
    fs::file_time_type best_time{};
    for (const fs::path& folder : {drive / "VXDATA", drive}) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            PlanFiles found;
            const std::string name = it->path().filename().string();
            if (!plan_list_file_name(name, found)) continue;
            if ((found.scenario == 1) != (folder == drive / "VXDATA")) continue;
            if (only_plan != 0 && found.plan != only_plan) continue;
            std::error_code missing;
            fs::path matrix = it->path();
            matrix.replace_extension(name[9] == 'm' ? ".mt" : ".MT");
            if (!fs::is_regular_file(matrix, missing)) continue;
            const fs::file_time_type written = fs::last_write_time(it->path(), missing);
            if (missing) continue;
            if (best.plan == 0 || written > best_time) {
                best = found;
                best_time = written;
            }
        }
    }
    return best;
}

}  // namespace

const char* import_usage() { return IMPORT_USAGE; }
const char* export_usage() { return EXPORT_USAGE; }

int vx_import(const Args& args) {
    std::string model_file, home;
    BatchOptions options;
    bool wait = false;  // --wait: wait for the run that holds the installation
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home" && i + 1 < args.size()) home = args[++i];
        else if (args[i] == "--min") options.sense = 1;
        else if (args[i] == "--max") options.sense = 2;
        else if (args[i] == "--dual") options.dual = true;
        else if (args[i] == "--wait") wait = true;
        else if (!args[i].empty() && args[i][0] == '-') return usage_error("import", "unknown option " + args[i], IMPORT_USAGE);
        else if (model_file.empty()) model_file = args[i];
        else return usage_error("import", "one model at a time", IMPORT_USAGE);
    }
    if (model_file.empty() || home.empty()) return usage_error("import", "a model and --home DIR are needed", IMPORT_USAGE);
    options.whole_installation = true;
    MpsModel model;
    PlanImport plan;
    std::string error;
    bool too_many_names = false;
    ImportOutcome found;
    ImportRefusal& refusal = found.refusal;
    if (!read_model_file(model_file, model, error, &too_many_names)) {
        refusal = too_many_names ? ImportRefusal::too_large : ImportRefusal::bad_model;
    } else if (!plan_import_translate(model, settings_for_run(model, options, home), plan, error, found)) {
        error = model_file + ": " + error;
    }
    if (refusal != ImportRefusal::none) {
        std::cerr << "vx import: " << error << "\n";
        return refusal == ImportRefusal::infeasible ? EXIT_INFEASIBLE
               : refusal == ImportRefusal::too_large ? EXIT_TOO_LARGE
                                                     : EXIT_USAGE;
    }
    const fs::path dir = fs::absolute(home);
    InstallationLock lock;  // one run per installation, to the end of the import
    std::error_code made;
    fs::create_directories(dir, made);  // the installation is made in it
    if (const int refused = lock_installation(dir, "vx import", wait, lock); refused != 0) return refused;
    if (!install_for_run(dir, model, options, error)) {
        std::cerr << "vx import: " << error << "\n";
        return EXIT_FAILED;
    }
    prepare_session_record(dir, plan, options);
    run.handoff_arg = 0;  // not a batch chain: VX-PS4 hands back to the session
    const std::string name = handoff_file_name(run);
    delete_if_present(name);
    BinaryFile out;
    out.open(name, true);
    out.write_at(0, encode_run_state(run));
    out.close();
    std::printf("vx import: %s imported into %s: %d rows and %d columns in the system; the run record is %s\n",
                model_file.c_str(), dir.string().c_str(), run.row_count, run.col_count,
                (dir / "C" / HANDOFF_FILE_NAME).string().c_str());
    for (const std::string& note : plan.notes) std::printf("  %s\n", note.c_str());
    return 0;
}

int vx_export(const Args& args) {
    std::string home, file;
    int plan_number = 0, scenario = 0;
    bool wait = false;  // --wait: wait for the run that holds the installation
    bool lp_form = false;  // --lp: LP format instead of free MPS
    for (size_t i = 0; i < args.size(); ++i) {
        auto number = [&](int& v) {
            if (i + 1 >= args.size()) return false;
            char* end = nullptr;
            const long n = std::strtol(args[i + 1].c_str(), &end, 10);
            if (*end != '\0' || n < 1 || n > 9999) return false;
            v = static_cast<int>(n);
            ++i;
            return true;
        };
        if (args[i] == "--home" && i + 1 < args.size()) home = args[++i];
        else if (args[i] == "--wait") wait = true;
        else if (args[i] == "--lp") lp_form = true;
        else if (args[i] == "--plan") {
            if (!number(plan_number)) return usage_error("export", "--plan takes 1 to 9999", EXPORT_USAGE);
        } else if (args[i] == "--scenario") {
            if (!number(scenario) || scenario > 99) return usage_error("export", "--scenario takes 1 to 99", EXPORT_USAGE);
        } else if (!args[i].empty() && args[i][0] == '-') return usage_error("export", "unknown option " + args[i], EXPORT_USAGE);
        else if (file.empty()) file = args[i];
        else return usage_error("export", "one file at a time", EXPORT_USAGE);
    }
    if (home.empty() || file.empty()) return usage_error("export", "--home DIR and a file are needed", EXPORT_USAGE);
    InstallationLock lock;  // the plan is read whole before any run may change it
    if (const int refused = lock_installation(home, "vx export", wait, lock); refused != 0) return refused;
    const fs::path drive = fs::path(home) / "C";
    // The plan the generator worked on last, unless the options name one.
    const PlanFiles newest = newest_plan_files(drive, plan_number);
    if (plan_number == 0) plan_number = newest.plan > 0 ? newest.plan : 1;
    if (scenario == 0) scenario = newest.plan == plan_number && newest.scenario > 0 ? newest.scenario : 1;
    const std::string base =
        plan_names_for(static_cast<int16_t>(plan_number), static_cast<int16_t>(scenario)).scenario_name;
    const fs::path folder = scenario == 1 ? drive / "VXDATA" : drive;
    ShownNames names;
    bool have_names = false;
    {
        // The installation's files are read without following a link planted
        // in it; a missing names file is a plan of the system's own names.
        const fs::path names_file = fs::path("C") / std::string(FILE_MODEL_NAMES);
        std::string text, unread;
        if (what_is_beneath(home, names_file) == Beneath::link) {
            std::cerr << "vx export: " << (fs::path(home) / names_file).string() << ": is a symbolic link, not followed\n";
            return EXIT_FAILED;
        }
        have_names = read_beneath(home, names_file, text, unread) && shown_names_from_text(text, names);
    }
    MpsModel model;
    std::string error;
    // The planner's descriptions are given once the plan is read by its keys.
    const bool described = have_names && names.kind == NamesKind::planner;
    if (!plan_as_model(folder / (base + ".ML"), folder / (base + ".MT"), have_names && !described ? &names : nullptr,
                       model, error, home)) {
        std::cerr << "vx export: " << error << "\n";
        return EXIT_FAILED;
    }
    model.name = base;
    std::vector<std::string> key_lines;
    if (described) name_by_planner(model, names, key_lines);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (lp_form) {
        // The same lines as LP comments, after the model's name.
        std::string text = lp_write(model);
        std::string comments;
        for (const std::string& line : key_lines) comments += "\\ " + line + "\n";
        text.insert(text.find('\n') + 1, comments);
        out << text;
    } else {
        out << with_comment_lines(mps_write_free(model), key_lines);
    }
    out.close();
    if (!out) {
        std::cerr << "vx export: cannot write " << file << "\n";
        return EXIT_FAILED;
    }
    return 0;
}

}  // namespace vx

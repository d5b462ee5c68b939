// Plan file names and session files.
//
// A session file (P + four digits + ".SSS", or the default "SESSION", in
// data_path) holds one list-file line of five items: plan_number,
// scenario_number, plan_db_file, master_plan_name, scenario_name.
#include <string>

#include "common/file_set.h"
#include "common/listfile.h"
#include "common/numforms.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "dispatcher/texts.h"
#include "platform/files.h"

namespace vx {

namespace {

// The last `width` digits of n in decimal, without sign, zeros on the left.
std::string last_digits(int n, size_t width) {
    const std::string digits = plain_number_text(static_cast<long>(n < 0 ? -n : n));
    const std::string padded = std::string(width, '0') + digits;
    return padded.substr(padded.size() - width);
}

}  // namespace

PlanNames plan_names_for(int16_t plan_number, int16_t scenario_number) {
    PlanNames names;
    names.plan_db_file = "P" + last_digits(plan_number, 4) + ".DBS";
    names.master_plan_name = names.plan_db_file.substr(0, 5) + "-01";
    names.scenario_name = names.master_plan_name.substr(0, 6) + last_digits(scenario_number, 2);
    return names;
}

void make_plan_names() {
    PlanNames names = plan_names_for(run.plan_number, run.scenario_number);
    run.plan_db_file = std::move(names.plan_db_file);
    run.master_plan_name = std::move(names.master_plan_name);
    run.scenario_name = std::move(names.scenario_name);
}

std::string session_line() {
    return list_record_line({static_cast<long>(run.plan_number), static_cast<long>(run.scenario_number),
                             run.plan_db_file, run.master_plan_name, run.scenario_name}) +
           "\r\n";
}

std::string session_file_name() {
    return run.data_path + run.plan_db_file.substr(0, 5) + std::string(SESSION_EXTENSION);
}

void create_session(std::string_view file) {
    const std::string line = session_line();  // a name the list form refuses leaves no empty file behind
    TextWriter out;
    out.create(file);
    out.write(line);
    out.close();
}

void open_session(std::string_view file) {
    ListReader in;
    in.open(file);
    // Every item is read before any is taken, so that a damaged file (a
    // run-time error while reading) changes nothing of the run record.
    const long plan = in.read_integer();
    const long scenario = in.read_integer();
    std::string plan_db_file = in.read_text();
    std::string master_plan_name = in.read_text();
    std::string scenario_name = in.read_text();
    run.plan_number = static_cast<int16_t>(plan);
    run.scenario_number = static_cast<int16_t>(scenario);
    run.plan_db_file = std::move(plan_db_file);
    run.master_plan_name = std::move(master_plan_name);
    run.scenario_name = std::move(scenario_name);
}

}  // namespace vx

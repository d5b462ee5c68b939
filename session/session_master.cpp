// Whether the master plan's files were made from the plan database as it
// stands now.
//
// A scenario 2 and up is generated over the master plan's list and matrix
// files (data_path + master_plan_name + .ML, .MT), which only a run of
// scenario 1 writes. When the plan database changes after that run (Alt-E on
// scenario 1, or an edit outside the system), those files still hold the old
// plan, and a scenario generated over them would be optimized to the old
// plan's value without a word. So the session keeps, beside the master
// plan's files, the master plan's stamp (data_path + master_plan_name +
// MASTER_STAMP_EXTENSION): three lines, the fingerprints of the plan
// database that scenario 1 was made from and of the .ML and .MT files that
// the run wrote. The master plan is current only while all three match the
// files as they are; a missing or damaged stamp is no match.
//
// The stamp is written in two steps, since the run that makes the master
// plan is a chain of other programs:
//   optimize scenario 1 ──note_master_plan_run──► home_path + MASTER_PENDING_FILE:
//                                                 the plan database's fingerprint
//   back from VX-PS4 (scenario 1) ──record_master_plan_made──► the stamp, from
//                                                 that fingerprint and the new .ML, .MT
//   back after an abort ──(nothing)──► the stamp stays; if the files changed
//                                      anyway, they no longer match it
// The fingerprint is FNV-1a over the file's bytes, written as 16 hex digits:
// a change of any byte of the plan is seen whatever the file's times say.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/file_set.h"
#include "common/runstate.h"
#include "dispatcher/dispatcher.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "session/session.h"

namespace vx {

namespace {

std::string master_file(std::string_view extension) {
    return run.data_path + run.master_plan_name + std::string(extension);
}

std::string pending_file() { return run.home_path + std::string(MASTER_PENDING_FILE); }

// The fingerprint of a file's bytes; empty when it cannot be read.
std::string fingerprint(const std::string& dos_name) {
    std::string bytes;
    try {
        if (!file_exists(dos_name)) return {};
        bytes = read_whole_file(dos_name);
    } catch (const RuntimeError&) {
        return {};
    }
    uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// The lines of a small text file; empty when it cannot be read.
std::vector<std::string> lines_of(const std::string& dos_name) {
    try {
        if (!file_exists(dos_name)) return {};
        return text_lines(read_whole_file(dos_name));
    } catch (const RuntimeError&) {
        return {};
    }
}

void write_lines(const std::string& dos_name, const std::vector<std::string>& lines) {
    TextWriter out;
    out.create(dos_name);
    for (const std::string& line : lines) out.write_line(line);
    out.close();
}

}  // namespace

bool master_plan_made() {
    return file_present(master_file(PLAN_LIST_EXTENSION)) && file_present(master_file(PLAN_MATRIX_EXTENSION));
}

bool master_plan_current() {
    if (!master_plan_made()) return false;
    const std::vector<std::string> stamp = lines_of(master_file(MASTER_STAMP_EXTENSION));
    if (stamp.size() != 3) return false;
    const std::string database = fingerprint(plan_database_name());
    return !database.empty() && stamp[0] == database && stamp[1] == fingerprint(master_file(PLAN_LIST_EXTENSION)) &&
           stamp[2] == fingerprint(master_file(PLAN_MATRIX_EXTENSION));
}

void note_master_plan_run() {
    try {
        write_lines(pending_file(), {fingerprint(plan_database_name())});
    } catch (const RuntimeError&) {
        // Without the note the run's master plan gets no stamp: it counts as
        // out of date, which is safe.
    }
}

void record_master_plan_made() {
    const std::vector<std::string> pending = lines_of(pending_file());
    try {
        delete_if_present(pending_file());
        if (pending.size() != 1 || pending[0].empty() || !master_plan_made()) return;
        write_lines(master_file(MASTER_STAMP_EXTENSION),
                    {pending[0], fingerprint(master_file(PLAN_LIST_EXTENSION)),
                     fingerprint(master_file(PLAN_MATRIX_EXTENSION))});
    } catch (const RuntimeError&) {
        // No stamp: the master plan counts as out of date.
    }
}

std::string stale_master_text(int scenario) {
    return "scenario " + std::to_string(scenario) + ": the master plan is older than its data " +
           short_name(plan_database_name()) + ": optimize scenario 1 first (Alt-1)";
}

void drop_master_plan_note() {
    try {
        delete_if_present(pending_file());
    } catch (const RuntimeError&) {
    }
}

}  // namespace vx

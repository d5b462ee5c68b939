// Installations for tests: `vx install DIR`, `vx screens DIR` and the service
// image on a drive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "tests/support/child.h"

namespace vx::test {

// `vx install DIR` with extra options; true when it succeeded. Its standard
// output and standard error go to `output` when given.
bool install(const std::filesystem::path& dir, const std::vector<std::string>& options = {},
             std::string* output = nullptr);

// Copies program `program` of the build into installation `dir` as `name`,
// in place of the system's program of that name.
void put_program(const std::filesystem::path& dir, const std::string& program, const std::string& name);

// prog_hand_over_recorder in place of VX-STR and VX-UTL: the session and
// utility programs only record the hand-over, so that the screens stay as
// the program before them left them.
void put_hand_over_recorders(const std::filesystem::path& dir);

// Starts `program` of the build headless in installation `dir` as the
// dispatcher starts it: from `dir`, through the hand-off file C/VX.HND (put
// there by the caller), with `keys` as its scripted keys and `env` besides.
ChildResult start_with_handoff(const std::filesystem::path& dir, const std::string& program, const std::string& keys,
                               const Environment& env = {});

// The value of `name=` in a program's output line: the word after " name=",
// empty when there is none.
std::string output_field(const std::string& out, const std::string& name);

// The fields the dispatcher and the session program leave in the run record
// for plan 7 on drive C: (display, screens and their colours, paths, the empty
// name table); the scenario and the session's choices are the caller's.
void set_plan7_session_fields(RunState& s);

// `vx screens DIR`; its output captured as `output` says.
ChildResult screens(const std::filesystem::path& dir, Output output = Output::capture);

// The block of `vx screens` output that belongs to screen n; empty when absent.
std::string screen_block(const std::string& screens_output, int n);

// Writes `image` as the service image VXSVC.IMG of drive directory `drive`.
void write_service_image(const std::filesystem::path& drive, const std::vector<uint8_t>& image);

}  // namespace vx::test

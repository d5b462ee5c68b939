// The hand-off file: the whole run record, written by start_program and read
// (then deleted) by the program it starts. Its host path travels in the
// environment variable VX_HANDOFF (platform/process.h).
//
//   sender: start_program(name)
//     close every file -> check that the record encodes (a real beyond the
//     program single is error 6) -> find the program (none: error 53, nothing
//     else has happened) -> shutdown hooks (screen state saved, terminal
//     restored), close every file -> encode the record and write VX.HND in
//     the root of the home drive (the current directory when the record names
//     no present home drive) -> set VX_HANDOFF -> exec name
//     exec failed -> delete VX.HND, drop VX_HANDOFF, run-time error 53
//   receiver: run_program -> receive_handoff
//     no VX_HANDOFF         -> every number 0, every text empty
//     VX_HANDOFF, file good -> the record exactly as the sender left it
//     VX_HANDOFF, damaged   -> message on standard error, exit status 3; the
//                              record is never half-read
//     VX_HANDOFF, a link    -> the same refusal: a link in place of the file
//                              is not followed and is left as it is
//   the writer opens VX.HND beneath its drive without following a link
//   (platform/files.h): a link there is run-time error 75
//
// Layout (little-endian throughout):
//
//   offset  size  content
//   0       4     "VXRS"
//   4       2     format version, 1
//   6       ...   every field of the run record in declaration order
//                 (for_each_field): int16 as 2 bytes; real32 as a 4-byte
//                 program single; text as a 16-bit length (0..32767) and its
//                 bytes; arrays element by element over their whole index
//                 range, index 0 first; reserved byte fields as their bytes
//   end           nothing may follow the last field
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "platform/process.h"

namespace vx {

inline constexpr char HANDOFF_MAGIC[4] = {'V', 'X', 'R', 'S'};
inline constexpr int16_t HANDOFF_VERSION = 1;
inline constexpr const char* HANDOFF_FILE_NAME = "VX.HND";

// The record as the bytes of a hand-off file. A real beyond the range of a
// program single is run-time error 6.
std::vector<uint8_t> encode_run_state(const RunState& state);
// Raises error 6 exactly when encode_run_state would (a real beyond the range
// of a program single), without making the bytes.
void check_run_state_encodes(const RunState& state);
// Decodes a hand-off image; false (with the reason) when it is damaged, in
// which case `state` is left exactly as it was.
bool decode_run_state(const std::vector<uint8_t>& bytes, RunState& state, std::string& reason);

// The DOS name of the hand-off file for the record as it stands: in the root
// of the home drive, or in the current directory without a present one.
std::string handoff_file_name(const RunState& state);

// Takes over the run record from VX_HANDOFF, if set: reads the file, deletes
// it and drops the variable. Without it the record stays all zero and empty.
// A damaged hand-off file ends the program with a message on standard error
// and exit status 3.
void receive_handoff();

}  // namespace vx

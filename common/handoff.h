// The hand-off file: the whole run record, written by start_program in the
// home directory and read (then deleted) by the program it starts. Its host
// path travels in VX_HANDOFF.
//
// Layout: "VXRS", a 16-bit format version (1), then every field of the run
// record in declaration order: 16-bit little-endian integers, reals as 4-byte
// program singles, texts as a 16-bit length and the bytes, arrays over their
// whole index range, reserved fields as their bytes. Nothing may follow.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/runstate.h"

namespace vx {

inline constexpr char HANDOFF_MAGIC[4] = {'V', 'X', 'R', 'S'};
inline constexpr int16_t HANDOFF_VERSION = 1;
inline constexpr const char* HANDOFF_FILE_NAME = "VX.HND";
inline constexpr const char* HANDOFF_VARIABLE = "VX_HANDOFF";

std::vector<uint8_t> encode_run_state(const RunState& state);
// Decodes a hand-off image; false (with the reason) when it is damaged, in
// which case `state` is left as it was.
bool decode_run_state(const std::vector<uint8_t>& bytes, RunState& state, std::string& reason);

// Takes over the run record from VX_HANDOFF, if set: reads the file, deletes
// it and drops the variable. Without it the record stays all zero and empty.
// A damaged hand-off file ends the program with a message on standard error.
void receive_handoff();

}  // namespace vx

// The swap file VX.SWP in home_path: part of the run record carried through a
// return trip to the command processor. 34-byte records:
//
//   record 1     word validity (-1 = valid), screen_file[10] characters 1..32
//   record 2     word -1 (ignored), screen_file[10] characters 33..64
//   record k+2   |screen_line[k]|, screen_file[k] in 30 characters (k = 1..8)
//   record 11    saved_name_count, names_carried, swap_word_2, swap_word_3,
//                plan_number, scenario_number, session_mode, key_code,
//                handoff_code, swap_word, handoff_arg
//   record 12 on code_table[i], name_table[i] in 32 characters; a negative
//                code ends the list
#pragma once

#include "common/file_set.h"

namespace vx {

inline constexpr const char* SWAP_FILE_NAME = FILE_SWAP.data();
inline constexpr int SWAP_RECORD_LENGTH = 34;

// Writes VX.SWP from the run record (the suite's other programs use it).
void save_swap();
// Restores from VX.SWP: status 0 when it restored, 1 when there was nothing
// valid to restore. `utility_mode` is the dispatcher's start mode.
void restore_swap(bool utility_mode);

}  // namespace vx

// Distinctive contents for every field of the run record, and a field-by-field
// comparison of two records at the level of their bits.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/runstate.h"

namespace vxtest {

// Fills every field (every element of every array, index 0 included) with a
// value that differs from its neighbours and from zero: texts of assorted
// lengths and bytes (NUL, 1Ah, FFh among them, one empty text, one of the
// greatest length 32767), integers including -32768 and 32767, reals across
// the whole range of a program single. home_path is "C:\".
void fill_distinctive(vx::RunState& s);

// Every element as (name[index], its bits): integers as 2 bytes, reals as
// their 4 IEEE bytes, texts as their bytes.
std::vector<std::pair<std::string, std::string>> field_images(const vx::RunState& s);

// The names of the elements whose bits differ.
std::vector<std::string> differences(const vx::RunState& a, const vx::RunState& b);

}  // namespace vxtest

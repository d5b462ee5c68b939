// `vx dump`: the binary files of the system as text. One routine per format.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace vx {

std::vector<uint8_t> read_host_file(const std::string& path);

// A text between double quotes: printable bytes as they are, any other byte
// (and the quote itself) as <hh>.
std::string shown_text(const std::string& s);

// `count` bytes as two hex digits each, a blank between them ("0A FF").
std::string hex_bytes(const uint8_t* p, int count);

int dump_handoff_file(const std::vector<uint8_t>& bytes, std::ostream& out);
int dump_swap_file(const std::vector<uint8_t>& bytes, std::ostream& out);
int dump_service_image(const std::vector<uint8_t>& bytes, std::ostream& out);
// options: the arguments after the file name (the matrix file takes --ieee or --program).
int dump_matrix_file(const std::vector<uint8_t>& bytes, const Args& options, std::ostream& out);
int dump_environment_file(const std::vector<uint8_t>& bytes, std::ostream& out);
int dump_tune_file(const std::vector<uint8_t>& bytes, std::ostream& out);
// A plan matrix file (.MT, or .MT$ while it is written) or, with `active`, VX.MTC.
int dump_plan_matrix_file(const std::vector<uint8_t>& bytes, bool active, std::ostream& out);

}  // namespace vx

// Run-time errors of the host layer.
//
// A failing host operation raises a RuntimeError carrying the classic error
// number. The program's main (see common/program.h) catches it and hands it to
// the error trap the program installed: the dispatcher ends silently, the
// generator and the optimizer show the SYSTEM ERROR box.
#pragma once

#include <string>

namespace vx {

enum ErrorNumber : int {
    ERR_ILLEGAL_FUNCTION = 5,   // illegal function call
    ERR_OVERFLOW = 6,           // a value beyond the range of its format
    ERR_BAD_FILE_NUMBER = 52,   // a file that is not open
    ERR_FILE_NOT_FOUND = 53,
    ERR_DEVICE_IO = 57,         // device I/O error
    ERR_DISK_FULL = 61,
    ERR_INPUT_PAST_END = 62,    // input past end of file
    ERR_BAD_FILE_NAME = 64,
    ERR_PATH_ACCESS = 75,       // path/file access error
    ERR_PATH_NOT_FOUND = 76,
};

struct RuntimeError {
    int number;
    std::string detail;  // what failed, for standard error; never shown in the box
};

[[noreturn]] void raise_error(int number, std::string detail = {});

// Maps an errno value of a failed POSIX call to the run-time error number.
int error_number_for_errno(int err);

}  // namespace vx

// What every fuzz target shares: one temporary installation drive for the
// whole run (drive C: with its service image, the current directory in it,
// headless and silent), the input put into a file of that drive, and the one
// outcome a reader may have besides success: a run-time error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

namespace vx::fuzz {

// The drive C: directory, made and set up at the first call.
const std::filesystem::path& drive_c();

// Writes the bytes into `name` under drive C: (a host name relative to it).
void put_file(const std::string& name, const uint8_t* data, size_t size);
void put_file(const std::string& name, std::string_view bytes);

// The input cut into `count` parts: each a 4-byte little-endian length and
// that many bytes; a part cut short takes what is there, missing parts are
// empty.
std::vector<std::string> input_parts(const uint8_t* data, size_t size, size_t count);

// The bytes of a file under drive C: (empty when it is missing).
std::string file_bytes(const std::string& name);

// Removes every file of drive C: and its directories except the service
// image and the screen state: each input starts from the same drive.
void remove_files_but_service();

// Binds the screen service of drive C: as the dispatcher's start-up does
// (probe, home path, bind) on a fresh run record, and keeps the record as
// bound; restore_bound_run() starts an input from it again.
void bind_drive_c();
void restore_bound_run();

// Runs `f`. A run-time error of the system is a proper outcome of a reader
// (returns its number); anything else escapes, and the fuzzer reports it.
// Returns 0 when `f` raised nothing.
template <class F>
int reading(F&& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number;
    }
    return 0;
}

// Ends the run with a report when a property of the reader does not hold.
void require(bool holds, const char* what);

}  // namespace vx::fuzz

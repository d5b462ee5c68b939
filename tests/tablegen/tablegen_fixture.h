// The generator's routines called in this process: drive C: in a fresh
// temporary folder with a service image (IEEE coprocessor flag), the data
// directory C:\VXDATA\, the run record as the session program leaves it for
// plan 7, and the generator's abort path replaced by one that throws
// GeneratorAborted, so that a test sees which message a run ends with and
// what it left behind.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/runstate.h"
#include "tablegen/generator.h"
#include "tests/support/files.h"

namespace vx::test {

struct GeneratorAborted {
    std::string message;
};

// One row or column of a model handed to the generator: its name.
struct ModelNames {
    std::vector<std::string> rows;
    std::vector<std::string> columns;
};

class GeneratorInProcess : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The run record for scenario `scenario` of plan 7 with these names
    // (in the order given: the generator sorts them).
    void set_model(const ModelNames& names, int16_t scenario = 1);
    // VX.DTA in the home directory with exactly these bytes.
    void write_data(const std::string& text) const;
    // Steps 3 to 24 of VX-GEN's table, set_run_flags to close_store (no
    // screens bound: the frame-line texts are left out). Returns the abort
    // message, empty when the run went to its end.
    std::string generate();
    // Closes what a run left open, as after an abort: the store, the
    // generator's own state and every file.
    static void end_run();
    // Opens the store left by a run again, as the optimizer does.
    void reopen_store();
    double element(int row, int col) const;

    std::filesystem::path home() const { return dir_.path() / "C"; }
    std::filesystem::path data_dir() const { return home() / "VXDATA"; }
    std::string home_file(const std::string& name) const { return read_file(home() / name); }

    TempDir dir_{"gen"};
};

// A program single written out by hand, bytes 0 to 3 (byte 3 the exponent).
using SingleBytes = std::array<uint8_t, 4>;
// A 6-byte matrix record of three words.
std::vector<uint8_t> words_record(int16_t a, int16_t b, int16_t c);
// A 6-byte record of a word and two bytes (a header whose bytes 4-5 are
// left over from the record before).
std::vector<uint8_t> header_record(int16_t row, int16_t count, uint8_t byte4, uint8_t byte5);
// A 6-byte matrix element record: column, then the single's bytes.
std::vector<uint8_t> element_record(int16_t column, SingleBytes value);
// Concatenated records.
std::vector<uint8_t> records(std::initializer_list<std::vector<uint8_t>> parts);

// Lines joined with CR LF after each.
std::string crlf(std::initializer_list<std::string> lines);

}  // namespace vx::test

// The fixture of the matrix store tests: a drive C: in a fresh temporary
// directory with a service image whose coprocessor flag (and working-memory
// figure) the test chooses, and helpers to look at the bytes of VX.MAT.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vx::test {

inline constexpr uint8_t COPROCESSOR_IEEE = 1;
inline constexpr uint8_t COPROCESSOR_NONE = 0;
// The working memory that vx install reports by default; the store keeps
// its own memory whatever the figure.
inline constexpr uint16_t SERVICE_PARAGRAPHS = 4095;

inline const std::string STORE_NAME = "C:\\VX.MAT";

class MatrixDrive : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes C:\VXSVC.IMG: 1024 bytes, flag at 36h, paragraphs at 40h, FDh at 200h.
    void write_service_image(uint8_t coprocessor_flag, uint16_t paragraphs = SERVICE_PARAGRAPHS);
    // Opens C:\VX.MAT with the given last indices; returns the status.
    int16_t open_store(int last_row, int last_col, double zero_threshold = 1e-30);

    std::vector<uint8_t> store_bytes() const;
    void write_store_bytes(const std::vector<uint8_t>& bytes) const;
    bool store_exists() const;
    std::filesystem::path store_path() const { return dir_ / "VX.MAT"; }

    std::filesystem::path dir_;
};

// Little-endian helpers for writing expected files by hand.
void append_word(std::vector<uint8_t>& out, uint16_t w);
void append_bytes(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes);
// The host's own binary64 bytes of x (least significant first), for values
// whose IEEE pattern is plain; program doubles are written out by hand.
std::vector<uint8_t> ieee_bytes(double x);

}  // namespace vx::test

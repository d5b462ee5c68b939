/*
 * Gives each matrix test a private directory that stands for drive C: and moves whole files in and
 * out of it as byte vectors. SetUp has to run first, since it points VX_DRIVE_C at that directory.
 * A test that expects open_store to succeed calls write_service_image before it.
 */
#include "tests/matrix/matrix_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "matrix/matrix.h"

namespace vx::test {

void MatrixDrive::SetUp() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("vx-matrix-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    ::setenv("VX_DRIVE_C", dir_.c_str(), 1);
}

void MatrixDrive::TearDown() {
    // The open store outlives the fixture object, so one left open would reach into the next test.
    // It is closed while its directory still exists, because closing writes the file.
    matrix_close();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void MatrixDrive::write_service_image(uint8_t coprocessor_flag, uint16_t paragraphs) {
    std::vector<uint8_t> image(1024, 0);
    std::memcpy(&image[3], "TulvaneS", 8);
    image[0x36] = coprocessor_flag;
    // Low byte first: 4095 is 0FFFh, so FFh goes to 40h and 0Fh to 41h.
    image[0x40] = static_cast<uint8_t>(paragraphs & 0xFF);
    image[0x41] = static_cast<uint8_t>(paragraphs >> 8);
    image[0x200] = 0xFD;
    std::ofstream out(dir_ / "VXSVC.IMG", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

// Takes last indices, not counts: open_store(2, 3) gives 3 rows and 4 columns.
int16_t MatrixDrive::open_store(int last_row, int last_col, double zero_threshold) {
    int16_t status = 0;
    const int16_t drive = 2;
    const int16_t r = static_cast<int16_t>(last_row);
    const int16_t c = static_cast<int16_t>(last_col);
    matrix_open(drive, STORE_NAME, zero_threshold, r, c, status);
    return status;
}

std::vector<uint8_t> MatrixDrive::store_bytes() const {
    // A file that cannot be opened reads as an empty vector, not as an error.
    std::ifstream in(store_path(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void MatrixDrive::write_store_bytes(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(store_path(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool MatrixDrive::store_exists() const { return std::filesystem::exists(store_path()); }

void append_word(std::vector<uint8_t>& out, uint16_t w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
}

void append_bytes(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> ieee_bytes(double x) {
    uint8_t raw[8];
    std::memcpy(raw, &x, 8);  // the host's own binary64, least significant byte first
    return std::vector<uint8_t>(raw, raw + 8);
}

}  // namespace vx::test

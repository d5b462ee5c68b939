// Shared pieces of the screen tests: a temporary drive C:, service images
// written byte by byte, and access to the cells the service holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "screen/binding.h"
#include "screen/screen.h"
#include "screen/service.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace vxtest {

namespace fs = std::filesystem;

using vx::test::read_bytes;
using vx::test::write_bytes;
using vx::test::write_file;
using vx::test::write_service_image;

inline void set_word(std::vector<uint8_t>& b, size_t at, uint16_t w) {
    b[at] = static_cast<uint8_t>(w & 0xFF);
    b[at + 1] = static_cast<uint8_t>(w >> 8);
}

// A service image of three screens, written field by field at the offsets of
// the sector layout: screens 1 and 2 with their own video memory (B900h,
// BA00h above the base B800h), screen 3 buffered; figures 64, 1, 5 and 6.
inline std::vector<uint8_t> colour_image() {
    std::vector<uint8_t> b(1024, 0);
    const char id[] = "TulvaneS";
    for (int i = 0; i < 8; ++i) b[3 + static_cast<size_t>(i)] = static_cast<uint8_t>(id[i]);
    b[0x36] = 1;                  // coprocessor flag
    set_word(b, 0x38, 0x0000);    // request block offset
    set_word(b, 0x3A, 0x9C00);    // service segment
    set_word(b, 0x3E, 0x0400);    // handler offset
    set_word(b, 0x40, 4095);      // working memory, paragraphs
    set_word(b, 0x42, 0x6000);
    set_word(b, 0x5A, 0x03D4);    // colour controller
    set_word(b, 0x5E, 0xB800);    // base video segment
    set_word(b, 0x60, 0xB900);    // screen 1
    set_word(b, 0x62, 0xBA00);    // screen 2
    set_word(b, 0x64, 0x9000);    // screen 3 (its buffer)
    set_word(b, 0x76, 0);         // screen 1 own memory
    set_word(b, 0x78, 0);         // screen 2 own memory
    set_word(b, 0x7A, 1);         // screen 3 buffered
    set_word(b, 0x8C, 0x0F07);    // attribute pairs
    set_word(b, 0x8E, 0x0F07);
    set_word(b, 0x90, 0x0F07);
    set_word(b, 0xA2, 0x0500);    // file-name buffers
    set_word(b, 0xA4, 0x0550);
    set_word(b, 0xA6, 0x05A0);
    set_word(b, 0xBD, 3);         // screens
    set_word(b, 0xBF, 64);        // capacity
    set_word(b, 0xC5, 5);         // figure 5
    set_word(b, 0xC7, 6);         // figure 6
    b[0x200] = 0xFD;              // check byte
    return b;
}

// The same on a monochrome adapter: one page of video memory, every screen buffered.
inline std::vector<uint8_t> mono_image() {
    std::vector<uint8_t> b = colour_image();
    set_word(b, 0x5A, 0x03B4);
    set_word(b, 0x5E, 0xB000);
    set_word(b, 0x76, 1);
    set_word(b, 0x78, 1);
    return b;
}

// A temporary installation drive C: with a service image; the service starts
// unbound and forgets whatever an earlier test left in it.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VX_DISPLAY", "none", 1);
        vx::service_unbind();
        vx::service_stop(false);
        root_ = vx::test::make_temp_dir("screen");
        drive_ = root_ / "C";
        fs::create_directories(drive_);
        ::setenv("VX_DRIVE_C", drive_.c_str(), 1);
        ::unsetenv("VX_DRIVE_D");
        ::unsetenv("VX_DRIVE_E");
    }
    void TearDown() override {
        vx::service_unbind();
        vx::service_stop(false);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // What a newly started program finds: no binding, no service in memory.
    static void next_program() {
        vx::service_unbind();
        vx::service_stop(false);
    }

    void install(const std::vector<uint8_t>& image) { vx::test::write_service_image(drive_, image); }

    // Installs the image and binds to drive C:.
    void bind(const std::vector<uint8_t>& image = colour_image()) {
        install(image);
        int16_t result = -1;
        vx::service_bind(2, result);
        ASSERT_EQ(result, 0);
        vx::service_port_log().clear();
        vx::service_call_log().clear();
    }

    static const vx::ScreenPage& page(int n) { return vx::service_state().pages[static_cast<size_t>(n)]; }
    static std::string row(int n, int r) { return vx::page_row_text(page(n), r); }
    static vx::Cell cell(int n, int r, int c) {
        return page(n).cells[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
    }

    fs::path root_;
    fs::path drive_;
};

}  // namespace vxtest

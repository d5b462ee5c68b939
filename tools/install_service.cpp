// The service drive: VXSVC.IMG (field offsets in screen/request_block.h) and a
// fresh VXSCREEN.DAT.
//
// The layout of the service segment that the image describes:
//   0000h-03FFh  the request block (the live copy of this image)
//   0400h        the request handler
//   0500h + 50h x (s - 1)   the file-name buffer of screen s (80 bytes)
// Video memory on a colour adapter (B800h, 16 KiB, four pages of 4 KiB):
// page 0 at B800h is the display page that buffered screens and the second
// page of screen 1 are copied into; screens 1 to 3 have their own pages at
// B900h, BA00h and BB00h; screens 4 to 8 are buffered. A monochrome adapter
// (B000h) has one page only, so every screen is buffered. The video segment
// of a buffered screen names its buffer in the service's memory.
#include "tools/install_service.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/beneath.h"
#include "platform/sector.h"
#include "screen/request_block.h"
#include "screen/service_state.h"

namespace vx {

namespace {

constexpr uint16_t SERVICE_SEGMENT_VALUE = 0x9C00;
constexpr uint16_t BLOCK_OFFSET_VALUE = 0x0000;
constexpr uint16_t HANDLER_OFFSET_VALUE = 0x0400;
constexpr uint16_t NAME_BUFFERS_OFFSET = 0x0500;
constexpr uint16_t WORKING_MEMORY_SEGMENT_VALUE = 0x6000;
constexpr uint16_t SCREEN_BUFFERS_SEGMENT = 0x9000;  // 4000-byte buffers, FAh paragraphs apart
constexpr uint16_t SCREEN_BUFFER_PARAGRAPHS = 0xFA;
constexpr int OWN_MEMORY_SCREENS_ON_COLOUR = 3;
constexpr uint16_t VIDEO_PAGE_PARAGRAPHS = 0x100;  // 4 KiB

bool check_range(const char* what, int value, int low, int high) {
    if (value >= low && value <= high) return true;
    std::cerr << "vx install: " << what << " must lie between " << low << " and " << high << ", not " << value
              << '\n';
    return false;
}

bool options_valid(const ServiceImageOptions& o) {
    // The working memory's size in bytes is a 16-bit product of the paragraphs
    // (the service's figure; the matrix store keeps its own memory).
    return check_range("the screen count", o.screen_count, 1, MAX_SCREENS) &&
           check_range("the capacity", o.capacity, 1, 32767) &&
           check_range("the coprocessor flag", o.coprocessor, 0, 1) &&
           check_range("the working memory (paragraphs)", o.working_memory, 2, 4095) &&
           check_range("figure 5", o.figure_5, -32768, 32767) && check_range("figure 6", o.figure_6, -32768, 32767);
}

ServiceImage build_image(const ServiceImageOptions& o) {
    ServiceImage image{};
    uint8_t* p = image.data();
    p[rb::JUMP] = 0xEB;
    p[rb::JUMP + 1] = 0x3C;
    p[rb::JUMP + 2] = 0x90;
    std::memcpy(p + rb::IDENTIFICATION, SERVICE_IDENTIFICATION, SERVICE_IDENTIFICATION_LENGTH);
    put_word(p, rb::BYTES_PER_SECTOR, SECTOR_SIZE);
    p[rb::SECTORS_PER_CLUSTER] = 1;
    put_word(p, rb::RESERVED_SECTORS, 1);
    p[rb::TABLE_COUNT] = 1;
    put_word(p, rb::ROOT_ENTRIES, 16);
    put_word(p, rb::TOTAL_SECTORS, 2);
    p[rb::MEDIA_DESCRIPTOR] = SERVICE_CHECK_BYTE;
    put_word(p, rb::SECTORS_PER_TABLE, 1);

    p[rb::COPROCESSOR] = static_cast<uint8_t>(o.coprocessor);
    put_word(p, rb::BLOCK_OFFSET, BLOCK_OFFSET_VALUE);
    put_word(p, rb::SERVICE_SEGMENT, SERVICE_SEGMENT_VALUE);
    put_word(p, rb::HANDLER_OFFSET, HANDLER_OFFSET_VALUE);
    put_word(p, rb::WORKING_MEMORY_SIZE, static_cast<uint16_t>(o.working_memory));
    put_word(p, rb::WORKING_MEMORY_SEGMENT, WORKING_MEMORY_SEGMENT_VALUE);

    const uint16_t base = o.monochrome ? MONO_VIDEO_SEGMENT : COLOUR_VIDEO_SEGMENT;
    put_word(p, rb::CONTROLLER_PORT, o.monochrome ? MONO_CONTROLLER_PORT : COLOUR_CONTROLLER_PORT);
    put_word(p, rb::BASE_VIDEO_SEGMENT, base);
    const int own_screens = o.monochrome ? 0 : OWN_MEMORY_SCREENS_ON_COLOUR;
    for (int s = 1; s <= o.screen_count; ++s) {
        const bool own = s <= own_screens;
        const uint16_t segment = own ? static_cast<uint16_t>(base + VIDEO_PAGE_PARAGRAPHS * s)
                                     : static_cast<uint16_t>(SCREEN_BUFFERS_SEGMENT + SCREEN_BUFFER_PARAGRAPHS * (s - 1));
        put_word(p, rb::video_segment(s), segment);
        put_word(p, rb::buffered_flag(s), own ? 0 : 1);
        put_word(p, rb::attribute_pair(s), DEFAULT_ATTRIBUTE_PAIR);
        put_word(p, rb::name_buffer(s), static_cast<uint16_t>(NAME_BUFFERS_OFFSET + FILE_NAME_BUFFER_SIZE * (s - 1)));
    }
    put_word(p, rb::SCREEN_COUNT, static_cast<uint16_t>(o.screen_count));
    put_word(p, rb::CAPACITY, static_cast<uint16_t>(o.capacity));
    put_word(p, rb::FIGURE_5, static_cast<uint16_t>(o.figure_5));
    put_word(p, rb::FIGURE_6, static_cast<uint16_t>(o.figure_6));

    // The allocation table: media byte FDh (the check byte), then FFh FFh.
    p[rb::CHECK_BYTE] = SERVICE_CHECK_BYTE;
    p[rb::CHECK_BYTE + 1] = 0xFF;
    p[rb::CHECK_BYTE + 2] = 0xFF;
    return image;
}

// Fresh screens that agree with the image: its attribute pairs and buffered
// flags, and its live request fields (all zero).
ServiceState fresh_state_for(const ServiceImage& image) {
    ServiceState state = fresh_service_state();
    for (int s = 1; s <= MAX_SCREENS; ++s) {
        state.pages[static_cast<size_t>(s)].attribute_pair = get_word(image.data(), rb::attribute_pair(s));
        state.pages[static_cast<size_t>(s)].buffered = get_word(image.data(), rb::buffered_flag(s));
    }
    std::copy_n(image.begin() + LIVE_FIELDS_FIRST, LIVE_FIELDS_SIZE, state.live_fields.begin());
    return state;
}

// A file of the drive: never written through a link in its place, and
// replaced whole or not at all (platform/beneath.h).
bool write_file(const std::filesystem::path& drive_dir, const char* name, const uint8_t* bytes, size_t size) {
    std::string error;
    if (!write_beneath(drive_dir, name, std::string_view(reinterpret_cast<const char*>(bytes), size), 0644, error)) {
        std::cerr << "vx install: " << error << '\n';
        return false;
    }
    return true;
}

}  // namespace

bool install_service_drive(const std::filesystem::path& drive_dir, const ServiceImageOptions& options) {
    if (!options_valid(options)) return false;
    std::error_code ec;
    std::filesystem::create_directories(drive_dir, ec);
    if (ec) {
        std::cerr << "vx install: cannot create " << drive_dir.string() << ": " << ec.message() << '\n';
        return false;
    }
    const ServiceImage image = build_image(options);
    if (!write_file(drive_dir, SERVICE_IMAGE_NAME, image.data(), image.size())) return false;
    const std::vector<uint8_t> state = encode_service_state(fresh_state_for(image));
    return write_file(drive_dir, SCREEN_STATE_FILE_NAME, state.data(), state.size());
}

bool service_drive_files(const ServiceImageOptions& options, std::string& image, std::string& screens) {
    if (!options_valid(options)) return false;
    const ServiceImage built = build_image(options);
    image.assign(built.begin(), built.end());
    const std::vector<uint8_t> state = encode_service_state(fresh_state_for(built));
    screens.assign(state.begin(), state.end());
    return true;
}

}  // namespace vx

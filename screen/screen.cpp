// The screen library: fills the service's request block and calls its request
// handler. Field offsets are in request_block.h.
//
// Binding (kept in the program's own memory, unbound at program start):
//   service entry   far address of the request handler (segment : handler offset)
//   request block   far address (segment + block offset / 16) : 0
//   check address   the request block's paragraph : 200h
//   sector buffer   512 bytes; also the scratch area of file_has_data
#include "screen/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/sector.h"
#include "screen/binding.h"
#include "screen/request_block.h"
#include "screen/service.h"

namespace vx {

namespace {

// The host's operating system counts as version 5: the command-tail rule of
// service_probe applies (it needs version 2 or later).
constexpr int OPERATING_SYSTEM_MAJOR_VERSION = 5;
constexpr int FIRST_PROBED_DRIVE = 2;  // C:
constexpr int LAST_PROBED_DRIVE = 4;   // E:
constexpr int LAST_TEXT_COLUMN = 81;   // a text may start at most here
constexpr size_t MAX_SENT_LENGTH = 255;  // the length travels as a byte
constexpr int STATUS_ROW = 25;

enum Function : int {
    SHOW_FILE = 1,
    COPY_BUFFERED = 2,
    WRITE_TEXT = 3,
    SECOND_PAGE_OF_SCREEN_1 = 4,
    WRITE_TITLE = 5,
    WRITE_DISPLAYED = 6,
};

struct FarAddress {
    uint16_t offset = 0;
    uint16_t segment = 0;
};

struct Binding {
    bool bound = false;
    FarAddress entry;
    FarAddress request_block;
    FarAddress check;
    size_t block_position = 0;  // bytes from the start of the service segment to the block
    std::array<uint8_t, SECTOR_SIZE> sector{};
};

Binding g_binding;

uint8_t* block() { return service_segment() + g_binding.block_position; }
uint16_t word(size_t at) { return get_word(block(), at); }
void set_word(size_t at, int value) { put_word(block(), at, static_cast<uint16_t>(value)); }
void set_byte(size_t at, int value) { block()[at] = static_cast<uint8_t>(value); }

uint16_t call_service(int function) { return service_request(function); }

// The screen routines act only when bound and with a screen the block's
// tables have room for.
bool usable(int s) { return g_binding.bound && s >= 1 && s <= MAX_SCREENS; }

uint16_t attribute_pair(int highlight, int normal) {
    return static_cast<uint16_t>(((highlight & 0xFF) << 8) | (normal & 0xFF));
}

// Binds entry, request block and check addresses from the sector.
void bind_addresses(const std::array<uint8_t, SECTOR_SIZE>& sector) {
    g_binding.sector = sector;
    const uint16_t segment = get_word(sector.data(), rb::SERVICE_SEGMENT);
    const uint16_t block_offset = get_word(sector.data(), rb::BLOCK_OFFSET);
    g_binding.entry = FarAddress{get_word(sector.data(), rb::HANDLER_OFFSET), segment};
    g_binding.request_block = FarAddress{0, static_cast<uint16_t>(segment + block_offset / 16)};
    g_binding.check = FarAddress{static_cast<uint16_t>(rb::CHECK_BYTE), g_binding.request_block.segment};
    // The block's paragraph lies (block paragraph - segment) x 16 bytes into
    // the service segment.
    g_binding.block_position = static_cast<size_t>(static_cast<uint16_t>(g_binding.request_block.segment - segment)) * 16;
}

// Brings the service on `drive` to life behind the bound addresses and looks
// at the check byte. True when the service counts as present.
bool attach_service(int drive) {
    g_binding.bound = false;
    if (!service_load(drive)) return false;
    if (block()[g_binding.check.offset] != SERVICE_CHECK_BYTE) return false;
    service_start();
    g_binding.bound = true;
    return true;
}

void copy_file_name(int s, std::string_view name) {
    uint8_t* buffer = service_segment() + word(rb::name_buffer(s));
    const size_t n = std::min(name.size(), FILE_NAME_BUFFER_SIZE - 1);
    std::memcpy(buffer, name.data(), n);
    buffer[n] = 0;
}

// Column handling of the text writes, then the request. `reduce` cuts the
// text at the end of the row (all but screen_write_marked).
void send_text(int function, int16_t column, std::string_view text, bool reduce) {
    if (column > LAST_TEXT_COLUMN) return;
    if (text.empty()) return;
    size_t length = text.size();
    if (reduce && length > static_cast<size_t>(LAST_TEXT_COLUMN - column))
        length = static_cast<size_t>(LAST_TEXT_COLUMN - column);
    length = std::min(length, MAX_SENT_LENGTH);
    set_word(rb::COLUMN_X2, column * 2);
    set_word(rb::TEXT_LENGTH, static_cast<int>(length));
    service_pass_text(text.data());
    call_service(function);
    service_pass_text(nullptr);  // the caller's text is its own again
}

// Points the display at `address` (a word offset in video memory).
void set_start_address(uint16_t address) {
    const uint16_t port = word(rb::CONTROLLER_PORT);
    if (port == COLOUR_CONTROLLER_PORT) {
        const uint8_t normal = static_cast<uint8_t>(word(rb::CURRENT_PAIR) & 0xFF);
        adapter_out(COLOUR_MODE_PORT, MODE_TEXT80_NO_BLINK, 8);
        adapter_out(COLOUR_SELECT_PORT, static_cast<uint16_t>(normal >> 4), 8);
    }
    adapter_out(port, static_cast<uint16_t>(12 | (address & 0xFF00)), 16);
    adapter_out(port, static_cast<uint16_t>(13 | ((address & 0x00FF) << 8)), 16);
}

bool command_tail_asks_utility_mode() {
    const std::string& tail = command_tail();
    for (size_t i = 0; i + 1 < tail.size(); ++i)
        if (tail[i] == '/' && tail[i + 1] == '0') return true;
    return false;
}

}  // namespace

bool service_bound() { return g_binding.bound; }

void service_unbind() { g_binding = Binding{}; }

void screen_define(int16_t screen, int16_t display_kind, int16_t style_byte, int16_t frame_attr,
                   int16_t highlight_attr, int16_t normal_attr, std::string_view file_name, int16_t& result) {
    const int s = std::max<int>(screen, 1);
    if (!usable(s)) {
        result = 1;
        return;
    }
    set_word(rb::SCREEN, s);
    if (display_kind != 0) set_byte(rb::DISPLAY_KIND, display_kind);
    if (style_byte != 0) set_byte(rb::STYLE_BYTE, style_byte);
    if (frame_attr != 0) set_word(rb::FRAME_ATTR, frame_attr);
    const uint16_t pair = attribute_pair(highlight_attr, normal_attr);
    set_word(rb::attribute_pair(s), pair);
    set_word(rb::CURRENT_PAIR, pair);
    copy_file_name(s, file_name);
    set_byte(rb::RELOAD_FLAG, 1);
    set_word(rb::ROW, 1);
    result = static_cast<int16_t>(call_service(SHOW_FILE));
}

void screen_goto_line(int16_t screen, int16_t first_line, int16_t& result) {
    // Unbound or out of range: result 0, so that a caller that starts again
    // from line 1 while the line lies beyond the end cannot go round forever.
    result = 0;
    if (screen < 1 || !usable(screen)) return;
    set_word(rb::SCREEN, screen);
    set_word(rb::ROW, first_line);
    set_byte(rb::RELOAD_FLAG, 0);
    result = static_cast<int16_t>(call_service(SHOW_FILE));
}

void screen_show(int16_t screen) {
    const int s = std::max<int>(screen, 1);
    if (!g_binding.bound || word(rb::SCREEN_COUNT) == 0 || !usable(s)) return;
    set_word(rb::SCREEN, s);
    set_word(rb::CURRENT_PAIR, word(rb::attribute_pair(s)));
    if (word(rb::buffered_flag(s)) == 0) {
        if (word(rb::DISPLAYED_SCREEN) == s) return;
        set_word(rb::DISPLAYED_SCREEN, s);
        const auto address =
            static_cast<uint16_t>((word(rb::video_segment(s)) - word(rb::BASE_VIDEO_SEGMENT)) * 8);
        set_start_address(address);
    } else {
        set_word(rb::DISPLAYED_SCREEN, s);
        call_service(COPY_BUFFERED);
        set_start_address(0);
    }
}

void screen_write(int16_t screen, int16_t row, int16_t column, int16_t attr, std::string_view text) {
    const int s = std::max<int>(screen, 1);
    if (!usable(s)) return;
    set_word(rb::SCREEN, s);
    set_word(rb::ROW, row);
    set_byte(rb::TEXT_ATTR, attr);
    send_text(WRITE_TEXT, column, text, true);
}

void screen_write_marked(int16_t screen, int16_t row, int16_t column, int16_t highlight_attr, int16_t attr,
                         std::string_view text) {
    const int s = std::max<int>(screen, 1);
    if (!usable(s)) return;
    set_word(rb::SCREEN, s);
    set_word(rb::ROW, row);
    set_byte(rb::TEXT_ATTR, attr);
    set_byte(rb::HIGHLIGHT_ATTR, highlight_attr);
    send_text(WRITE_TEXT, column, text, false);
}

void screen_second_page() {
    if (!g_binding.bound) return;
    call_service(SECOND_PAGE_OF_SCREEN_1);
}

void screen_write_status(int16_t screen, int16_t column, std::string_view text) {
    const int s = std::max<int>(screen, 1);
    if (!usable(s)) return;
    set_word(rb::SCREEN, s);
    set_word(rb::ROW, STATUS_ROW);
    set_byte(rb::TEXT_ATTR, word(rb::FRAME_ATTR) & 0xFF);
    send_text(WRITE_TEXT, column, text, true);
}

void screen_write_title(int16_t screen, int16_t column, std::string_view text) {
    const int s = std::max<int>(screen, 1);
    if (!usable(s)) return;
    set_word(rb::SCREEN, s);
    set_word(rb::ROW, STATUS_ROW);
    set_byte(rb::TEXT_ATTR, word(rb::FRAME_ATTR) & 0xFF);
    send_text(WRITE_TITLE, column, text, true);
}

void screen_write_displayed(int16_t row, int16_t column, int16_t attr, std::string_view text) {
    if (!g_binding.bound) return;
    set_word(rb::ROW, row);
    set_byte(rb::TEXT_ATTR, attr);
    send_text(WRITE_DISPLAYED, column, text, true);
}

void screen_load_file(int16_t screen, std::string_view file_name) {
    if (screen < 1 || !usable(screen)) return;
    set_word(rb::SCREEN, screen);
    set_word(rb::CURRENT_PAIR, word(rb::attribute_pair(screen)));
    copy_file_name(screen, file_name);
    set_byte(rb::RELOAD_FLAG, 1);
    set_word(rb::ROW, 1);
    call_service(SHOW_FILE);
}

void screen_set_colours(int16_t screen, int16_t frame_attr, int16_t highlight_attr, int16_t normal_attr) {
    if (screen < 1 || !usable(screen)) return;
    set_word(rb::SCREEN, screen);
    set_word(rb::FRAME_ATTR, frame_attr);
    const uint16_t pair = attribute_pair(highlight_attr, normal_attr);
    set_word(rb::attribute_pair(screen), pair);
    set_word(rb::CURRENT_PAIR, pair);
    set_word(rb::ROW, 1);
    set_byte(rb::RELOAD_FLAG, 1);
    call_service(SHOW_FILE);
}

void service_probe(int16_t& display_kind, int16_t& drive, int16_t& screen_count, int16_t& capacity,
                   int16_t& coprocessor, int16_t& figure_5, int16_t& figure_6, int16_t& result) {
    result = 0;
    int found = 0;
    std::optional<std::array<uint8_t, SECTOR_SIZE>> sector;
    for (int d = FIRST_PROBED_DRIVE; d <= LAST_PROBED_DRIVE && found == 0; ++d) {
        sector = read_sector0(d);
        if (!sector) continue;
        if (std::memcmp(sector->data() + rb::IDENTIFICATION, SERVICE_IDENTIFICATION,
                        SERVICE_IDENTIFICATION_LENGTH) != 0)
            continue;
        found = d;
    }
    if (found == 0) return;
    bind_addresses(*sector);
    if (!attach_service(found)) return;
    display_kind = word(rb::BASE_VIDEO_SEGMENT) == MONO_VIDEO_SEGMENT ? 1 : 2;
    drive = static_cast<int16_t>(found);
    screen_count = static_cast<int16_t>(word(rb::SCREEN_COUNT));
    capacity = static_cast<int16_t>(word(rb::CAPACITY));
    coprocessor = static_cast<int16_t>(word(rb::COPROCESSOR));
    figure_5 = static_cast<int16_t>(word(rb::FIGURE_5));
    figure_6 = static_cast<int16_t>(word(rb::FIGURE_6));
    if (OPERATING_SYSTEM_MAJOR_VERSION < 2) return;
    result = command_tail_asks_utility_mode() ? 2 : 1;
}

void file_has_data(std::string_view file_name, int16_t& result) {
    // The name goes into the scratch area with a terminating zero byte; what
    // does not fit is not part of any DOS name.
    // The name ends at its first zero byte, as the operating system reads it.
    const size_t n = std::min({file_name.size(), file_name.find('\0'), SECTOR_SIZE - 1});
    std::memcpy(g_binding.sector.data(), file_name.data(), n);
    g_binding.sector[n] = 0;
    const std::string_view name(reinterpret_cast<const char*>(g_binding.sector.data()), n);
    uint64_t size = 0;
    if (!file_size_of(name, size)) {
        result = 1;
        return;
    }
    result = size > 0 ? 0 : 1;
}

void service_bind(int16_t drive, int16_t& result) {
    const auto sector = read_sector0(drive);
    if (!sector) {
        result = 1;
        return;
    }
    bind_addresses(*sector);
    result = attach_service(drive) ? 0 : 1;
}

}  // namespace vx

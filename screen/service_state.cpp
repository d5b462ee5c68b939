#include "screen/service_state.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "screen/request_block.h"

namespace vx {

namespace {

uint32_t byte_sum(std::span<const uint8_t> bytes) {
    // Eight bytes at a time: each pair of neighbouring bytes summed into one
    // of the four 16-bit lanes of a word, emptied before a lane could
    // overflow (128 sums of at most 2 x 255 each).
    constexpr uint64_t LOW_BYTES = 0x00FF00FF00FF00FFull;
    uint32_t sum = 0;
    const uint8_t* p = bytes.data();
    size_t words = bytes.size() / 8;
    while (words > 0) {
        const size_t n = std::min<size_t>(words, 128);
        uint64_t lanes = 0;
        for (size_t k = 0; k < n; ++k, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            lanes += (w & LOW_BYTES) + ((w >> 8) & LOW_BYTES);
        }
        words -= n;
        for (int lane = 0; lane < 4; ++lane) sum += static_cast<uint32_t>((lanes >> (16 * lane)) & 0xFFFF);
    }
    for (size_t i = bytes.size() / 8 * 8; i < bytes.size(); ++i) sum += bytes[i];
    return sum;
}

uint32_t get_dword(const uint8_t* p, size_t at) {
    return static_cast<uint32_t>(get_word(p, at)) | (static_cast<uint32_t>(get_word(p, at + 2)) << 16);
}

// 0 passes because it stands for no page; the upper bound keeps an accepted number a valid index
// into the pages array.
bool page_number_ok(int n) { return n >= 0 && n <= PAGE_COUNT; }

// A page's cells are held as the file holds them, row by row, character then
// attribute: they cross in one copy.
constexpr size_t CELL_BYTES = 4000;
// The whole-grid memcpy in both directions relies on this: padding or swapped members in Cell
// would change the file format.
static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);
static_assert(sizeof(CellGrid) == CELL_BYTES);

// A page as the service starts it: blanks in the blank attribute. Made once
// and copied whole (a program makes its sixteen pages fresh at its start and
// end; a fill cell by cell costs some 2000 cells a page each time).
const CellGrid& blank_cells() {
    static const CellGrid blank = [] {
        CellGrid g;
        for (auto& row : g) row.fill(Cell{' ', BLANK_ATTRIBUTE});
        return g;
    }();
    return blank;
}

void make_fresh_page(ScreenPage& page) {
    page.cells = blank_cells();
    page.file_name.clear();
    page.first_line = 0;
    page.attribute_pair = DEFAULT_ATTRIBUTE_PAIR;
    page.buffered = 0;
}

}  // namespace

void make_fresh(ServiceState& state) {
    for (ScreenPage& page : state.pages) make_fresh_page(page);
    state.visible_page = 0;
    state.start_address = 0;
    state.mode_control = 0;
    state.colour_select = 0;
    state.display_page_source = 0;
    state.live_fields.fill(0);
    state.display_kind = 0;
    state.reload_flag = 0;
}

ServiceState fresh_service_state() {
    ServiceState state;
    make_fresh(state);
    return state;
}

std::vector<uint8_t> encode_service_state(const ServiceState& state) {
    // The zero fill supplies the reserved words and the padding behind each file name, which are
    // not written below.
    std::vector<uint8_t> out(STATE_FILE_SIZE, 0);
    uint8_t* p = out.data();
    std::memcpy(p, SCREEN_STATE_MAGIC, 8);
    put_word(p, 8, SCREEN_STATE_VERSION);
    put_word(p, 10, static_cast<uint16_t>(state.visible_page));
    put_word(p, 12, state.start_address);
    p[14] = state.mode_control;
    p[15] = state.colour_select;
    put_word(p, 16, static_cast<uint16_t>(state.display_page_source));
    std::copy(state.live_fields.begin(), state.live_fields.end(), p + 18);
    // This must follow the copy above, which brings in the live text address; a decoded state
    // therefore holds zeros there.
    std::fill_n(p + 18 + (rb::TEXT_ADDRESS - LIVE_FIELDS_FIRST), 4, uint8_t{0});
    p[40] = state.display_kind;
    p[41] = state.reload_flag;
    for (int n = 1; n <= PAGE_COUNT; ++n) {
        const ScreenPage& page = state.pages[static_cast<size_t>(n)];
        // Page 0 is not stored, hence n - 1: page 1 starts at 44, page 2 at 4132, page 9 at 32748.
        uint8_t* q = p + STATE_HEADER_SIZE + static_cast<size_t>(n - 1) * STATE_PAGE_SIZE;
        std::memcpy(q, page.cells.data(), CELL_BYTES);
        // A name over 79 bytes is cut, so the last byte of its field stays zero.
        const size_t name_length = std::min(page.file_name.size(), FILE_NAME_BUFFER_SIZE - 1);
        std::memcpy(q + 4000, page.file_name.data(), name_length);
        put_word(q, 4080, static_cast<uint16_t>(page.first_line));
        put_word(q, 4082, page.attribute_pair);
        put_word(q, 4084, page.buffered);
    }
    // The sum covers the 36836 bytes before it, so it is taken only after everything else is in
    // place.
    const size_t sum_at = STATE_FILE_SIZE - 4;
    const uint32_t sum = byte_sum(std::span<const uint8_t>(out.data(), sum_at));
    put_word(p, sum_at, static_cast<uint16_t>(sum & 0xFFFF));
    put_word(p, sum_at + 2, static_cast<uint16_t>(sum >> 16));
    return out;
}

bool decode_service_state(std::span<const uint8_t> bytes, ServiceState& state) {
    // The length comes first: the reads at fixed offsets below are in bounds only for a full-sized
    // image.
    if (bytes.size() != STATE_FILE_SIZE) return false;
    const uint8_t* p = bytes.data();
    if (std::memcmp(p, SCREEN_STATE_MAGIC, 8) != 0) return false;
    if (get_word(p, 8) != SCREEN_STATE_VERSION) return false;
    const size_t sum_at = STATE_FILE_SIZE - 4;
    if (get_dword(p, sum_at) != byte_sum(bytes.first(sum_at))) return false;
    const int visible = get_word(p, 10);
    const int source = get_word(p, 16);
    // A matching sum says nothing about ranges, so both page numbers are checked separately.
    if (!page_number_ok(visible) || !page_number_ok(source)) return false;

    // Every check is behind: the state is taken over field by field, in place
    // (a second state of this size would cost its memory once more).
    ServiceState& s = state;
    // The image has no page 0, so it is reset here rather than keeping its former contents.
    make_fresh_page(s.pages[0]);
    s.visible_page = visible;
    s.start_address = get_word(p, 12);
    s.mode_control = p[14];
    s.colour_select = p[15];
    s.display_page_source = source;
    std::copy_n(p + 18, LIVE_FIELDS_SIZE, s.live_fields.begin());
    s.display_kind = p[40];
    s.reload_flag = p[41];
    for (int n = 1; n <= PAGE_COUNT; ++n) {
        ScreenPage& page = s.pages[static_cast<size_t>(n)];
        const uint8_t* q = p + STATE_HEADER_SIZE + static_cast<size_t>(n - 1) * STATE_PAGE_SIZE;
        std::memcpy(page.cells.data(), q, CELL_BYTES);
        const uint8_t* name = q + 4000;
        // With no zero byte among the 80, find returns the end and length is 80; the min below
        // then cuts it to 79, the limit used in encoding.
        const size_t length = static_cast<size_t>(
            std::find(name, name + FILE_NAME_BUFFER_SIZE, uint8_t{0}) - name);
        page.file_name.assign(reinterpret_cast<const char*>(name), std::min(length, FILE_NAME_BUFFER_SIZE - 1));
        // The cast restores the sign: -1 is stored as FFFFh and comes back as -1.
        page.first_line = static_cast<int16_t>(get_word(q, 4080));
        page.attribute_pair = get_word(q, 4082);
        page.buffered = get_word(q, 4084);
    }
    return true;
}

// Rows count from 1, and a row outside the screen gives an empty text, as a wholly blank one does.
// Only trailing spaces are dropped; leading and inner ones keep the columns in place.
std::string page_row_text(const ScreenPage& page, int row) {
    std::string text;
    if (row < 1 || row > CONSOLE_ROWS) return text;
    for (const Cell& c : page.cells[static_cast<size_t>(row - 1)]) text += static_cast<char>(c.ch);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace vx

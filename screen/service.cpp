#include "screen/service.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sector.h"
#include "screen/file_view.h"

namespace vx {

namespace {

// Controller registers of the display start address.
constexpr uint8_t START_HIGH_REGISTER = 12;
constexpr uint8_t START_LOW_REGISTER = 13;
constexpr int TITLE_ROW = 1;
constexpr int FIRST_TEXT_ROW = 2;
constexpr int TEXT_ROWS = 22;
constexpr int FRAME_ROW = 25;
// The logs of port writes and requests keep the most recent entries only, so
// that a long run does not grow them without end.
constexpr size_t LOG_LIMIT = 4096;

template <class T>
void append_to_log(std::vector<T>& log, T entry) {
    if (log.size() >= LOG_LIMIT) log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(LOG_LIMIT / 2));
    log.push_back(std::move(entry));
}

struct Service {
    bool loaded = false;
    bool started = false;
    bool hook_registered = false;
    int drive = 0;
    // The service's segment, zero bytes from the start; calloc leaves the
    // pages of a fresh heap untouched, so that a program pays only for the
    // parts of the segment it uses. `memory_clean`: it holds only zeros.
    std::unique_ptr<uint8_t, decltype(&std::free)> memory{
        static_cast<uint8_t*>(std::calloc(SERVICE_SEGMENT_BYTES, 1)), &std::free};
    bool memory_clean = true;
    size_t block_at = 0;
    ServiceState state;
    const char* text = nullptr;
    uint8_t controller_index = 0;
    std::vector<PortWrite> ports;
    std::vector<ServiceCall> calls;
};

Service& svc() {
    static Service s;
    static const bool made = [] {
        if (!s.memory) throw std::bad_alloc();
        make_fresh(s.state);
        return true;
    }();
    (void)made;
    return s;
}

// The segment, for reading or writing: from here on it may hold more than zeros.
uint8_t* segment() {
    Service& s = svc();
    s.memory_clean = false;
    return s.memory.get();
}

// The segment holding zeros only.
void clear_memory(Service& s) {
    if (!s.memory_clean) std::memset(s.memory.get(), 0, SERVICE_SEGMENT_BYTES);
    s.memory_clean = true;
}

uint8_t* block() { return segment() + svc().block_at; }
uint16_t word_at(size_t at) { return get_word(block(), at); }
uint8_t byte_at(size_t at) { return block()[at]; }

int screen_count() { return std::min<int>(word_at(rb::SCREEN_COUNT), MAX_SCREENS); }
bool screen_ok(int s) { return s >= 1 && s <= screen_count(); }
bool colour_adapter() { return word_at(rb::CONTROLLER_PORT) == COLOUR_CONTROLLER_PORT; }

std::string drive_file(const char* name) {
    return std::string(1, static_cast<char>('A' + svc().drive)) + ":\\" + name;
}

// The zero-terminated name in the file-name buffer of screen s.
std::string buffer_name(int s) {
    const uint8_t* p = segment() + word_at(rb::name_buffer(s));
    const uint8_t* end = std::find(p, p + FILE_NAME_BUFFER_SIZE - 1, uint8_t{0});
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
}

void put_buffer_name(int s, const std::string& name) {
    uint8_t* p = segment() + word_at(rb::name_buffer(s));
    const size_t n = std::min(name.size(), FILE_NAME_BUFFER_SIZE - 1);
    std::memcpy(p, name.data(), n);
    p[n] = 0;
}

// The live fields of the block into the state, and back.
void capture_live_fields() {
    ServiceState& st = svc().state;
    std::copy_n(block() + LIVE_FIELDS_FIRST, LIVE_FIELDS_SIZE, st.live_fields.begin());
    std::fill_n(st.live_fields.begin() + (rb::TEXT_ADDRESS - LIVE_FIELDS_FIRST), 4, uint8_t{0});
    st.display_kind = byte_at(rb::DISPLAY_KIND);
    st.reload_flag = byte_at(rb::RELOAD_FLAG);
    for (int s = 1; s <= MAX_SCREENS; ++s) {
        st.pages[static_cast<size_t>(s)].attribute_pair = word_at(rb::attribute_pair(s));
        st.pages[static_cast<size_t>(s)].buffered = word_at(rb::buffered_flag(s));
    }
}

void restore_live_fields() {
    const ServiceState& st = svc().state;
    std::copy(st.live_fields.begin(), st.live_fields.end(), block() + LIVE_FIELDS_FIRST);
    block()[rb::DISPLAY_KIND] = st.display_kind;
    block()[rb::RELOAD_FLAG] = st.reload_flag;
    for (int s = 1; s <= MAX_SCREENS; ++s) {
        put_word(block(), rb::attribute_pair(s), st.pages[static_cast<size_t>(s)].attribute_pair);
        put_buffer_name(s, st.pages[static_cast<size_t>(s)].file_name);
    }
}

// The console shows the page on the display.
void paint_console() {
    const ServiceState& st = svc().state;
    if (st.visible_page < 1) return;
    console_start();
    console_cells() = st.pages[static_cast<size_t>(st.visible_page)].cells;
    console_set_border(colour_adapter() ? static_cast<uint8_t>(st.colour_select & 0x0F) : 0);
    console_refresh();
}

// The page that the start address selects: page 0 of video memory holds the
// last page copied there; otherwise the screen whose own video memory starts
// at that address.
void update_visible_page() {
    ServiceState& st = svc().state;
    int page = 0;
    if (st.start_address == 0 && st.display_page_source != 0) {
        page = st.display_page_source;
    } else {
        const uint16_t base = word_at(rb::BASE_VIDEO_SEGMENT);
        for (int s = 1; s <= screen_count(); ++s) {
            if (word_at(rb::buffered_flag(s)) != 0) continue;
            const auto address = static_cast<uint16_t>((word_at(rb::video_segment(s)) - base) * 8);
            if (address == st.start_address) {
                page = s;
                break;
            }
        }
    }
    if (page != st.visible_page) {
        st.visible_page = page;
        paint_console();
    }
}

// The page that text writes (function 3) addressed to screen s land on: the
// second page while it is displayed takes screen 1's (the boxes drawn on it).
int write_page(int s) {
    return (s == 1 && svc().state.visible_page == SECOND_PAGE) ? SECOND_PAGE : s;
}

void write_text(int page, int row, int column, uint8_t attr, uint8_t highlight, const char* text, int length) {
    if (page < 1 || page > PAGE_COUNT || row < 1 || row > CONSOLE_ROWS || text == nullptr) return;
    CellRow& cells = svc().state.pages[static_cast<size_t>(page)].cells[static_cast<size_t>(row - 1)];
    bool highlighted = false;
    int col = column;
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<uint8_t>(text[i]);
        if (b == HIGHLIGHT_TOGGLE) {
            highlighted = !highlighted;
            continue;
        }
        if (col >= 1 && col <= CONSOLE_COLUMNS)
            cells[static_cast<size_t>(col - 1)] = Cell{b, highlighted ? highlight : attr};
        ++col;
    }
    if (page == svc().state.visible_page) paint_console();
}

// The text of the current request as a host string (for the call log).
std::string request_text() {
    const int length = word_at(rb::TEXT_LENGTH);
    if (svc().text == nullptr || length <= 0) return {};
    return std::string(svc().text, static_cast<size_t>(length));
}

std::string read_shown_file(const std::string& name) {
    // A name of blanks (or NULs) names no file: it shows as an empty one
    // without the failed lookup (a screen defined with no file is the usual
    // case, and raising the error costs far more than the check).
    if (name.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos) return {};
    try {
        return read_whole_file(name);
    } catch (const RuntimeError&) {
        return {};  // a missing or unreadable file shows as an empty one
    }
}

uint16_t show_file() {
    const int s = word_at(rb::SCREEN);
    if (!screen_ok(s)) return 1;
    ScreenPage& page = svc().state.pages[static_cast<size_t>(s)];
    const bool reload = byte_at(rb::RELOAD_FLAG) != 0;
    if (reload) page.file_name = buffer_name(s);
    int first = static_cast<int16_t>(word_at(rb::ROW));
    if (first < 1) first = 1;
    const uint16_t pair = word_at(rb::attribute_pair(s));
    const auto normal = static_cast<uint8_t>(pair & 0xFF);
    const auto highlight = static_cast<uint8_t>(pair >> 8);
    const FileView view = layout_text_file(read_shown_file(page.file_name), normal, highlight,
                                           static_cast<size_t>(first - 1), TEXT_ROWS);
    if (first > 1 && static_cast<size_t>(first) > view.line_count) return 1;

    CellRow blank;
    blank.fill(Cell{' ', normal});
    for (int r = 0; r < TEXT_ROWS; ++r) {
        const auto line = static_cast<size_t>(r);
        page.cells[static_cast<size_t>(FIRST_TEXT_ROW - 1 + r)] = line < view.rows.size() ? view.rows[line] : blank;
    }
    const auto frame = static_cast<uint8_t>(word_at(rb::FRAME_ATTR) & 0xFF);
    if (reload && frame != 0) {
        for (const int row : {TITLE_ROW, FRAME_ROW})
            for (Cell& c : page.cells[static_cast<size_t>(row - 1)]) c.attr = frame;
    }
    page.first_line = static_cast<int16_t>(first);
    if (svc().state.visible_page == s) paint_console();
    return 0;
}

uint16_t copy_to_display() {
    const int s = word_at(rb::SCREEN);
    if (!screen_ok(s) || word_at(rb::buffered_flag(s)) == 0) return 1;
    const bool shown_already = svc().state.visible_page == s;
    svc().state.display_page_source = s;
    update_visible_page();
    if (shown_already) paint_console();  // copied again
    return 0;
}

// The service programs the adapter itself for the second page: page 0 of
// video memory, start address 0.
void show_second_page() {
    svc().state.display_page_source = SECOND_PAGE;
    put_word(block(), rb::DISPLAYED_SCREEN, 0);
    const uint16_t port = word_at(rb::CONTROLLER_PORT);
    adapter_out(port, START_HIGH_REGISTER, 16);
    adapter_out(port, START_LOW_REGISTER, 16);
    if (svc().state.visible_page == SECOND_PAGE) paint_console();
}

void save_hook() {
    svc().hook_registered = false;
    if (svc().started) service_save_state();
}

}  // namespace

uint8_t* service_segment() { return segment(); }

size_t service_block_position(uint16_t block_offset) { return static_cast<size_t>(block_offset / 16) * 16; }

bool service_load(int drive) {
    Service& s = svc();
    if (s.started && s.drive != drive) service_stop(true);
    const auto image = read_service_image(drive);
    if (!image) return false;
    const bool keep_live = s.started;
    if (keep_live) capture_live_fields();
    if (!keep_live) clear_memory(s);
    s.block_at = service_block_position(get_word(image->data(), rb::BLOCK_OFFSET));
    std::copy(image->begin(), image->end(), segment() + s.block_at);
    if (keep_live) restore_live_fields();
    s.loaded = true;
    s.drive = drive;
    return true;
}

void service_start() {
    Service& s = svc();
    if (!s.loaded || s.started) return;
    bool restored = false;
    try {
        const std::string bytes = read_whole_file(drive_file(SCREEN_STATE_FILE_NAME));
        // A good file sets every part of the state; a damaged one none.
        restored = decode_service_state(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), s.state);
    } catch (const RuntimeError&) {
        restored = false;  // no state file: fresh screens
    }
    // A state file that is missing or damaged: the screens start fresh.
    if (restored) {
        restore_live_fields();
    } else {
        make_fresh(s.state);
        capture_live_fields();
    }
    s.started = true;
    if (!s.hook_registered) {
        register_shutdown_hook(save_hook);
        s.hook_registered = true;
    }
    paint_console();
}

void service_stop(bool save) {
    Service& s = svc();
    if (s.started && save) {
        try {
            service_save_state();
        } catch (const RuntimeError&) {
            service_stop(false);  // absent all the same; the error is the caller's
            throw;
        }
    }
    s.loaded = false;
    s.started = false;
    s.drive = 0;
    s.text = nullptr;
    s.controller_index = 0;
    make_fresh(s.state);
    clear_memory(s);
    s.block_at = 0;
    s.ports.clear();
    s.calls.clear();
}

bool service_started() { return svc().started; }

bool service_save_state() {
    if (!svc().started) return false;
    capture_live_fields();
    const std::vector<uint8_t> bytes = encode_service_state(svc().state);
    BinaryFile file;
    file.open(drive_file(SCREEN_STATE_FILE_NAME), true);
    file.write_at(0, bytes);
    // Only a longer file than the state keeps bytes beyond it to cut.
    if (file.opened_size() > bytes.size()) file.truncate(bytes.size());
    file.close();
    return true;
}

void service_pass_text(const char* chars) { svc().text = chars; }

uint16_t service_request(int function) {
    Service& s = svc();
    if (!s.started) return 1;
    const int screen = static_cast<int16_t>(word_at(rb::SCREEN));
    const int row = static_cast<int16_t>(word_at(rb::ROW));
    const int column = static_cast<int16_t>(word_at(rb::COLUMN_X2)) / 2;
    const bool text_request = function == 3 || function == 5 || function == 6;
    const int length = text_request ? word_at(rb::TEXT_LENGTH) : 0;
    ServiceCall call{function, screen, row, column, byte_at(rb::TEXT_ATTR), byte_at(rb::HIGHLIGHT_ATTR), length,
                     text_request ? request_text() : std::string(), byte_at(rb::RELOAD_FLAG), 0};
    uint16_t result = 0;
    switch (function) {
    case 1: result = show_file(); break;
    case 2: result = copy_to_display(); break;
    case 3:
        if (screen_ok(screen))
            write_text(write_page(screen), row, column, byte_at(rb::TEXT_ATTR), byte_at(rb::HIGHLIGHT_ATTR), s.text,
                       length);
        break;
    case 4: show_second_page(); break;
    case 5:
        // A title belongs to the screen addressed, even while the second
        // page of screen 1 is up (a scroll behind the page writes its number).
        if (screen_ok(screen))
            write_text(screen, TITLE_ROW, column, byte_at(rb::TEXT_ATTR), byte_at(rb::HIGHLIGHT_ATTR),
                       s.text, length);
        break;
    case 6:
        write_text(s.state.visible_page, row, column, byte_at(rb::TEXT_ATTR), byte_at(rb::HIGHLIGHT_ATTR), s.text,
                   length);
        break;
    default: result = 1; break;
    }
    call.result = result;
    append_to_log(s.calls, std::move(call));
    return result;
}

void adapter_out(uint16_t port, uint16_t value, int width_bits) {
    Service& s = svc();
    append_to_log(s.ports, PortWrite{port, value, width_bits});
    if (!s.loaded) return;
    ServiceState& st = s.state;
    const uint16_t controller = word_at(rb::CONTROLLER_PORT);
    uint8_t reg = 0;
    uint8_t data = 0;
    bool register_written = false;
    if (port == controller && width_bits == 16) {
        reg = static_cast<uint8_t>(value & 0xFF);
        data = static_cast<uint8_t>(value >> 8);
        register_written = true;
    } else if (port == controller) {
        s.controller_index = static_cast<uint8_t>(value);
    } else if (port == controller + 1) {
        reg = s.controller_index;
        data = static_cast<uint8_t>(value);
        register_written = true;
    } else if (port == COLOUR_MODE_PORT && colour_adapter()) {
        st.mode_control = static_cast<uint8_t>(value);
    } else if (port == COLOUR_SELECT_PORT && colour_adapter()) {
        st.colour_select = static_cast<uint8_t>(value);
        if (st.visible_page >= 1) paint_console();
    }
    if (!register_written) return;
    // The new start address takes effect once its low byte (register 13,
    // written last) is in.
    if (reg == START_HIGH_REGISTER) {
        st.start_address = static_cast<uint16_t>((st.start_address & 0x00FF) | (data << 8));
    } else if (reg == START_LOW_REGISTER) {
        st.start_address = static_cast<uint16_t>((st.start_address & 0xFF00) | data);
        update_visible_page();
    }
}

const ServiceState& service_state() {
    if (svc().started) capture_live_fields();
    return svc().state;
}

std::vector<PortWrite>& service_port_log() { return svc().ports; }
std::vector<ServiceCall>& service_call_log() { return svc().calls; }

}  // namespace vx

// vx screens DIR: the saved state of every screen of the installation in DIR
// (drive C: is DIR/C) as plain text, the way a headless run left it.
//
//   display: screen 2                  the page on the display
//   screen 1 (own video memory)        then for every screen:
//   file: "C:\VX.SC1"  first line: 1  attributes: text 07H, highlight 0FH
//   title: ...                         row 1
//    2| ...                            rows 2 to 24
//   frame: ...                         row 25
// and last the second page of screen 1, rows 1 to 25. Characters are shown
// as UTF-8 (code page 437), trailing blanks cut.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/cp437.h"
#include "platform/sector.h"
#include "screen/request_block.h"
#include "screen/service_state.h"
#include "tools/commands.h"
#include "tools/dump.h"

namespace vx {

namespace {

std::string hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02XH", v & 0xFF);
    return buf;
}

std::string row_text(const ScreenPage& page, int row) { return cp437_to_utf8(page_row_text(page, row)); }

std::string with_blank(const std::string& text) { return text.empty() ? text : " " + text; }

std::string page_name(int page) {
    if (page == 0) return "nothing shown yet";
    if (page == SECOND_PAGE) return "screen 1, second page";
    return "screen " + std::to_string(page);
}

void print_rows(const ScreenPage& page, int first, int last, std::ostream& out) {
    for (int r = first; r <= last; ++r) {
        char label[8];
        std::snprintf(label, sizeof label, "%2d|", r);
        const std::string text = row_text(page, r);
        out << label << (text.empty() ? "" : " ") << text << '\n';
    }
}

// The screen count of the installation's service image; all eight when the
// image cannot be read.
int installed_screen_count(const std::filesystem::path& image_path) {
    try {
        const std::vector<uint8_t> image = read_host_file(image_path.string());
        if (image.size() != SERVICE_IMAGE_SIZE) return MAX_SCREENS;
        const int count = get_word(image.data(), rb::SCREEN_COUNT);
        return (count >= 1 && count <= MAX_SCREENS) ? count : MAX_SCREENS;
    } catch (const std::exception&) {
        return MAX_SCREENS;
    }
}

}  // namespace

int vx_screens(const Args& args) {
    if (args.size() != 1) {
        std::cerr << "usage: vx screens DIR\n";
        return 2;
    }
    const std::filesystem::path drive = std::filesystem::path(args[0]) / "C";
    const std::filesystem::path state_path = drive / SCREEN_STATE_FILE_NAME;
    std::vector<uint8_t> bytes;
    try {
        bytes = read_host_file(state_path.string());
    } catch (const std::exception& e) {
        std::cerr << "vx screens: " << e.what() << '\n';
        return 1;
    }
    ServiceState state;
    if (!decode_service_state(bytes, state)) {
        std::cerr << "vx screens: " << state_path.string()
                  << " is damaged (the next program starts with fresh screens)\n";
        return 1;
    }
    std::ostream& out = std::cout;
    out << "display: " << page_name(state.visible_page) << '\n';
    out << "border colour: " << (state.colour_select & 0x0F) << '\n';
    const int count = installed_screen_count(drive / SERVICE_IMAGE_NAME);
    for (int s = 1; s <= count; ++s) {
        const ScreenPage& page = state.pages[static_cast<size_t>(s)];
        out << '\n' << "screen " << s << (page.buffered ? " (buffered)" : " (own video memory)") << '\n';
        out << "file: \"" << cp437_to_utf8(page.file_name) << "\"  first line: " << page.first_line
            << "  attributes: text " << hex2(page.attribute_pair) << ", highlight " << hex2(page.attribute_pair >> 8)
            << '\n';
        out << "title:" << with_blank(row_text(page, 1)) << '\n';
        print_rows(page, 2, 24, out);
        out << "frame:" << with_blank(row_text(page, 25)) << '\n';
    }
    out << '\n' << "second page of screen 1" << '\n';
    print_rows(state.pages[SECOND_PAGE], 1, 25, out);
    return 0;
}

}  // namespace vx

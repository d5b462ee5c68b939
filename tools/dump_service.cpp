// vx dump VXSVC.IMG: every field of the service drive's sector 0 (offsets in
// screen/request_block.h) and the check byte.
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/sector.h"
#include "screen/request_block.h"
#include "tools/dump.h"

namespace vx {

namespace {

// `digits` is a minimum: hex(3, 2) gives 03H, and a larger value takes as many digits as it needs.
std::string hex(unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*XH", digits, value);
    return buf;
}

// Prints one field in fixed columns. The offset, such as 1FEH, is filled to six characters; a name
// is filled to 34, and the size test keeps resize from cutting a longer one.
void line(std::ostream& out, size_t offset, const std::string& name, const std::string& value) {
    std::string off = hex(static_cast<unsigned>(offset), 3);
    off.resize(6, ' ');
    std::string field = name;
    if (field.size() < 34) field.resize(34, ' ');
    out << off << field << ' ' << value << '\n';
}

}  // namespace

// The exact size is the only condition that refuses a file. A wrong identification or check byte
// is marked on its line, and the dump goes on and returns 0.
int dump_service_image(const std::vector<uint8_t>& bytes, std::ostream& out) {
    // The reads below go straight to their offsets without further tests, so they depend on the
    // image having its full size.
    if (bytes.size() != SERVICE_IMAGE_SIZE) {
        std::cerr << "vx dump: a service image has " << SERVICE_IMAGE_SIZE << " bytes, this file has " << bytes.size()
                  << '\n';
        return 1;
    }
    const uint8_t* p = bytes.data();
    out << "VXSVC.IMG: service drive sector 0 and allocation table start, " << bytes.size() << " bytes\n";
    line(out, rb::JUMP, "jump", hex(p[0], 2) + " " + hex(p[1], 2) + " " + hex(p[2], 2));
    std::string id;
    for (size_t i = 0; i < SERVICE_IDENTIFICATION_LENGTH; ++i) {
        const char c = static_cast<char>(p[rb::IDENTIFICATION + i]);
        // A byte outside the printable range becomes a dot, which keeps the text at its full
        // length. The two limits also shut out bytes from 80H up, whether char is signed or not.
        id += (c >= 32 && c < 127) ? c : '.';
    }
    const bool id_ok = std::string(id) == SERVICE_IDENTIFICATION;
    line(out, rb::IDENTIFICATION, "identification", "\"" + id + "\"" + (id_ok ? "" : " (not the service's)"));
    // From here on, byte fields are read directly as p[...] and word fields through get_word. A
    // field added here must use the form that fits its width, or it takes in its neighbour or
    // loses its upper half.
    line(out, rb::BYTES_PER_SECTOR, "bytes per sector", std::to_string(get_word(p, rb::BYTES_PER_SECTOR)));
    line(out, rb::SECTORS_PER_CLUSTER, "sectors per cluster", std::to_string(p[rb::SECTORS_PER_CLUSTER]));
    line(out, rb::RESERVED_SECTORS, "reserved sectors", std::to_string(get_word(p, rb::RESERVED_SECTORS)));
    line(out, rb::TABLE_COUNT, "allocation tables", std::to_string(p[rb::TABLE_COUNT]));
    line(out, rb::ROOT_ENTRIES, "root directory entries", std::to_string(get_word(p, rb::ROOT_ENTRIES)));
    line(out, rb::TOTAL_SECTORS, "total sectors", std::to_string(get_word(p, rb::TOTAL_SECTORS)));
    line(out, rb::MEDIA_DESCRIPTOR, "media descriptor", hex(p[rb::MEDIA_DESCRIPTOR], 2));
    line(out, rb::SECTORS_PER_TABLE, "sectors per allocation table", std::to_string(get_word(p, rb::SECTORS_PER_TABLE)));
    line(out, rb::SCREEN, "screen", std::to_string(get_word(p, rb::SCREEN)));
    line(out, rb::CURRENT_PAIR, "current attribute pair", hex(get_word(p, rb::CURRENT_PAIR), 4));
    // Printed as the block stores it, without halving.
    line(out, rb::COLUMN_X2, "column x 2", std::to_string(get_word(p, rb::COLUMN_X2)));
    line(out, rb::ROW, "row / first line", std::to_string(get_word(p, rb::ROW)));
    line(out, rb::TEXT_ATTR, "text attribute", hex(p[rb::TEXT_ATTR], 2));
    line(out, rb::HIGHLIGHT_ATTR, "highlight attribute", hex(p[rb::HIGHLIGHT_ATTR], 2));
    line(out, rb::STYLE_BYTE, "style byte", hex(p[rb::STYLE_BYTE], 2));
    line(out, rb::FRAME_ATTR, "frame attribute", hex(get_word(p, rb::FRAME_ATTR), 4));
    line(out, rb::DISPLAYED_SCREEN, "displayed screen", std::to_string(get_word(p, rb::DISPLAYED_SCREEN)));
    // Two words, of which the second is printed first: 0010H followed by B800H shows as
    // B800H:0010H.
    line(out, rb::TEXT_ADDRESS, "text address",
         hex(get_word(p, rb::TEXT_ADDRESS + 2), 4) + ":" + hex(get_word(p, rb::TEXT_ADDRESS), 4));
    line(out, rb::TEXT_LENGTH, "text length", std::to_string(get_word(p, rb::TEXT_LENGTH)));
    line(out, rb::COPROCESSOR, "coprocessor flag", std::to_string(p[rb::COPROCESSOR]));
    line(out, rb::BLOCK_OFFSET, "request block offset", hex(get_word(p, rb::BLOCK_OFFSET), 4));
    line(out, rb::SERVICE_SEGMENT, "service segment", hex(get_word(p, rb::SERVICE_SEGMENT), 4));
    line(out, rb::HANDLER_OFFSET, "request handler offset", hex(get_word(p, rb::HANDLER_OFFSET), 4));
    // A paragraph is 16 bytes, so 100 paragraphs show as 1600 bytes.
    const uint16_t paragraphs = get_word(p, rb::WORKING_MEMORY_SIZE);
    line(out, rb::WORKING_MEMORY_SIZE, "working memory (paragraphs)",
         std::to_string(paragraphs) + " (" + std::to_string(static_cast<uint16_t>(paragraphs * 16)) + " bytes)");
    line(out, rb::WORKING_MEMORY_SEGMENT, "working memory segment", hex(get_word(p, rb::WORKING_MEMORY_SEGMENT), 4));
    line(out, rb::DISPLAY_KIND, "display kind", std::to_string(p[rb::DISPLAY_KIND]));
    line(out, rb::RELOAD_FLAG, "reload flag", std::to_string(p[rb::RELOAD_FLAG]));
    line(out, rb::CONTROLLER_PORT, "display controller port", hex(get_word(p, rb::CONTROLLER_PORT), 4));
    const uint16_t base = get_word(p, rb::BASE_VIDEO_SEGMENT);
    // Only the monochrome segment is recognised by its value; any other one is labelled as colour.
    line(out, rb::BASE_VIDEO_SEGMENT, "base video segment",
         hex(base, 4) + (base == MONO_VIDEO_SEGMENT ? " (monochrome)" : " (colour)"));
    // Screens count from 1 here and in the offset functions. These loops print all MAX_SCREENS
    // places, whatever number of screens the image gives further down.
    for (int s = 1; s <= MAX_SCREENS; ++s)
        line(out, rb::video_segment(s), "screen " + std::to_string(s) + " video segment",
             hex(get_word(p, rb::video_segment(s)), 4));
    for (int s = 1; s <= MAX_SCREENS; ++s) {
        // Any value other than zero counts as buffered; the number itself is printed too, so an
        // unusual one can be seen.
        const uint16_t flag = get_word(p, rb::buffered_flag(s));
        line(out, rb::buffered_flag(s), "screen " + std::to_string(s) + " buffered flag",
             std::to_string(flag) + (flag ? " (buffered)" : " (own video memory)"));
    }
    for (int s = 1; s <= MAX_SCREENS; ++s)
        line(out, rb::attribute_pair(s), "screen " + std::to_string(s) + " attribute pair",
             hex(get_word(p, rb::attribute_pair(s)), 4));
    for (int s = 1; s <= MAX_SCREENS; ++s)
        line(out, rb::name_buffer(s), "screen " + std::to_string(s) + " file-name buffer",
             hex(get_word(p, rb::name_buffer(s)), 4));
    line(out, rb::SCREEN_COUNT, "number of screens", std::to_string(get_word(p, rb::SCREEN_COUNT)));
    line(out, rb::CAPACITY, "capacity figure", std::to_string(get_word(p, rb::CAPACITY)));
    // This figure and the next are shown as signed words, unlike the counts above: FFFFH prints as
    // -1, not 65535.
    line(out, rb::FIGURE_5, "figure 5", std::to_string(static_cast<int16_t>(get_word(p, rb::FIGURE_5))));
    line(out, rb::FIGURE_6, "figure 6", std::to_string(static_cast<int16_t>(get_word(p, rb::FIGURE_6))));
    // Printed last and compared with the one value that marks the service as present; a different
    // byte changes the remark on the line but not the exit status.
    const uint8_t check = p[rb::CHECK_BYTE];
    line(out, rb::CHECK_BYTE, "check byte",
         hex(check, 2) + (check == SERVICE_CHECK_BYTE ? " (present)" : " (wrong: the service does not count as present)"));
    return 0;
}

}  // namespace vx

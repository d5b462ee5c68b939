// How the screen service lays out a text file on a screen.
//
// The file is read up to its first 1Ah byte (the end-of-file mark). Lines end
// at LF; a CR before it, and any other CR, is not shown. A form feed (0Ch)
// stands for an empty line of its own: text before it on the same line ends
// there, and a line ending right after it belongs to it. Tabs move to the next
// column that is a multiple of 8 (counting from 0). The byte 08h switches
// between the normal and the highlight attribute and takes no cell; each line
// starts in the normal attribute, so a page looks the same from whichever line
// it is shown. What goes beyond column 80 is cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vx {

inline constexpr uint8_t HIGHLIGHT_TOGGLE = 0x08;
inline constexpr uint8_t END_OF_FILE_BYTE = 0x1A;
inline constexpr uint8_t FORM_FEED = 0x0C;
inline constexpr int TAB_WIDTH = 8;

struct FileView {
    std::vector<CellRow> rows;  // the lines asked for, as screen rows of 80 cells
    size_t line_count = 0;      // lines in the whole file
};

// Lays out `count` lines of the file from line index `first` (from 0); only
// those are kept, every line is counted.
FileView layout_text_file(std::string_view bytes, uint8_t normal_attr, uint8_t highlight_attr, size_t first = 0,
                          size_t count = SIZE_MAX);

}  // namespace vx

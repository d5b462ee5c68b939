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

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace vx {

inline constexpr uint8_t HIGHLIGHT_TOGGLE = 0x08;
inline constexpr uint8_t END_OF_FILE_BYTE = 0x1A;
inline constexpr uint8_t FORM_FEED = 0x0C;
inline constexpr int TAB_WIDTH = 8;

// The file's lines as screen rows of 80 cells (blanks after the text).
std::vector<CellRow> layout_text_file(std::string_view bytes, uint8_t normal_attr, uint8_t highlight_attr);

}  // namespace vx

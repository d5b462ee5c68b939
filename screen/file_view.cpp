/*
 * Turns text bytes into screen rows in one pass. One line builder gathers the cells and is reset
 * between lines. Finished rows go through emit, which counts them all but keeps only those asked
 * for.
 */
#include "screen/file_view.h"

namespace vx {

namespace {

struct LineBuilder {
    uint8_t normal;
    uint8_t highlight;
    CellRow row{};
    int column = 0;        // next cell, from 0
    bool highlighted = false;
    bool has_content = false;

    void reset() {
        row.fill(Cell{' ', normal});
        column = 0;
        highlighted = false;
        has_content = false;
    }
    void put(uint8_t ch) {
        if (column < CONSOLE_COLUMNS) row[static_cast<size_t>(column)] = Cell{ch, highlighted ? highlight : normal};
        ++column;
        has_content = true;
    }
};

}  // namespace

FileView layout_text_file(std::string_view bytes, uint8_t normal_attr, uint8_t highlight_attr, size_t first,
                          size_t count) {
    FileView view;
    const auto emit = [&](const CellRow& row) {
        // Subtracting first, instead of adding it to count, keeps the default count of SIZE_MAX
        // from overflowing.
        if (view.line_count >= first && view.line_count - first < count) view.rows.push_back(row);
        ++view.line_count;
    };
    LineBuilder line{normal_attr, highlight_attr};
    line.reset();
    bool after_form_feed = false;  // a line ending now belongs to the form feed's empty line
    for (const char raw : bytes) {
        const auto b = static_cast<uint8_t>(raw);
        if (b == END_OF_FILE_BYTE) break;
        if (b == '\r') continue;
        if (b == '\n') {
            if (!after_form_feed) emit(line.row);
            line.reset();
            after_form_feed = false;
            continue;
        }
        if (b == FORM_FEED) {
            // "AB", form feed, LF gives two rows, AB and an empty one; the LF adds none.
            if (line.has_content) emit(line.row);
            line.reset();
            emit(line.row);
            after_form_feed = true;
            continue;
        }
        after_form_feed = false;
        if (b == HIGHLIGHT_TOGGLE) {
            line.highlighted = !line.highlighted;
            line.has_content = true;
        } else if (b == '\t') {
            // Puts at least one space: a tab at column 5 moves to 8, one at 8 to 16.
            do line.put(' ');
            while (line.column % TAB_WIDTH != 0);
        } else {
            line.put(b);
        }
    }
    // A last line without LF still counts; after a final LF nothing is added.
    if (line.has_content) emit(line.row);
    return view;
}

}  // namespace vx

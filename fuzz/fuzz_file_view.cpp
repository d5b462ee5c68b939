// A text file shown on a screen: any bytes laid out from any line; every row
// is 80 cells, and the lines counted are the same from whichever line.
#include <cstdint>
#include <string_view>

#include "fuzz/support/fuzz_support.h"
#include "screen/file_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t first = data[0];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const vx::FileView all = vx::layout_text_file(bytes, 0x07, 0x0F);
    const vx::FileView page = vx::layout_text_file(bytes, 0x07, 0x0F, first, 22);
    vx::fuzz::require(all.line_count == page.line_count, "the line count depends on the first line shown");
    vx::fuzz::require(page.rows.size() <= 22, "more rows than asked for");
    for (size_t i = 0; i < page.rows.size(); ++i)
        vx::fuzz::require(page.rows[i] == all.rows[first + i], "a page differs from the same lines of the whole");
    return 0;
}

/*
 * Builds the batch hand-off file line by line from the header's two constants.
 */
#include "common/file_set.h"

#include "platform/files.h"

namespace vx {

void write_continue_bat() {
    TextWriter file;
    file.create(FILE_CONTINUE);
    file.write_line(CONTINUE_LINE_1);
    file.write_line(CONTINUE_LINE_2);
    file.close();
}

}  // namespace vx

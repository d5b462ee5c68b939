// The session's message on screen 1: over as many rows as it needs, never
// cut at column 80.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/session.h"

namespace {

// Each expected row is three blanks, then the text between two \x08 bytes. An empty message still
// gives one row, the blanks alone.
struct MessageCase {
    const char* meaning;
    std::string message;
    std::vector<std::string> rows;
};

// Three blanks and 77 characters fill the 80 columns. In the case broken at a blank, 70 + 1 + 10
// characters exceed 77, so the blank after the a's is dropped and the other 12 characters make the
// second row.
TEST(SessionMessage, IsWrappedAtBlanksOverTheRowsItNeeds) {
    const std::string w77(77, 'w');
    const MessageCase cases[] = {
        {"no message", "", {"   "}},
        {"a short message", "scenario 1: running", {"   \x08scenario 1: running\x08"}},
        {"exactly one row", w77, {"   \x08" + w77 + "\x08"}},
        {"one blank past the row", w77 + " next", {"   \x08" + w77 + "\x08", "   \x08next\x08"}},
        {"broken at the last blank of the row", std::string(70, 'a') + " " + std::string(10, 'b') + " c",
         {"   \x08" + std::string(70, 'a') + "\x08", "   \x08" + std::string(10, 'b') + " c\x08"}},
        {"a word longer than a row", std::string(80, 'x'),
         {"   \x08" + std::string(77, 'x') + "\x08", "   \x08xxx\x08"}},
    };
    for (const MessageCase& c : cases) EXPECT_EQ(vx::message_lines(c.message), c.rows) << c.meaning;
}

}  // namespace

/*
 * Reads an installation's saved screen file whole and decodes it into a ServiceState, from which
 * single page rows are then taken as text.
 */
#include "tests/services/services_harness.h"

#include <filesystem>

namespace vx::test {

bool load_screens(const std::string& dir, ServiceState& state) {
    const std::vector<uint8_t> bytes = read_bytes(std::filesystem::path(dir) / "C" / SCREEN_STATE_FILE_NAME);
    return decode_service_state(std::span(bytes.data(), bytes.size()), state);
}

std::string row_text(const ServiceState& state, int page, int row) {
    return page_row_text(state.pages[page], row);
}

}  // namespace vx::test

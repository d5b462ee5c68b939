// What the tests of the services read back from an installation: the saved
// state of its screens. Children, temporary directories and installations
// come from tests/support.
#pragma once

#include <string>

#include "screen/service_state.h"
#include "tests/support/child.h"
#include "tests/support/files.h"
#include "tests/support/install.h"

namespace vx::test {

// The saved state of the screens of installation `dir` (DIR/C/VXSCREEN.DAT).
bool load_screens(const std::string& dir, ServiceState& state);

// Row `row` (1 to 25) of a page, without trailing blanks.
std::string row_text(const ServiceState& state, int page, int row);

}  // namespace vx::test

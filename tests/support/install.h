// Installations for tests: `vx install DIR`, `vx screens DIR` and the service
// image on a drive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child.h"

namespace vx::test {

// `vx install DIR` with extra options; true when it succeeded. Its standard
// output and standard error go to `output` when given.
bool install(const std::filesystem::path& dir, const std::vector<std::string>& options = {},
             std::string* output = nullptr);

// `vx screens DIR`; its output captured as `output` says.
ChildResult screens(const std::filesystem::path& dir, Output output = Output::capture);

// The block of `vx screens` output that belongs to screen n; empty when absent.
std::string screen_block(const std::string& screens_output, int n);

// Writes `image` as the service image VXSVC.IMG of drive directory `drive`.
void write_service_image(const std::filesystem::path& drive, const std::vector<uint8_t>& image);

}  // namespace vx::test

#include "tests/support/install.h"

#include "tests/support/files.h"

namespace vx::test {

bool install(const std::filesystem::path& dir, const std::vector<std::string>& options, std::string* output) {
    Child child;
    child.program = bin_path("vx");
    child.args = {"install", dir.string()};
    child.args.insert(child.args.end(), options.begin(), options.end());
    const ChildResult r = run_child(child);
    if (output != nullptr) *output = r.out + r.err;
    return !r.timed_out && r.exit_status == 0;
}

ChildResult screens(const std::filesystem::path& dir, Output output) {
    Child child;
    child.program = bin_path("vx");
    child.args = {"screens", dir.string()};
    child.output = output;
    return run_child(child);
}

std::string screen_block(const std::string& screens_output, int n) {
    const std::string head = "\nscreen " + std::to_string(n) + " ";
    const size_t at = screens_output.find(head);
    if (at == std::string::npos) return {};
    const size_t end = screens_output.find("\nscreen ", at + head.size());
    return screens_output.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

void write_service_image(const std::filesystem::path& drive, const std::vector<uint8_t>& image) {
    write_bytes(drive / "VXSVC.IMG", image);
}

}  // namespace vx::test

/*
 * Drives the built programs against an installation directory and picks their text output apart.
 * Each run fills a Child and goes through run_child, so time limit and output capture are handled
 * there. Drive C: of an installation is its subfolder C, where the hand-off file is expected
 * before a program starts.
 */
#include "tests/support/install.h"

#include "tests/support/files.h"

namespace vx::test {

bool install(const std::filesystem::path& dir, const std::vector<std::string>& options, std::string* output) {
    Child child;
    child.program = bin_path("vx");
    child.args = {"install", dir.string()};
    child.args.insert(child.args.end(), options.begin(), options.end());
    const ChildResult r = run_child(child);
    // Filled before success is judged, so a failed install still leaves its messages; standard
    // error follows all of standard output.
    if (output != nullptr) *output = r.out + r.err;
    return !r.timed_out && r.exit_status == 0;
}

void put_program(const std::filesystem::path& dir, const std::string& program, const std::string& name) {
    std::filesystem::copy_file(bin_path(program), dir / name, std::filesystem::copy_options::overwrite_existing);
}

void put_hand_over_recorders(const std::filesystem::path& dir) {
    for (const char* name : {"VX-STR", "VX-UTL"}) put_program(dir, "prog_hand_over_recorder", name);
}

ChildResult start_with_handoff(const std::filesystem::path& dir, const std::string& program, const std::string& keys,
                               const Environment& env) {
    const std::filesystem::path drive = dir / "C";
    Child child;
    child.program = bin_path(program);
    child.env = {{"VX_DRIVE_C", drive.string()}, {"VX_HANDOFF", (drive / "VX.HND").string()}, {"VX_KEYS", keys}};
    child.env.insert(child.env.end(), env.begin(), env.end());
    child.cwd = dir;
    return run_child(child);
}

// The leading blank keeps "count" from matching inside "row_count=", and also means a field at the
// very start of the text is not found. The 2 skips that blank and the "=". For the last word
// without a terminator the length is huge, and substr stops at the end.
std::string output_field(const std::string& out, const std::string& name) {
    const size_t at = out.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + name.size() + 2;
    return out.substr(from, out.find_first_of(" \n", from) - from);
}

void set_plan7_session_fields(RunState& s) {
    s.display_kind = 2;
    s.home_drive = 2;
    s.screen_count = 8;
    s.service_capacity = 64;
    s.plan_number = 7;
    s.data_path = "C:\\VXDATA\\";
    s.system_path = "C:\\VXSYS\\";
    s.home_path = "C:\\";
    for (int k = 0; k <= 10; ++k) {
        s.screen_colour[k] = 0x17;
        s.screen_highlight[k] = 0x1E;
        s.screen_line[k] = 1;
    }
    s.border_attr = 0x1F;
    s.current_screen = 1;
    s.name_capacity = 800;
    // Row names grow downwards from name_top - 1, so row 1 sits at 800, while column names grow
    // upwards from 1.
    s.name_top = 801;
    s.names_carried = -1;
    s.name_table[0] = "..none..";
}

ChildResult screens(const std::filesystem::path& dir, Output output) {
    Child child;
    child.program = bin_path("vx");
    child.args = {"screens", dir.string()};
    child.output = output;
    return run_child(child);
}

// The blank after the number keeps screen 1 from matching screen 10. The block starts after the
// newline before its heading and stops before the newline of the next heading; the last block runs
// to the end of the text.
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

/*
 * Gives tests scratch directories and whole-file reads and writes, all in binary mode so that CR
 * LF and control bytes survive unchanged. TempDir owns what make_temp_dir creates, and files_of
 * turns a tree into a map that can be compared in one step.
 */
#include "tests/support/files.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vx::test {

namespace fs = std::filesystem;

fs::path make_temp_dir(const std::string& tag) {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string ending in
    // them; afterwards it holds the real name.
    std::string pattern = (fs::temp_directory_path() / ("vx-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

TempDir::TempDir(const std::string& tag) : path_(make_temp_dir(tag)) {}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::map<std::string, std::string> files_of(const std::filesystem::path& dir) {
    std::map<std::string, std::string> files;
    // The iterator does not descend into linked folders. The link test comes first because
    // is_regular_file follows links.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        files[fs::relative(e.path(), dir).string()] = e.is_symlink() ? "link to " + fs::read_symlink(e.path()).string()
                                                      : e.is_regular_file() ? read_file(e.path())
                                                                            : "folder";
    return files;
}

}  // namespace vx::test

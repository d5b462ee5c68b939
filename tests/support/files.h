// Temporary directories and whole files for tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vx::test {

// A fresh, empty directory under the system's temporary directory, named
// vx-TAG-XXXXXX; the caller removes it.
std::filesystem::path make_temp_dir(const std::string& tag = "test");

// A fresh, empty temporary directory, removed with everything in it by the
// destructor.
class TempDir {
public:
    explicit TempDir(const std::string& tag = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
std::vector<uint8_t> read_bytes(const std::filesystem::path& path);

// Replaces the file with exactly these bytes.
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

bool exists(const std::filesystem::path& path);

// Every entry beneath `dir` by its relative name: a file's bytes, a link as
// "link to TARGET", a folder as "folder".
std::map<std::string, std::string> files_of(const std::filesystem::path& dir);

}  // namespace vx::test

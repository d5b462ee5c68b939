// DOS file names to host paths.
//
// A drive letter maps to a host directory through VX_DRIVE_<letter>; a letter
// without that variable is an absent drive. A name without a drive is relative
// to the current directory, which is the DOS current directory. Backslashes are
// separators; each component is matched case-insensitively against what exists,
// and a component that does not exist keeps the spelling it was given (this
// system writes its names in upper case). A name that climbs above the root of
// its drive (or of the current directory), or that carries a host absolute path,
// is refused with run-time error 76, so no file outside the installation can be
// reached. Trailing blanks of a name are ignored, as DOS ignores them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The host directory of drive `letter` (A to Z, either case), if the drive exists.
std::optional<std::filesystem::path> drive_root(char letter);

// The host directory of drive number n (0 = A:, 2 = C:, ...).
std::optional<std::filesystem::path> drive_root_number(int drive_number);

// The host path of a DOS file name; raises run-time error 76 (path not found) for
// an absent drive or a name that leaves its drive, 64 for an empty or bad name.
std::filesystem::path host_path(std::string_view dos_name);

// Where a DOS file name lies: its drive's folder and, beneath it, the names
// of the directories on the way and of the file itself (spelled as they
// exist, as host_path spells them). The files open a name through this, one
// component at a time beneath the drive's folder, so that no link on the way
// is followed; host_path(n) is root / parts.
struct HostLocation {
    std::filesystem::path root;
    std::vector<std::string> parts;  // never empty
};
HostLocation host_location(std::string_view dos_name);

// Drops what host_path remembers of the directories it listed; the files
// call it whenever they create, rename or delete a name.
void forget_directory_listings();

}  // namespace vx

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
    // The directory that holds the file was listed and has no entry of the
    // file's name in any case: the file does not exist.
    bool listed_missing = false;
};
HostLocation host_location(std::string_view dos_name);

// The drive's folder and the components of a DOS name as they are spelled,
// without a look at the host: the checks and errors of host_location that
// the name's text alone decides.
HostLocation dos_location(std::string_view dos_name);
// host_location of a name split by dos_location. `missing_as_spelled`: the
// caller has just found the name, spelled as given, missing (no link on the
// way), so only the listings can match it.
HostLocation host_location(HostLocation spelled, bool missing_as_spelled);

// Drops what host_path remembers of the directories it listed; the files
// call it whenever they create, rename or delete a name.
void forget_directory_listings();
// Tell host_path that this program made, or removed, the file of `at`
// (spelled as the host holds it); a listing of its directory takes the
// change, and when none is held every listing is forgotten.
void note_name_made(const HostLocation& at);
void note_name_removed(const HostLocation& at);

}  // namespace vx

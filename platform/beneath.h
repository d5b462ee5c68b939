// Host files beneath a folder the command works in (an installation's root,
// its drive's folder), for the code that reads and writes an installation by
// host paths rather than through the drives (vx install, vx export).
//
// A name is relative to its folder: each folder on the way is opened from the
// one before it without following a link, and the file itself is never a
// link, so that nothing planted in the installation leads out of it. A link
// found on the way or in place of the file is refused with a clear reason,
// and the file it points at is left as it is. A file is written whole into
// a fresh temporary file beside it (exclusive creation, no link followed),
// then renamed into place: a reader sees the old file or the new one, never
// a part, and a failed write leaves the old file as it was.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vx {

// What a name beneath `root` is now, without following a link.
enum class Beneath {
    missing,  // no such name (nor any folder on the way)
    file,     // a regular file
    folder,   // a folder
    link,     // a symbolic link, on the way or in place of the name
    other,    // a device, a pipe, a socket
};
Beneath what_is_beneath(const std::filesystem::path& root, const std::filesystem::path& name);

// Reads the regular file `name` beneath `root` whole into `bytes`. False,
// with the reason in `error`, when it is missing, a link, no regular file,
// or cannot be read.
bool read_beneath(const std::filesystem::path& root, const std::filesystem::path& name, std::string& bytes,
                  std::string& error);

// Makes the folders of `name` beneath `root` (`root` itself must be there)
// that are missing. False with the reason when one on the way is a link or
// no folder, or cannot be made.
bool make_folders_beneath(const std::filesystem::path& root, const std::filesystem::path& name, std::string& error);

// Writes `bytes` as the file `name` beneath `root` (its folders must be
// there) with permissions `mode`, through a temporary file renamed into
// place. False with the reason when a folder on the way or the file itself
// is a link or no regular file, or when the write fails (nothing changed).
bool write_beneath(const std::filesystem::path& root, const std::filesystem::path& name, std::string_view bytes,
                   unsigned mode, std::string& error);

}  // namespace vx

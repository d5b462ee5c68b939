/*
 * Translates errno values into classic error numbers and throws such numbers as a RuntimeError;
 * the translation itself throws nothing.
 */
#include "platform/errors.h"

#include <cerrno>

namespace vx {

void raise_error(int number, std::string detail) {
    throw RuntimeError{number, std::move(detail)};
}

int error_number_for_errno(int err) {
    switch (err) {
    case ENOENT: return ERR_FILE_NOT_FOUND;
    case ENOTDIR: return ERR_PATH_NOT_FOUND;
    case ENOSPC:
    case EDQUOT: return ERR_DISK_FULL;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case EEXIST: return ERR_PATH_ACCESS;
    case ENAMETOOLONG: return ERR_BAD_FILE_NAME;
    case EBADF: return ERR_BAD_FILE_NUMBER;
    // An errno not listed above, EIO for example, becomes error 57.
    default: return ERR_DEVICE_IO;
    }
}

}  // namespace vx

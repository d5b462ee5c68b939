// The absolute read of sector 0 of a drive.
//
// On this host the screen service's drive carries the file VXSVC.IMG in its
// root: 1024 bytes, sector 0 and then the start of the drive's allocation table
// (its first byte, at offset 200h, is the check byte). A missing or short file
// is a failed read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace vx {

inline constexpr const char* SERVICE_IMAGE_NAME = "VXSVC.IMG";
inline constexpr size_t SERVICE_IMAGE_SIZE = 1024;
inline constexpr size_t SECTOR_SIZE = 512;

using ServiceImage = std::array<uint8_t, SERVICE_IMAGE_SIZE>;

// The 1024 bytes of drive `drive_number`'s image (2 = C:), or nothing when the
// drive is absent or the image is missing or short.
std::optional<ServiceImage> read_service_image(int drive_number);

// Sector 0 of the drive: the first 512 bytes of its image.
std::optional<std::array<uint8_t, SECTOR_SIZE>> read_sector0(int drive_number);

}  // namespace vx

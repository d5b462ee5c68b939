/*
 * Reads the image file through the DOS file layer and cuts sector 0 from it; a RuntimeError on the
 * way becomes an empty result.
 */
#include "platform/sector.h"

#include <algorithm>
#include <string>

#include "platform/dos_path.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace vx {

std::optional<ServiceImage> read_service_image(int drive_number) {
    if (!drive_root_number(drive_number)) return std::nullopt;
    // Drive 2 gives 'A' + 2 = 'C', hence C:\VXSVC.IMG.
    const std::string name = std::string(1, static_cast<char>('A' + drive_number)) + ":\\" + SERVICE_IMAGE_NAME;
    try {
        BinaryFile file;
        file.open_read(name);
        ServiceImage image{};
        // A partly filled image is never handed out.
        if (file.read_at(0, image) < SERVICE_IMAGE_SIZE) return std::nullopt;
        return image;
    } catch (const RuntimeError&) {
        return std::nullopt;
    }
}

std::optional<std::array<uint8_t, SECTOR_SIZE>> read_sector0(int drive_number) {
    const auto image = read_service_image(drive_number);
    if (!image) return std::nullopt;
    std::array<uint8_t, SECTOR_SIZE> sector{};
    // Stays in bounds because the image holds 1024 bytes, twice the 512 copied.
    std::copy_n(image->begin(), SECTOR_SIZE, sector.begin());
    return sector;
}

}  // namespace vx

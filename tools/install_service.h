// The service drive of an installation: drive C: with VXSVC.IMG (sector 0 and
// the check byte) and a fresh VXSCREEN.DAT.
#pragma once

#include <filesystem>
#include <string>

namespace vx {

struct ServiceImageOptions {
    bool monochrome = false;     // base video segment B000h instead of B800h
    int screen_count = 8;
    int capacity = 64;           // capacity figure: matrices of capacity x 1000 cells
    int coprocessor = 1;         // coprocessor flag (1 = IEEE row operations)
    int working_memory = 4095;   // paragraphs of working memory the service reports
    int figure_5 = 0;
    int figure_6 = 0;
};

// Writes VXSVC.IMG and a fresh VXSCREEN.DAT into `drive_dir` (created when
// missing). Returns false with a message on standard error when it cannot.
bool install_service_drive(const std::filesystem::path& drive_dir, const ServiceImageOptions& options);

// The bytes of the two files install_service_drive writes, VXSVC.IMG in
// `image` and VXSCREEN.DAT in `screens`; false with a message on standard
// error when an option is out of range.
bool service_drive_files(const ServiceImageOptions& options, std::string& image, std::string& screens);

}  // namespace vx

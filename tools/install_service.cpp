// Placeholder until the service drive lands.
#include <iostream>
#include "tools/install_service.h"
namespace vx {
bool install_service_drive(const std::filesystem::path&, const ServiceImageOptions&) {
    std::cerr << "vx install: the service drive is not built yet\n";
    return false;
}
}  // namespace vx

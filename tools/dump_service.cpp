// Placeholder until the service image dump lands.
#include <iostream>
#include "tools/dump.h"
namespace vx {
int dump_service_image(const std::vector<uint8_t>&, std::ostream&) {
    std::cerr << "vx dump: the service image dump is not built yet\n";
    return 1;
}
}  // namespace vx

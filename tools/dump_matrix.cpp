// Placeholder until the matrix file dump lands.
#include <iostream>
#include "tools/dump.h"
namespace vx {
int dump_matrix_file(const std::vector<uint8_t>&, const Args&, std::ostream&) {
    std::cerr << "vx dump: the matrix file dump is not built yet\n";
    return 1;
}
}  // namespace vx

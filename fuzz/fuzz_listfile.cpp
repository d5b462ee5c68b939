// The list-file reader: items of every kind read from any bytes, in an order
// that the input's first byte chooses, until the list ends or a run-time
// error (62 past the end, 6 beyond a field's range) stops it.
#include <cstdint>
#include <string>

#include "common/listfile.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t order = data[0];
    vx::ListReader in;
    in.open_text(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    vx::fuzz::reading([&] {
        // Two bits of the order byte per item choose its kind, round and round.
        for (int item = 0; item < 100000 && !in.at_end(); ++item) {
            switch ((order >> (2 * (item % 4))) & 3) {
            case 0: in.read_integer(); break;
            case 1: in.read_single(); break;
            case 2: in.read_double(); break;
            case 3: in.read_text(); break;
            }
        }
        // Past the end every kind is error 62.
        vx::fuzz::require(vx::fuzz::reading([&] { in.read_text(); }) == 62, "no error 62 past the end");
    });
    return 0;
}

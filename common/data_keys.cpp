// Data keys and the names built from them (see data_keys.h).
#include "common/data_keys.h"

#include <cmath>

#include "common/numforms.h"
#include "platform/errors.h"

namespace vx {

namespace {

constexpr double KEY_GROUP_FACTOR = 10000.0;

}  // namespace

KeySplit split_key(double key) {
    // Truncation is toward zero, so the item takes the key's sign: 30012 gives 3 and 12, -20003
    // gives -2 and -3.
    const double g = std::trunc(key / KEY_GROUP_FACTOR);
    // The negated test also catches a NaN, which fails both comparisons and must not reach the
    // integer cast.
    if (!(g >= -32768.0 && g <= 32767.0)) raise_error(ERR_OVERFLOW, "key group beyond 16 bits");
    const int16_t group = static_cast<int16_t>(g);
    return {group, key - static_cast<double>(group) * KEY_GROUP_FACTOR};
}

std::string key_text(double x) { return number_text(x, NumberKind::double_precision).substr(1); }
std::string key_text(int16_t x) { return number_text(static_cast<long>(x)).substr(1); }

std::string key_name_of(int16_t group, double item) {
    // Only a positive group appears in the name, so group 3 with item 12 is "@3 #12" while group 0
    // with item 12 is just "#12".
    if (group > 0)
        return std::string(GROUP_PREFIX) + key_text(group) + std::string(GROUP_ITEM_SEPARATOR) + key_text(item);
    return std::string(KEY_PREFIX) + key_text(item);
}

std::string demand_row_name(double item) { return std::string(DEMAND_ROW) + std::string(KEY_PREFIX) + key_text(item); }
std::string supply_row_name(double item) { return std::string(SUPPLY_ROW) + std::string(KEY_PREFIX) + key_text(item); }

std::string resource_row_name(int16_t group, double item) {
    // The "@" form even for group 0.
    return std::string(RESOURCE_ROW) + std::string(GROUP_PREFIX) + key_text(group) +
           std::string(GROUP_ITEM_SEPARATOR) + key_text(item);
}

}  // namespace vx

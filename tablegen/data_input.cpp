// Model data input: the records of VX.DTA, read one at a time in list form
// and normalised in single precision, and the names built from their keys.
//
// A record is a header of three items (flag, record kind, data key) and, for
// the record kinds 4, 5 and 6, a body:
//
//   kind 4 column data   data kind, A, B
//   kind 5 transfer      transfer kind, transfer key, direction, quantity
//   kind 6 row entry     row sense, row name, sign flag, A, B
//   other kinds          the header alone
//
// Nothing of a record outlives the reading of the next one except the key
// name, which a record whose group is negative inherits.
#include <cmath>

#include "common/numforms.h"
#include "common/start_constants.h"
#include "platform/errors.h"
#include "tablegen/generator.h"
#include "tablegen/texts.h"

namespace vx {

namespace {

constexpr int16_t DIRECTION_SUPPLY_NEGATED = 2;
constexpr int16_t SIGN_FLAG_NEGATE = 2;

enum DataKind : int16_t {
    DATA_PRICE = 1,
    DATA_COST = 2,
    DATA_LOW_LIMIT = 3,
    DATA_HIGH_LIMIT = 4,
    DATA_FIX_LIMIT = 5,
    DATA_RANGE_LIMIT = 6,
    DATA_BINARY = 7,
    DATA_INTEGER = 8,
    DATA_SEMI_CONTINUOUS = 9,
};

// B := 0 when B <= 1E-08 (a negative limit becomes 0).
float limit_value(float v) { return v <= SMALL ? ZERO : v; }

}  // namespace

void normalise_column_data(DataRecord& r) {
    const bool removal = r.flag == 0;
    switch (r.data_kind) {
    case DATA_PRICE:
    case DATA_COST:
        if (removal) {
            r.a = ZERO;
            r.b = PLUS_INFINITY;
        }
        if (r.data_kind == DATA_COST) r.b = -r.b;
        return;
    case DATA_LOW_LIMIT:
    case DATA_HIGH_LIMIT:
    case DATA_FIX_LIMIT:
    case DATA_RANGE_LIMIT:
    case DATA_BINARY:
    case DATA_INTEGER:
    case DATA_SEMI_CONTINUOUS:
        if (r.b > PLUS_INFINITY) r.b = PLUS_INFINITY;
        if (removal) {
            r.a = ZERO;
            r.b = PLUS_INFINITY;
        }
        break;
    default:
        r.skipped = true;
        return;
    }
    switch (r.data_kind) {
    case DATA_LOW_LIMIT:
    case DATA_HIGH_LIMIT: r.b = limit_value(r.b); break;
    case DATA_FIX_LIMIT:
        r.b = limit_value(r.b);
        r.a = r.b;
        break;
    case DATA_RANGE_LIMIT:
        r.a = limit_value(r.a);
        r.b = limit_value(r.b);
        break;
    case DATA_BINARY:
        r.a = ZERO;
        r.b = 1.0f;
        break;
    case DATA_INTEGER:
        r.a = std::trunc(r.a);
        r.b = std::trunc(r.b);
        break;
    case DATA_SEMI_CONTINUOUS: r.a = ZERO; break;
    default: break;
    }
}

bool read_data_record(ListReader& in, DataRecord& r) {
    if (in.at_end()) return false;
    r = DataRecord{};
    r.flag = static_cast<int16_t>(in.read_integer());
    r.kind = static_cast<int16_t>(in.read_integer());
    r.key = in.read_double();
    r.split = split_key(r.key);
    if (r.split.group >= 0) gen.key_name = key_name_of(r.split.group, r.split.item);
    r.key_name = gen.key_name;

    switch (r.kind) {
    case RECORD_COLUMN_DATA:
        r.data_kind = static_cast<int16_t>(in.read_integer());
        r.a = in.read_single();
        r.b = in.read_single();
        normalise_column_data(r);
        break;
    case RECORD_TRANSFER:
        r.transfer_kind = static_cast<int16_t>(in.read_integer());
        r.transfer_key = in.read_double();
        r.direction = static_cast<int16_t>(in.read_integer());
        r.quantity = in.read_single();
        r.sign = r.direction == DIRECTION_SUPPLY_NEGATED ? -1.0f : 1.0f;
        r.transfer_split = split_key(r.transfer_key);
        break;
    case RECORD_ROW_ENTRY:
        r.row_sense = static_cast<int16_t>(in.read_integer());
        r.row_name = in.read_text();
        r.sign_flag = static_cast<int16_t>(in.read_integer());
        r.a = in.read_single();
        r.b = in.read_single();
        r.sign = r.sign_flag == SIGN_FLAG_NEGATE ? -1.0f : 1.0f;
        // Item 0 of any group (0, 10000, 20000 ...) is the right-hand side.
        r.column = r.split.item == 0 ? std::string(RHS_COLUMN) : r.key_name;
        break;
    default: break;  // the header alone
    }
    return true;
}

}  // namespace vx

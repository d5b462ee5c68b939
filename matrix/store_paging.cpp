// Paging of the matrix store: page transfers, the search in a row, and the
// insertion that ripples through later pages (notes 3 to 6 of store_state.h).
#include <algorithm>
#include <cstring>

#include "matrix/store_state.h"
#include "platform/errors.h"

namespace vx::matrix_store {

namespace {

// Slots of page `page` that hold data: p*P .. min(N, p*P + P - 1).
int used_slots(const Store& s, int page) {
    const int first = page * s.page_capacity;
    return std::clamp(s.entries - first + 1, 0, s.page_capacity);
}

void encode_slot(uint8_t* p, const Slot& slot) {
    p[0] = static_cast<uint8_t>(slot.column & 0xFF);
    p[1] = static_cast<uint8_t>(slot.column >> 8);
    store_value_bits(p + 2, slot.value);
}

Slot decode_slot(const uint8_t* p) {
    return Slot{static_cast<uint16_t>(p[0] | (p[1] << 8)), load_value_bits(p + 2)};
}

// Reads whole slots from slot `first` on into `out`; a file cut short reads
// as zero bytes.
void read_bytes(Store& s, int first, std::span<uint8_t> out) {
    size_t got = 0;
    try {
        got = s.file.read_at(matrix_slot_offset(s.rows, first), out);
    } catch (const RuntimeError&) {
        s.io_failed = true;
        throw;
    }
    std::fill(out.begin() + static_cast<long>(got), out.end(), uint8_t{0});
    ++s.page_reads;
}

// Reads `count` slots from slot `first` into s.transfer.
void read_slots(Store& s, int first, int count) {
    s.transfer.resize(static_cast<size_t>(count) * MATRIX_SLOT_SIZE);
    read_bytes(s, first, s.transfer);
}

// Writes whole slots from slot `first` on.
void write_bytes(Store& s, int first, std::span<const uint8_t> bytes) {
    try {
        s.file.write_at(matrix_slot_offset(s.rows, first), bytes);
    } catch (const RuntimeError&) {
        s.io_failed = true;
        throw;
    }
    ++s.page_writes;
}

}  // namespace

Store& the_store() {
    static Store store;
    return store;
}

void write_back(Store& s) {
    const int used = used_slots(s, s.current_page);
    if (used > 0) {
        s.transfer.assign(static_cast<size_t>(used) * MATRIX_SLOT_SIZE, 0);
        // slot 0 of page 0 is no entry: it goes to the file as zeros
        for (int i = s.first_slot == 0 ? 1 : 0; i < used; ++i)
            encode_slot(&s.transfer[static_cast<size_t>(i) * MATRIX_SLOT_SIZE],
                        Slot{s.page_column[i], s.page_value[i]});
        write_bytes(s, s.first_slot, s.transfer);
    }
    s.page_modified = false;
}

void load_page(Store& s, int page) {
    if (page == s.current_page) return;
    if (s.page_modified) write_back(s);
    const int used = used_slots(s, page);
    s.current_page = page;
    s.first_slot = page * s.page_capacity;
    s.last_slot = s.first_slot + s.page_capacity - 1;
    std::fill(s.page_column.begin(), s.page_column.end(), uint16_t{0});
    std::fill(s.page_value.begin(), s.page_value.end(), uint64_t{0});
    if (used > 0) {
        read_slots(s, s.first_slot, used);
        for (int i = 0; i < used; ++i) {
            const Slot slot = decode_slot(&s.transfer[static_cast<size_t>(i) * MATRIX_SLOT_SIZE]);
            s.page_column[i] = slot.column;
            s.page_value[i] = slot.value;
        }
    }
}

int row_lower_bound(Store& s, int k, int column) {
    const int first = s.row_table[k - 1] + 1;
    const int last = s.row_table[k];
    if (first > last) return first;
    int e = first;
    // The part of the row in the current page, entries x..y, answers without a
    // page transfer when the position lies in it; when every entry of it lies
    // below the column, the search goes on behind it.
    const int x = std::max(first, s.first_slot);
    const int y = std::min(last, s.last_slot);
    if (x <= y && (x == first || s.page_column[x - s.first_slot] < column)) {
        if (y == last || s.page_column[y - s.first_slot] >= column) {
            const uint16_t* base = s.page_column.data();
            const uint16_t* hit = std::lower_bound(base + (x - s.first_slot), base + (y - s.first_slot) + 1, column,
                                                   [](uint16_t a, int b) { return a < b; });
            return s.first_slot + static_cast<int>(hit - base);
        }
        e = y + 1;
    }
    // walk the row page by page; within a page its columns are sorted
    for (;;) {
        const int i = slot_index(s, e);
        const int page_end = std::min(last, s.last_slot);
        const int j = page_end - s.first_slot;
        if (s.page_column[j] >= column) {
            const uint16_t* base = s.page_column.data();
            const uint16_t* hit = std::lower_bound(base + i, base + j + 1, column,
                                                   [](uint16_t a, int b) { return a < b; });
            return s.first_slot + static_cast<int>(hit - base);
        }
        if (page_end == last) return last + 1;
        e = page_end + 1;
    }
}

void splice(Store& s, int k, int a, int b, const Slot* slots, int count) {
    const int capacity = s.page_capacity;
    const int grow = count - (b - a + 1);
    const int n_old = s.entries;
    const int n_new = n_old + grow;
    const int at = slot_index(s, a);  // the page of the insertion point in memory

    if (n_new <= s.last_slot) {
        // Room in the page: the entries behind the range move up, highest first.
        const int from = b + 1 - s.first_slot;
        const int moving = n_old - b;
        if (moving > 0) {
            std::memmove(&s.page_column[from + grow], &s.page_column[from], sizeof(uint16_t) * moving);
            std::memmove(&s.page_value[from + grow], &s.page_value[from], sizeof(uint64_t) * moving);
        }
        for (int i = 0; i < count; ++i) {
            s.page_column[at + i] = slots[i].column;
            s.page_value[at + i] = slots[i].value;
        }
    } else {
        // The page overflows. The new slots and the entries behind the range
        // form one stream of slots that fills this page from the insertion point
        // and then every later page in turn; what a page cannot hold is carried
        // over to the next.
        std::vector<uint8_t>& carry = s.carry;
        const int behind = std::max(0, std::min(n_old, s.last_slot) - b);
        carry.assign(static_cast<size_t>(count + behind) * MATRIX_SLOT_SIZE, 0);
        for (int i = 0; i < count; ++i) encode_slot(&carry[static_cast<size_t>(i) * MATRIX_SLOT_SIZE], slots[i]);
        for (int j = 0; j < behind; ++j) {
            const int from = b + 1 + j - s.first_slot;
            encode_slot(&carry[static_cast<size_t>(count + j) * MATRIX_SLOT_SIZE],
                        Slot{s.page_column[from], s.page_value[from]});
        }
        const int here = s.last_slot - a + 1;  // slots of this page from the insertion point
        for (int j = 0; j < here; ++j) {
            const Slot slot = decode_slot(&carry[static_cast<size_t>(j) * MATRIX_SLOT_SIZE]);
            s.page_column[at + j] = slot.column;
            s.page_value[at + j] = slot.value;
        }
        carry.erase(carry.begin(), carry.begin() + static_cast<long>(here) * MATRIX_SLOT_SIZE);
        // ripple through the later pages, straight from file to file
        for (int page = s.current_page + 1; page * capacity <= n_new; ++page) {
            const int first = page * capacity;
            const int old_used = std::clamp(n_old - first + 1, 0, capacity);
            // slots of this page still within the replaced range are dropped
            const int skip = std::clamp(b - first + 1, 0, old_used);
            if (old_used > skip) {
                const size_t end = carry.size();
                carry.resize(end + static_cast<size_t>(old_used) * MATRIX_SLOT_SIZE);
                read_bytes(s, first, std::span<uint8_t>(carry.data() + end, carry.size() - end));
                const auto dropped = carry.begin() + static_cast<long>(end);
                carry.erase(dropped, dropped + static_cast<long>(skip) * MATRIX_SLOT_SIZE);
            }
            const int new_used = std::min(capacity, n_new - first + 1);
            write_bytes(s, first, std::span<const uint8_t>(carry.data(), static_cast<size_t>(new_used) * MATRIX_SLOT_SIZE));
            carry.erase(carry.begin(), carry.begin() + static_cast<long>(new_used) * MATRIX_SLOT_SIZE);
        }
    }
    s.entries = n_new;
    for (int w = k; w <= s.rows; ++w) s.row_table[w] += grow;
    s.page_modified = true;
}

}  // namespace vx::matrix_store

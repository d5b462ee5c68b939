/*
 * Walks the run record through vx::for_each_field with two visitors: one writes reproducible
 * values into the fields, the other turns them into named byte strings. Comparing two such lists
 * entry by entry yields the names that differ. Since values depend only on field position and
 * element index, separate processes can build the same record independently.
 */
#include "support_runstate.h"

#include <cmath>
#include <cstring>

namespace vxtest {

namespace {

struct Filler {
    // Counts the fields visited, starting at 1, and seeds their values; changing the visiting
    // order changes the contents.
    int field = 0;

    static uint32_t mix(uint32_t a, uint32_t b) {
        uint32_t h = a * 2654435761u ^ (b + 0x9E3779B9u + (a << 6) + (a >> 2));
        h ^= h >> 15;
        h *= 2246822519u;
        h ^= h >> 13;
        return h;
    }
    // Zero is replaced by 1, so a filled integer never looks like an empty one.
    void set(int16_t& v, size_t i) { v = static_cast<int16_t>(mix(field, static_cast<uint32_t>(i)) & 0xFFFF); if (v == 0) v = 1; }
    void set(float& v, size_t i) {
        const uint32_t h = mix(field, static_cast<uint32_t>(i));
        // The low 23 bits give a mantissa from 1 up to but not including 2, and the exponent runs
        // from -125 to 124, so the result is always a normal, nonzero float.
        const float mant = 1.0f + static_cast<float>(h & 0x7FFFFF) / 8388608.0f;
        const int exp = static_cast<int>((h >> 23) % 250) - 125;  // within the program single's range
        v = std::ldexp(mant, exp) * ((h & 0x80000000u) ? -1.0f : 1.0f);
    }
    void set(std::string& s, size_t i) {
        const uint32_t h = mix(field, static_cast<uint32_t>(i));
        // Lengths run from 1 to 70, so no text is empty at this stage.
        const size_t len = 1 + h % 70;
        s.clear();
        for (size_t j = 0; j < len; ++j) s += static_cast<char>((h >> 8) + j * 29 + i * 13);
    }
    template <size_t N>
    void set(vx::Table<uint8_t, N>& bytes, size_t) {
        // Values wrap modulo 256; field 1 starts 38, 49, 60.
        for (size_t j = 0; j < N; ++j) bytes[j] = static_cast<uint8_t>(field * 37 + j * 11 + 1);
    }
    template <class T, size_t N>
    void set(vx::Table<T, N>& items, size_t) {
        for (size_t i = 0; i < N; ++i) set(items[i], i);
    }
    template <class T>
    void operator()(const char*, T& f) {
        ++field;
        set(f, 0);
    }
};

struct Imager {
    std::vector<std::pair<std::string, std::string>>& out;
    // Copying raw memory lets the comparison tell 0.0 from -0.0, which == on floats would not.
    static std::string bits(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
    void add(const std::string& name, const int16_t& v) { out.emplace_back(name, bits(&v, 2)); }
    void add(const std::string& name, const float& v) { out.emplace_back(name, bits(&v, 4)); }
    void add(const std::string& name, const std::string& v) { out.emplace_back(name, "text:" + v); }
    template <size_t N>
    void add(const std::string& name, const vx::Table<uint8_t, N>& bytes) { out.emplace_back(name, bits(bytes.data(), N)); }
    template <class T, size_t N>
    void add(const std::string& name, const vx::Table<T, N>& items) {
        // Each element gets its own entry, such as "code_table[0]", whereas a byte table is a
        // single entry.
        for (size_t i = 0; i < N; ++i) add(name + "[" + std::to_string(i) + "]", items[i]);
    }
    template <class T>
    void operator()(const char* name, const T& f) { add(name, f); }
};

}  // namespace

void fill_distinctive(vx::RunState& s) {
    // The general fill must come first, because the assignments below overwrite selected elements.
    Filler f;
    vx::for_each_field(s, f);
    // The edges of the ranges.
    s.home_path = "C:\\";
    s.third_path.clear();
    s.work_file.assign(32767, 'W');
    s.work_file[0] = '\0';
    s.work_file[32766] = '\x1A';
    s.plan_db_file = "P0007.DBS";
    s.screen_file[10] = std::string(32, 'a') + std::string(31, 'b') + '\xFF';
    s.name_table[0] = "..none..";
    s.code_table[0] = -32768;
    s.code_table[vx::CODE_LIMIT] = 32767;
    s.value_table[0] = 1E+38f;
    s.value_table[1] = -1E+38f;
    s.value_table[2] = 1.192093E-07f;
    // This lies below the smallest normal IEEE float, 2^-126, so flushing subnormals to zero would
    // show up as a difference.
    s.value_table[3] = 0x1p-128f;           // the smallest program single
    s.value_table[4] = 0x1.fffffep126f;     // the largest program single
    s.value_table[vx::VALUE_LIMIT] = -2.5f;
    s.epsilon = 1.192093E-07f;
    s.plan_number = 7;
}

std::vector<std::pair<std::string, std::string>> field_images(const vx::RunState& s) {
    std::vector<std::pair<std::string, std::string>> out;
    Imager im{out};
    vx::for_each_field(s, im);
    return out;
}

std::vector<std::string> differences(const vx::RunState& a, const vx::RunState& b) {
    const auto ia = field_images(a);
    const auto ib = field_images(b);
    std::vector<std::string> diff;
    // Both lists follow the same field order and fixed table sizes, so equal positions mean the
    // same element.
    for (size_t i = 0; i < ia.size() && i < ib.size(); ++i) {
        if (ia[i] != ib[i]) diff.push_back(ia[i].first);
    }
    return diff;
}

}  // namespace vxtest

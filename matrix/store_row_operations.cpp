// The two row operations of the simplex method: a part of a row divided by
// the pivot, and a multiple of the pivot row taken from another row. Both are
// one pass over the entries in the range, block by block (store_state.h).
#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "matrix/matrix.h"
#include "matrix/store_state.h"

namespace vx {

using namespace matrix_store;

void matrix_divide_range(const int16_t& row, const int16_t& first_col, const int16_t& last_col,
                         const double& divisor) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, row) || !column_in_range(s, first_col) || !column_in_range(s, last_col)) return;
    const Argument arg = take_in(s, divisor);
    if (arg.zero) return;
    const double d = decode(s, arg.stored);
    const ValueRules rules = rules_of(s);
    // one pass over the row's entries in the range
    for (int b = first_col >> BLOCK_SHIFT; b <= (last_col >> BLOCK_SHIFT); ++b) {
        const uint16_t id = directory_word(s, row, b);
        if (id == 0) continue;
        uint64_t* v = block_values(s, id - 1);
        for (uint64_t lanes = s.flags[id - 1] & lanes_in_range(b, first_col, last_col); lanes != 0; lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            v[lane] = at_or_below_threshold(rules, v[lane]) ? 0 : thresholded(rules, encode(rules, decode(rules, v[lane]) / d));
        }
    }
}

namespace {

// The source term -(v x factor) of a source value, or 0 when v or the
// product is at or below the zero threshold (no term).
inline uint64_t update_term(const ValueRules& r, uint64_t v, double f) {
    if (at_or_below_threshold(r, v)) return 0;
    const uint64_t w = encode(r, decode(r, v) * f);
    if (at_or_below_threshold(r, w)) return 0;
    return w ^ r.sign_mask;
}

// Whether the row update leaves the store within its bound: the entries it
// would add are counted before anything changes. Only near the bound are the
// terms themselves looked at.
bool update_fits(Store& s, int target, int source, int first, int last, double f) {
    if (s.entries + s.row_entries[static_cast<size_t>(source)] <= MATRIX_ENTRY_LIMIT) return true;
    int possible = 0;
    for (int b = first >> BLOCK_SHIFT; b <= (last >> BLOCK_SHIFT); ++b) {
        const uint16_t sid = directory_word(s, source, b);
        if (sid == 0) continue;
        const uint16_t tid = directory_word(s, target, b);
        possible += std::popcount(s.flags[sid - 1] & lanes_in_range(b, first, last) & ~(tid == 0 ? 0 : s.flags[tid - 1]));
    }
    if (s.entries + possible <= MATRIX_ENTRY_LIMIT) return true;
    int added = 0;
    for (int b = first >> BLOCK_SHIFT; b <= (last >> BLOCK_SHIFT); ++b) {
        const uint16_t sid = directory_word(s, source, b);
        if (sid == 0) continue;
        const uint16_t tid = directory_word(s, target, b);
        const uint64_t* sv = block_values(s, sid - 1);
        uint64_t lanes = s.flags[sid - 1] & lanes_in_range(b, first, last) & ~(tid == 0 ? 0 : s.flags[tid - 1]);
        for (; lanes != 0; lanes &= lanes - 1) added += update_term(rules_of(s), sv[std::countr_zero(lanes)], f) != 0;
    }
    return s.entries + added <= MATRIX_ENTRY_LIMIT;
}

// A row update of one whole block in IEEE mode takes all 64 lanes in one pass
// when the source block holds at least this many entries in it, else only the
// lanes of the source's entries.
constexpr int LANE_PASS_ENTRIES = 8;

#if defined(__SSE2__)
// The IEEE row update of a whole target block from a whole source block (the
// two may be one), two lanes at a time in the processor's SSE2 registers (on
// every x86-64), lane by lane the steps of update_term and the sum: the term
// -(v x factor) when neither v nor the product is at or below the threshold
// (whose sign is clear; "not at or below" holds for a NaN too, as in the
// comparison of magnitude bits), then target + term with the threshold
// applied. A lane without a source entry holds 0 and has no term; a lane
// without a target entry holds 0 and takes the term itself (0 + x = x), so
// that only the stored flags of the new entries are left to set. `lanes` is a
// multiple of 4.
void update_lanes(uint64_t* target, const uint64_t* source, int lanes, double f, double threshold) {
    const __m128d sign = _mm_castsi128_pd(_mm_set1_epi64x(static_cast<int64_t>(IEEE_SIGN_BIT)));
    const __m128d factor = _mm_set1_pd(f);
    const __m128d limit = _mm_set1_pd(threshold);
    auto pair = [&](int i) {
        const __m128d v = _mm_castsi128_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
        const __m128d t = _mm_castsi128_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i)));
        const __m128d w = _mm_mul_pd(v, factor);
        const __m128d sum = _mm_add_pd(t, _mm_xor_pd(w, sign));
        // both magnitudes above the threshold: the smaller of the two is (a
        // NaN product comes only from a NaN v, and the minimum of two NaNs
        // is a NaN, "not at or below" as the magnitude bits compare)
        const __m128d has_term = _mm_cmpnle_pd(_mm_min_pd(_mm_andnot_pd(sign, v), _mm_andnot_pd(sign, w)), limit);
        const __m128d kept = _mm_and_pd(_mm_cmpnle_pd(_mm_andnot_pd(sign, sum), limit), has_term);
        const __m128d out = _mm_or_pd(_mm_and_pd(sum, kept), _mm_andnot_pd(has_term, t));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_castpd_si128(out));
    };
    for (int i = 0; i < lanes; i += 4) {
        pair(i);
        pair(i + 2);
    }
}

// The same steps four lanes at a time in the AVX registers, on a processor
// that has them (looked up when the program runs: the build assumes only
// SSE2). The same IEEE operations lane by lane, so the same value bits.
__attribute__((target("avx"))) void update_lanes_avx(uint64_t* target, const uint64_t* source, int lanes, double f,
                                                     double threshold) {
    const __m256d sign = _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<int64_t>(IEEE_SIGN_BIT)));
    const __m256d factor = _mm256_set1_pd(f);
    const __m256d limit = _mm256_set1_pd(threshold);
    for (int i = 0; i < lanes; i += 4) {
        const __m256d v = _mm256_loadu_pd(reinterpret_cast<const double*>(source + i));
        const __m256d t = _mm256_loadu_pd(reinterpret_cast<const double*>(target + i));
        const __m256d w = _mm256_mul_pd(v, factor);
        const __m256d sum = _mm256_add_pd(t, _mm256_xor_pd(w, sign));
        const __m256d has_term =
            _mm256_cmp_pd(_mm256_min_pd(_mm256_andnot_pd(sign, v), _mm256_andnot_pd(sign, w)), limit, _CMP_NLE_US);
        const __m256d kept = _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, sum), limit, _CMP_NLE_US), has_term);
        const __m256d out = _mm256_or_pd(_mm256_and_pd(sum, kept), _mm256_andnot_pd(has_term, t));
        _mm256_storeu_pd(reinterpret_cast<double*>(target + i), out);
    }
}

// The whole-block update of this processor.
using LanePass = void (*)(uint64_t*, const uint64_t*, int, double, double);
const LanePass lane_pass_of_processor = __builtin_cpu_supports("avx") ? update_lanes_avx : update_lanes;

constexpr bool HAS_LANE_PASS = true;
#else
void update_lanes(uint64_t*, const uint64_t*, int, double, double) {}
const auto lane_pass_of_processor = update_lanes;
constexpr bool HAS_LANE_PASS = false;  // the entry by entry pass gives the same
#endif

}  // namespace

// target(c) := target(c) - factor x source(c) for c in the range. The
// step-by-step rule searches both rows afresh for every column because its
// insertions move entries; here nothing moves, so one pass over the source
// row's entries in the range gives the same values and entries: each column
// is touched once, and its source value is read before its target is
// written (which matters when the two rows are one).
void matrix_update_row(const int16_t& target_row, const int16_t& source_row, const int16_t& first_col,
                       const int16_t& last_col, const double& factor) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, target_row) || !row_in_range(s, source_row) || !column_in_range(s, first_col) ||
        !column_in_range(s, last_col))
        return;
    const Argument arg = take_in(s, factor);
    if (arg.zero) return;
    const double f = decode(s, arg.stored);
    if (!update_fits(s, target_row, source_row, first_col, last_col, f)) {
        refuse_overflow(s);  // the row update as a whole: the store stays as it was
        return;
    }
    const ValueRules rules = rules_of(s);
    const bool lane_pass = HAS_LANE_PASS && s.encoding == Encoding::ieee && (s.zero_threshold & IEEE_SIGN_BIT) == 0;
    const double threshold = std::bit_cast<double>(s.zero_threshold);
    for (int b = first_col >> BLOCK_SHIFT; b <= (last_col >> BLOCK_SHIFT); ++b) {
        const uint16_t sid = directory_word(s, source_row, b);
        if (sid == 0) continue;
        const uint64_t* sv = block_values(s, sid - 1);
        const uint64_t in_range = lanes_in_range(b, first_col, last_col);
        uint64_t lanes = s.flags[sid - 1] & in_range;
        uint16_t tid = directory_word(s, target_row, b);
        if (lane_pass && tid != 0 && std::popcount(lanes) >= LANE_PASS_ENTRIES &&
            in_range == lanes_in_range(b, 0, s.columns - 1)) {
            const uint64_t fresh = lanes & ~s.flags[tid - 1];
            uint64_t* tv = block_values(s, tid - 1);
            // the lanes up to the last column, four at a time (the rest hold 0)
            const int used = std::min(BLOCK_COLUMNS, (s.columns - b * BLOCK_COLUMNS + 3) & ~3);
            lane_pass_of_processor(tv, sv, used, f, threshold);
            // the lanes that gained a term are new entries
            for (uint64_t l = fresh; l != 0; l &= l - 1) {
                const int lane = std::countr_zero(l);
                if (tv[lane] == 0) continue;
                s.flags[tid - 1] |= uint64_t{1} << lane;
                ++s.row_entries[static_cast<size_t>(target_row)];
                ++s.entries;
            }
            continue;
        }
        for (; lanes != 0; lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            const uint64_t term = update_term(rules, sv[lane], f);
            if (term == 0) continue;
            if (tid != 0 && ((s.flags[tid - 1] >> lane) & 1) != 0) {
                uint64_t& t = block_values(s, tid - 1)[lane];
                t = thresholded(rules, encode(rules, decode(rules, t) + decode(rules, term)));
            } else {
                insert_cell(s, target_row, b * BLOCK_COLUMNS + lane, term);
                tid = directory_word(s, target_row, b);
            }
        }
    }
}

}  // namespace vx

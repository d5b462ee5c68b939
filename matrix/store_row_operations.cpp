// The two row operations of the simplex method: a part of a row divided by
// the pivot, and a multiple of the pivot row taken from another row. Both are
// one pass over the entries in the range, block by block (store_state.h).
#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "matrix/matrix.h"
#include "matrix/store_state.h"

namespace vx {

using namespace matrix_store;

namespace {

// The source term -(v x factor) of a source value, or 0 when v or the
// product is at or below the zero threshold (no term).
template <typename Rules>
inline uint64_t update_term(const Rules& r, uint64_t v, double f) {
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
        const uint16_t tid = directory_word(s, target, b);
        possible += std::popcount(s.flags[sid] & lanes_in_range(b, first, last) & ~s.flags[tid]);
    }
    if (s.entries + possible <= MATRIX_ENTRY_LIMIT) return true;
    int added = 0;
    for (int b = first >> BLOCK_SHIFT; b <= (last >> BLOCK_SHIFT); ++b) {
        const uint16_t sid = directory_word(s, source, b);
        const uint16_t tid = directory_word(s, target, b);
        const uint64_t* sv = block_values(s, sid);
        uint64_t lanes = s.flags[sid] & lanes_in_range(b, first, last) & ~s.flags[tid];
        for (; lanes != 0; lanes &= lanes - 1) added += update_term(rules_of(s), sv[std::countr_zero(lanes)], f) != 0;
    }
    return s.entries + added <= MATRIX_ENTRY_LIMIT;
}

// The row update entry by entry, in either encoding: for each source entry
// in the range its term, added to the target's entry or made a new entry.
// The target block is made at its first new entry. Gives the entries added.
int update_entries(Store& s, int target, int source, int first, int last, double f) {
    const ValueRules rules = rules_of(s);
    int added = 0;
    for (int b = first >> BLOCK_SHIFT; b <= (last >> BLOCK_SHIFT); ++b) {
        const uint16_t sid = directory_word(s, source, b);
        uint64_t lanes = s.flags[sid] & lanes_in_range(b, first, last);
        if (lanes == 0) continue;
        uint16_t tid = directory_word(s, target, b);
        const uint64_t* sv = block_values(s, sid);
        uint64_t* tv = block_values(s, tid);
        uint64_t stored = s.flags[tid];  // the target's flags, written back below
        for (; lanes != 0; lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            const uint64_t term = update_term(rules, sv[lane], f);
            if (term == 0) continue;
            if (((stored >> lane) & 1) != 0) {
                tv[lane] = thresholded(rules, encode(rules, decode(rules, tv[lane]) + decode(rules, term)));
                continue;
            }
            if (tid == 0) {
                tid = make_block(s, target, b);
                tv = block_values(s, tid);
            }
            tv[lane] = term;
            stored |= uint64_t{1} << lane;
            ++added;
        }
        if (tid != 0) s.flags[tid] = stored;
    }
    return added;
}

// A row with fewer entries is divided entry by entry in every pass.
constexpr int DIVIDE_PASS_ENTRIES = 64;

// The division entry by entry, in either encoding: each entry in the range
// := entry / d, 0 when the entry or the quotient is at or below the zero
// threshold.
inline void divide_entries(Store& s, int row, int first, int last, double d) {
    const ValueRules rules = rules_of(s);
    for (int b = first >> BLOCK_SHIFT; b <= (last >> BLOCK_SHIFT); ++b) {
        const uint16_t id = directory_word(s, row, b);
        uint64_t* v = block_values(s, id);
        for (uint64_t lanes = s.flags[id] & lanes_in_range(b, first, last); lanes != 0; lanes &= lanes - 1) {
            const int lane = std::countr_zero(lanes);
            v[lane] = at_or_below_threshold(rules, v[lane]) ? 0 : thresholded(rules, encode(rules, decode(rules, v[lane]) / d));
        }
    }
}

#if defined(__SSE2__)
// The IEEE row update four lanes at a time, in the processor's vector
// registers, lane by lane the steps of update_term and the sum: the term
// -(v x factor) when neither v nor the product is at or below the threshold
// (whose sign is clear; "not at or below" holds for a NaN too, as in the
// comparison of magnitude bits), then target + term with the threshold
// applied. The smaller of the two magnitudes is that of v when |factor| >=
// 1 and that of the product when |factor| < 1 (rounding keeps the order; for
// a NaN v both are NaNs), so Small (|factor| < 1) says which one to compare.
// A lane without a source entry holds 0 and has no term; a lane without a
// target entry holds 0 and takes the term itself (0 + x = x), so that only
// the stored flags of the new entries are left to set. The lanes outside the
// range (the clear bits of the group's 4-bit mask) keep their target. Each
// gives the lanes that had a term as bits 0..3.

// The division likewise: v / d where neither v nor the quotient is at or
// below the threshold, else 0 (a lane without an entry holds 0 and stays 0).

// The 4-bit masks as four 64-bit lanes of all ones or zeros.
struct GroupMasks {
    alignas(32) uint64_t lanes[16][4];
};
constexpr GroupMasks make_group_masks() {
    GroupMasks m{};
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 4; ++i) m.lanes[k][i] = ((k >> i) & 1) != 0 ? ~uint64_t{0} : 0;
    return m;
}
constexpr GroupMasks GROUP_MASKS = make_group_masks();

// Two lanes in the SSE2 registers of every x86-64.
struct Sse2Lanes {
    struct Constants {
        __m128d sign, operand, limit;  // operand: the factor or the divisor
    };
    static Constants constants(double f, double threshold) {
        return Constants{_mm_castsi128_pd(_mm_set1_epi64x(static_cast<int64_t>(IEEE_SIGN_BIT))), _mm_set1_pd(f),
                         _mm_set1_pd(threshold)};
    }
    template <bool Small, bool Masked>
    static unsigned update_pair(uint64_t* target, const uint64_t* source, const uint64_t* mask, const Constants& k) {
        const __m128d v = _mm_castsi128_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
        const __m128d t = _mm_castsi128_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(target)));
        const __m128d w = _mm_mul_pd(v, k.operand);
        const __m128d sum = _mm_add_pd(t, _mm_xor_pd(w, k.sign));
        __m128d has_term = _mm_cmpnle_pd(_mm_andnot_pd(k.sign, Small ? w : v), k.limit);
        if constexpr (Masked)
            has_term = _mm_and_pd(has_term, _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(mask))));
        const __m128d kept = _mm_and_pd(_mm_cmpnle_pd(_mm_andnot_pd(k.sign, sum), k.limit), has_term);
        const __m128d out = _mm_or_pd(_mm_and_pd(sum, kept), _mm_andnot_pd(has_term, t));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_castpd_si128(out));
        return static_cast<unsigned>(_mm_movemask_pd(has_term));
    }
    template <bool Masked>
    static void divide_pair(uint64_t* values, const uint64_t* mask, const Constants& k) {
        const __m128d v = _mm_castsi128_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values)));
        const __m128d q = _mm_div_pd(v, k.operand);
        const __m128d kept = _mm_and_pd(_mm_cmpnle_pd(_mm_andnot_pd(k.sign, v), k.limit),
                                        _mm_cmpnle_pd(_mm_andnot_pd(k.sign, q), k.limit));
        __m128d out = _mm_and_pd(q, kept);
        if constexpr (Masked) {
            const __m128d m = _mm_castsi128_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)));
            out = _mm_or_pd(_mm_and_pd(out, m), _mm_andnot_pd(m, v));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values), _mm_castpd_si128(out));
    }
    template <bool Masked>
    static void divide_group(uint64_t* values, unsigned mask, const Constants& k) {
        const uint64_t* m = GROUP_MASKS.lanes[mask];
        divide_pair<Masked>(values, m, k);
        divide_pair<Masked>(values + 2, m + 2, k);
    }
    template <bool Small, bool Masked, bool Terms>
    static unsigned update_group(uint64_t* target, const uint64_t* source, unsigned mask, const Constants& k) {
        const uint64_t* m = GROUP_MASKS.lanes[mask];
        const unsigned low = update_pair<Small, Masked>(target, source, m, k);
        const unsigned high = update_pair<Small, Masked>(target + 2, source + 2, m + 2, k);
        return Terms ? low | (high << 2) : 0;
    }
};

// Four lanes in the AVX2 registers, on a processor that has them (looked up
// when the program runs: the build assumes only SSE2). The same IEEE
// operations lane by lane, so the same value bits; the last step is a blend.
struct Avx2Lanes {
    struct Constants {
        __m256d sign, operand, limit;  // operand: the factor or the divisor
    };
    __attribute__((target("avx2"))) static Constants constants(double f, double threshold) {
        return Constants{_mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<int64_t>(IEEE_SIGN_BIT))),
                         _mm256_set1_pd(f), _mm256_set1_pd(threshold)};
    }
    template <bool Masked>
    __attribute__((target("avx2"))) static void divide_group(uint64_t* values, unsigned mask, const Constants& k) {
        const __m256d v = _mm256_loadu_pd(reinterpret_cast<const double*>(values));
        const __m256d q = _mm256_div_pd(v, k.operand);
        const __m256d kept = _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(k.sign, v), k.limit, _CMP_NLE_US),
                                           _mm256_cmp_pd(_mm256_andnot_pd(k.sign, q), k.limit, _CMP_NLE_US));
        __m256d out = _mm256_and_pd(q, kept);
        if constexpr (Masked)
            out = _mm256_blendv_pd(v, out, _mm256_load_pd(reinterpret_cast<const double*>(GROUP_MASKS.lanes[mask])));
        _mm256_storeu_pd(reinterpret_cast<double*>(values), out);
    }
    template <bool Small, bool Masked, bool Terms>
    __attribute__((target("avx2"))) static unsigned update_group(uint64_t* target, const uint64_t* source,
                                                                 unsigned mask, const Constants& k) {
        const __m256d v = _mm256_loadu_pd(reinterpret_cast<const double*>(source));
        const __m256d t = _mm256_loadu_pd(reinterpret_cast<const double*>(target));
        const __m256d w = _mm256_mul_pd(v, k.operand);
        const __m256d sum = _mm256_add_pd(t, _mm256_xor_pd(w, k.sign));
        __m256d has_term = _mm256_cmp_pd(_mm256_andnot_pd(k.sign, Small ? w : v), k.limit, _CMP_NLE_US);
        if constexpr (Masked)
            has_term = _mm256_and_pd(has_term, _mm256_load_pd(reinterpret_cast<const double*>(GROUP_MASKS.lanes[mask])));
        const __m256d kept = _mm256_and_pd(sum, _mm256_cmp_pd(_mm256_andnot_pd(k.sign, sum), k.limit, _CMP_NLE_US));
        _mm256_storeu_pd(reinterpret_cast<double*>(target), _mm256_blendv_pd(t, kept, has_term));
        return Terms ? static_cast<unsigned>(_mm256_movemask_pd(has_term)) : 0;
    }
};

// The groups of four lanes of a block that hold a lane of `lanes`: bit 4k
// set when lanes 4k..4k+3 hold one.
inline uint64_t groups_of(uint64_t lanes) {
    return (lanes | (lanes >> 1) | (lanes >> 2) | (lanes >> 3)) & 0x1111111111111111ull;
}

// A block with more groups than this to update is taken group after group
// from its first to its last one, the empty ones too.
constexpr int DENSE_GROUPS = 8;

// Calls group(i) for the first lane i of each group of four lanes that holds
// a lane of `lanes` (of every group from the first to the last of them when
// there are many).
template <typename Group>
inline void for_each_group(uint64_t lanes, Group group) {
    const uint64_t groups = groups_of(lanes);
    if (std::popcount(groups) > DENSE_GROUPS) {
        const int end = BLOCK_COLUMNS - std::countl_zero(groups);
        for (int i = std::countr_zero(groups); i < end; i += 4) group(i);
    } else {
        for (uint64_t left = groups; left != 0; left &= left - 1) group(std::countr_zero(left));
    }
}

// One block's update: the groups that hold a source lane of `lanes` (all of
// them from the first to the last when there are many: a lane in the range
// without a source entry holds 0 and has no term). Masked: the lanes out of
// `in_range` keep their target. Terms: gives the lanes that had a term (else
// 0, for a target that holds every lane of the source already).
template <typename Lanes, bool Small, bool Masked, bool Terms>
inline uint64_t update_block(uint64_t* tv, const uint64_t* sv, uint64_t lanes, uint64_t in_range,
                             const typename Lanes::Constants& k) {
    uint64_t terms = 0;
    for_each_group(lanes, [&](int i) {
        const auto mask = static_cast<unsigned>((in_range >> i) & 15);
        terms |= static_cast<uint64_t>(Lanes::template update_group<Small, Masked, Terms>(tv + i, sv + i, mask, k)) << i;
    });
    return terms;
}

// The IEEE division block by block, the groups of four lanes that hold an
// entry in the range.
template <typename Lanes>
inline void divide_blocks(Store& s, int row, int first, int last, double d) {
    const typename Lanes::Constants k = Lanes::constants(d, std::bit_cast<double>(s.zero_threshold));
    for (int b = first >> BLOCK_SHIFT; b <= (last >> BLOCK_SHIFT); ++b) {
        const uint16_t id = directory_word(s, row, b);
        uint64_t* v = block_values(s, id);
        // (only the first and the last block may be cut by the range)
        const uint64_t in_range = lanes_in_range(b, first, last);
        if (in_range != ~uint64_t{0}) {
            for_each_group(s.flags[id] & in_range, [&](int i) {
                Lanes::template divide_group<true>(v + i, static_cast<unsigned>((in_range >> i) & 15), k);
            });
        } else {
            for_each_group(s.flags[id], [&](int i) { Lanes::template divide_group<false>(v + i, 0, k); });
        }
    }
}

// The IEEE row update block by block. A target block that does not exist is
// made for the pass and taken back when no lane gained a term. Gives the
// entries added.
template <typename Lanes, bool Small>
inline int update_blocks(Store& s, int target, int source, int first, int last, double f) {
    const typename Lanes::Constants k = Lanes::constants(f, std::bit_cast<double>(s.zero_threshold));
    int added = 0;
    const int first_block = first >> BLOCK_SHIFT;
    const int last_block = last >> BLOCK_SHIFT;
    for (int b = first_block; b <= last_block; ++b) {
        const uint64_t in_range = lanes_in_range(b, first, last);
        const bool cut = in_range != ~uint64_t{0};  // (only the first and the last block may be)
        const uint16_t sid = directory_word(s, source, b);
        const uint64_t lanes = s.flags[sid] & in_range;
        if (lanes == 0) continue;
        uint16_t tid = directory_word(s, target, b);
        const bool trial = tid == 0;
        if (trial) tid = make_block(s, target, b);
        const uint64_t* sv = block_values(s, sid);
        uint64_t* tv = block_values(s, tid);
        uint64_t terms = 0;
        if (cut) {
            terms = update_block<Lanes, Small, true, true>(tv, sv, lanes, in_range, k);
        } else if ((lanes & ~s.flags[tid]) != 0) {
            terms = update_block<Lanes, Small, false, true>(tv, sv, lanes, in_range, k);
        } else {
            // every source lane is a target entry already: no flag to set
            update_block<Lanes, Small, false, false>(tv, sv, lanes, in_range, k);
            continue;
        }
        if (trial && terms == 0) {
            // no entry gained: the block is taken back (every lane still 0)
            directory_word(s, target, b) = 0;
            s.flags.pop_back();
            s.blocks.pop_back();
            continue;
        }
        added += std::popcount(terms & ~s.flags[tid]);
        s.flags[tid] |= terms;
    }
    return added;
}

template <typename Lanes>
inline int update_blocks_of(Store& s, int target, int source, int first, int last, double f) {
    return std::fabs(f) < 1 ? update_blocks<Lanes, true>(s, target, source, first, last, f)
                            : update_blocks<Lanes, false>(s, target, source, first, last, f);
}

int update_blocks_sse2(Store& s, int target, int source, int first, int last, double f) {
    return update_blocks_of<Sse2Lanes>(s, target, source, first, last, f);
}
__attribute__((target("avx2"), flatten)) int update_blocks_avx2(Store& s, int target, int source, int first,
                                                               int last, double f) {
    return update_blocks_of<Avx2Lanes>(s, target, source, first, last, f);
}
void divide_blocks_sse2(Store& s, int row, int first, int last, double d) {
    divide_blocks<Sse2Lanes>(s, row, first, last, d);
}
__attribute__((target("avx2"), flatten)) void divide_blocks_avx2(Store& s, int row, int first, int last, double d) {
    divide_blocks<Avx2Lanes>(s, row, first, last, d);
}

#else
// (the entry by entry passes give the same)
int update_blocks_sse2(Store& s, int target, int source, int first, int last, double f) {
    return update_entries(s, target, source, first, last, f);
}
void divide_blocks_sse2(Store& s, int row, int first, int last, double d) { divide_entries(s, row, first, last, d); }
#endif

// The passes of the row operations that compare magnitudes as doubles
// (chosen at the first row operation).
struct Passes {
    int (*update)(Store&, int, int, int, int, double);
    void (*divide)(Store&, int, int, int, double);
};
Passes ieee_passes{nullptr, nullptr};

Passes passes_of(RowPass pass) {
    switch (pass) {
        case RowPass::entries:
            return Passes{update_entries, divide_entries};
        case RowPass::sse2:
            return Passes{update_blocks_sse2, divide_blocks_sse2};
        case RowPass::avx2:
#if defined(__SSE2__)
            __builtin_cpu_init();
            if (__builtin_cpu_supports("avx2")) return Passes{update_blocks_avx2, divide_blocks_avx2};
#endif
            return Passes{nullptr, nullptr};
    }
    return Passes{nullptr, nullptr};
}

// The passes for the store: those of the processor (or the chosen ones) in
// IEEE mode with a threshold whose sign is clear, else entry by entry (the
// block passes compare magnitudes as doubles, which a threshold with its sign
// bit set would not order as its bits do).
Passes passes_for(const Store& s) {
    if (ieee_passes.update == nullptr) choose_row_pass(fastest_row_pass());
    const bool by_blocks = s.encoding == Encoding::ieee && (s.zero_threshold & IEEE_SIGN_BIT) == 0;
    return by_blocks ? ieee_passes : Passes{update_entries, divide_entries};
}

}  // namespace

namespace matrix_store {

RowPass fastest_row_pass() { return passes_of(RowPass::avx2).update != nullptr ? RowPass::avx2 : RowPass::sse2; }

bool choose_row_pass(RowPass pass) {
    const Passes chosen = passes_of(pass);
    if (chosen.update != nullptr) ieee_passes = chosen;
    return chosen.update != nullptr;
}

}  // namespace matrix_store

void matrix_divide_range(const int16_t& row, const int16_t& first_col, const int16_t& last_col,
                         const double& divisor) {
    Store& s = the_store();
    end_walk(s);
    if (!row_in_range(s, row) || !column_in_range(s, first_col) || !column_in_range(s, last_col)) return;
    const Argument arg = take_in(s, divisor);
    if (arg.zero) return;
    // one pass over the row's entries in the range: four lanes at a time
    // in a row of many
    const double d = decode(s, arg.stored);
    if (s.row_entries[static_cast<size_t>(row)] >= DIVIDE_PASS_ENTRIES)
        passes_for(s).divide(s, row, first_col, last_col, d);
    else
        divide_entries(s, row, first_col, last_col, d);
}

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
    const int added = passes_for(s).update(s, target_row, source_row, first_col, last_col, f);
    s.row_entries[static_cast<size_t>(target_row)] += added;
    s.entries += added;
}

}  // namespace vx

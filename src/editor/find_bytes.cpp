/*
 * Finds the first place where a short byte string lies in a buffer, optionally treating a-z as
 * A-Z. Both entry points go through find, which checks the lengths, folds the needle once and
 * picks a search by template argument. The searches test the needle's first and last byte at 32
 * positions at a time and hand survivors to same in ascending order, so the first success is the
 * lowest index.
 */
#include "editor/find_bytes.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Sixteen bytes in one register, through the compiler's vector types (SSE2 or NEON).
typedef uint8_t v16 __attribute__((vector_size(16)));

inline v16 load(const uint8_t* p) {
    v16 v;
    // memcpy permits any alignment of p; the searches load from arbitrary offsets.
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline v16 splat(uint8_t b) {
    v16 v = {};
    return v + b;
}

inline uint8_t fold_byte(uint8_t c) {
    // The subtraction wraps in eight bits, so one compare covers both ends of a-z: 'b' (0x62)
    // gives 1 and becomes 0x42, '{' gives 26 and stays, 'A' wraps to 224 and stays.
    return static_cast<uint8_t>(c - (static_cast<uint8_t>(c - 'a') < 26 ? 0x20 : 0));
}

inline v16 fold_vector(v16 v) {
    // A true lane compares to 0xFF, so the AND below leaves 0x20 for lowercase letters and 0
    // elsewhere.
    const v16 lower = (v16)((v - static_cast<uint8_t>('a')) < static_cast<uint8_t>(26));
    return v - (lower & static_cast<uint8_t>(0x20));
}

template <bool Fold> bool same(const uint8_t* p, const uint8_t* needle, size_t length) {
    if (!Fold) return std::memcmp(p, needle, length) == 0;
    // Only the hay side is folded here; a needle still holding a lowercase letter could not match.
    for (size_t k = 0; k < length; ++k)
        if (fold_byte(p[k]) != needle[k]) return false;
    return true;
}

// Positions whose first and last byte both fit are few; only those are compared whole.
// The needle is already folded when Fold is set.
template <bool Fold>
ptrdiff_t search(const uint8_t* hay, size_t n, const uint8_t* needle, size_t length) {
    // Needs 1 <= length and n >= last, or these subtractions wrap. With n = last there are no
    // candidates and the result is -1.
    const size_t last = length - 1;
    const size_t candidates = n - last;
    const v16 first_byte = splat(needle[0]);
    const v16 last_byte = splat(needle[last]);
    size_t i = 0;
    // The bound also covers the loads at + last: i + 32 <= n - last keeps their final byte inside
    // hay.
    for (; i + 32 <= candidates; i += 32) {
        v16 a0 = load(hay + i), b0 = load(hay + i + last);
        v16 a1 = load(hay + i + 16), b1 = load(hay + i + 16 + last);
        if (Fold) {
            a0 = fold_vector(a0);
            b0 = fold_vector(b0);
            a1 = fold_vector(a1);
            b1 = fold_vector(b1);
        }
        const v16 hits[2] = {(v16)((a0 == first_byte) & (b0 == last_byte)),
                             (v16)((a1 == first_byte) & (b1 == last_byte))};
        uint64_t lanes[4];
        std::memcpy(lanes, hits, sizeof lanes);
        if ((lanes[0] | lanes[1] | lanes[2] | lanes[3]) == 0) continue;
        for (size_t h = 0; h < 4; ++h) {
            for (uint64_t bits = lanes[h]; bits != 0;) {
                // In little-endian order the lowest set bit belongs to the lowest address. A hit
                // fills a whole byte, so bit 16 means k = 2; with i = 32 and h = 1 the position is
                // 42.
                const unsigned k = static_cast<unsigned>(__builtin_ctzll(bits)) / 8;
                const size_t at = i + h * 8 + k;
                // The first byte has already matched. For a one-byte needle last is 0 and the
                // empty comparison succeeds.
                if (same<Fold>(hay + at + 1, needle + 1, last)) return static_cast<ptrdiff_t>(at);
                // All eight bits of the hit must go, or the same position would be tried again.
                bits &= ~(0xFFull << (8 * k));
            }
        }
    }
    // Fewer than 32 candidates remain, too few for another full round.
    for (; i < candidates; ++i)
        if ((Fold ? fold_byte(hay[i]) : hay[i]) == needle[0] &&
            same<Fold>(hay + i + 1, needle + 1, last))
            return static_cast<ptrdiff_t>(i);
    return -1;
}

#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline __m256i fold32(__m256i v) {
    const __m256i x = _mm256_sub_epi8(v, _mm256_set1_epi8('a'));
    // AVX2 has no unsigned byte less-than, so x <= 25 is tested as min(x, 25) == x.
    const __m256i lower = _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(25)), x);
    return _mm256_sub_epi8(v, _mm256_and_si256(lower, _mm256_set1_epi8(0x20)));
}

// The same filter 32 positions at a time, for processors that have AVX2.
template <bool Fold>
__attribute__((target("avx2"))) ptrdiff_t search_avx2(const uint8_t* hay, size_t n,
                                                      const uint8_t* needle, size_t length) {
    const size_t last = length - 1;
    const size_t candidates = n - last;
    const __m256i first_byte = _mm256_set1_epi8(static_cast<char>(needle[0]));
    const __m256i last_byte = _mm256_set1_epi8(static_cast<char>(needle[last]));
    size_t i = 0;
    for (; i + 32 <= candidates; i += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + last));
        if (Fold) {
            a = fold32(a);
            b = fold32(b);
        }
        const __m256i hits =
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first_byte), _mm256_cmpeq_epi8(b, last_byte));
        // movemask leaves one bit per position, so clearing the lowest set bit drops exactly one
        // hit.
        for (uint32_t bits = static_cast<uint32_t>(_mm256_movemask_epi8(hits)); bits != 0;
             bits &= bits - 1) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(bits));
            if (same<Fold>(hay + at + 1, needle + 1, last)) return static_cast<ptrdiff_t>(at);
        }
    }
    // The tail keeps n - i >= last. With n = 40 and length = 9, one round leaves i = 32 and 8
    // bytes, hence no candidates. The result is relative to hay + i, so i is added back.
    const ptrdiff_t rest = search<Fold>(hay + i, n - i, needle, length);
    return rest < 0 ? -1 : static_cast<ptrdiff_t>(i) + rest;
}

bool has_avx2() {
    // The processor is asked once, on the first call.
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

template <bool Fold>
ptrdiff_t search_best(const uint8_t* hay, size_t n, const uint8_t* needle, size_t length) {
#if defined(__x86_64__)
    if (has_avx2()) return search_avx2<Fold>(hay, n, needle, length);
#endif
    return search<Fold>(hay, n, needle, length);
}

} // namespace

namespace {

template <bool Generic>
ptrdiff_t find(const uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
               bool fold) {
    // Establishes what the searches rely on, and keeps the loop below within folded's 36 bytes.
    if (length == 0 || length > 36 || hay_length < length) return -1;
    uint8_t folded[36];
    bool letters = false;
    for (size_t k = 0; k < length; ++k) {
        folded[k] = fold_byte(needle[k]);
        letters = letters || (folded[k] >= 'A' && folded[k] <= 'Z');
    }
    // Without letters in the string, folding changes no comparison.
    if (fold && letters)
        return Generic ? search<true>(hay, hay_length, folded, length)
                       : search_best<true>(hay, hay_length, folded, length);
    return Generic ? search<false>(hay, hay_length, needle, length)
                   : search_best<false>(hay, hay_length, needle, length);
}

} // namespace

ptrdiff_t find_bytes(const uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
                     bool fold) {
    return find<false>(hay, hay_length, needle, length, fold);
}

ptrdiff_t find_bytes_generic(const uint8_t* hay, size_t hay_length, const uint8_t* needle,
                             size_t length, bool fold) {
    return find<true>(hay, hay_length, needle, length, fold);
}

#include "editor/search/find_bytes.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Sixteen bytes in one register, through the compiler's vector types (SSE2 or NEON).
typedef uint8_t v16 __attribute__((vector_size(16)));

inline v16 load(const uint8_t* p) {
    v16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline v16 splat(uint8_t b) {
    v16 v = {};
    return v + b;
}

// Whether c lies in the run of n bytes from first.
constexpr bool in_run(uint8_t c, uint8_t first, uint8_t n) {
    return static_cast<uint8_t>(c - first) < n;
}

template <CaseFold F> inline uint8_t fold_byte(uint8_t c) {
    if constexpr (F == CaseFold::ascii)
        return static_cast<uint8_t>(c - (in_run(c, 'a', 26) ? 0x20 : 0));
    if constexpr (F == CaseFold::ebcdic)
        return static_cast<uint8_t>(
            c + (in_run(c, 0x81, 9) || in_run(c, 0x91, 9) || in_run(c, 0xA2, 8) ? 0x40 : 0));
    return c;
}

uint8_t fold_byte(CaseFold f, uint8_t c) {
    switch (f) {
    case CaseFold::ascii:
        return fold_byte<CaseFold::ascii>(c);
    case CaseFold::ebcdic:
        return fold_byte<CaseFold::ebcdic>(c);
    default:
        return c;
    }
}

// The small letter of a folded capital, or the byte itself where it is none.
uint8_t small_of(CaseFold f, uint8_t c) {
    if (f == CaseFold::ascii && in_run(c, 'A', 26)) return static_cast<uint8_t>(c + 0x20);
    if (f == CaseFold::ebcdic && fold_byte(f, static_cast<uint8_t>(c - 0x40)) == c)
        return static_cast<uint8_t>(c - 0x40);
    return c;
}

inline v16 run_lanes(v16 v, uint8_t first, uint8_t n) {
    return (v16)((v - first) < n);
}

template <CaseFold F> inline v16 fold_vector(v16 v) {
    if constexpr (F == CaseFold::ascii)
        return v - (run_lanes(v, 'a', 26) & static_cast<uint8_t>(0x20));
    if constexpr (F == CaseFold::ebcdic)
        return v + ((run_lanes(v, 0x81, 9) | run_lanes(v, 0x91, 9) | run_lanes(v, 0xA2, 8)) &
                    static_cast<uint8_t>(0x40));
    return v;
}

// How common each byte is across the files people open (binaries, images, text): higher is
// commoner. Only the order matters.
struct Commonness {
    uint8_t rank[256];
    Commonness() {
        for (int b = 0; b < 256; ++b) rank[b] = 40; // bytes of compressed or random data
        for (int b = 1; b < 0x20; ++b) rank[b] = 70;
        rank[0x7F] = 35;
        rank[0x00] = 255;
        rank[0xFF] = 200;
        rank[0x20] = 250;
        rank[0x0A] = 170;
        rank[0x0D] = 150;
        rank[0x09] = 140;
        rank[0x01] = 120;
        rank[0x02] = 100;
        rank[0x04] = 95;
        rank[0x08] = 95;
        rank[0x10] = 95;
        rank[0x80] = 90;
        rank[0xFE] = 80;
        // English letters by frequency, e commonest.
        const char* letters = "etaoinshrdlcumwfgypbvkjxqz";
        for (int k = 0; letters[k]; ++k) {
            rank[static_cast<uint8_t>(letters[k])] = static_cast<uint8_t>(245 - 4 * k);
            rank[static_cast<uint8_t>(letters[k] - 32)] = static_cast<uint8_t>(150 - 3 * k);
        }
        for (int d = '0'; d <= '9'; ++d) rank[d] = static_cast<uint8_t>(d <= '2' ? 160 : 135);
        const char* punctuation = ".,-_/:\"'()=;<>*#+!?[]{}\\|@$%&^`~";
        for (int k = 0; punctuation[k]; ++k)
            rank[static_cast<uint8_t>(punctuation[k])] = static_cast<uint8_t>(175 - 3 * k);
    }
};

const Commonness commonness;

int rank_of(uint8_t b, CaseFold fold) {
    const uint8_t small = small_of(fold, b);
    if (small != b) return commonness.rank[small] + 1;
    return commonness.rank[b];
}

// Repicks once this many false candidates came through since the last pick, and more than
// one in this many positions.
constexpr uint64_t first_repick = 256;
constexpr uint64_t tolerated_rate = 32;

// What one scan needs: the string, its filter positions, and where failures are counted.
struct Filter {
    const uint8_t* needle;
    // Null for a string of fixed bytes.
    const uint8_t* mask;
    size_t length;
    size_t p1, p2;
    uint32_t* misses;
    uint64_t* false_hits;
    // The scan stops (result -2) once false_hits reaches this.
    uint64_t limit;
};

// Whole comparison at a candidate; a failure is counted at the position that differed.
template <CaseFold F> inline bool verify(const Filter& f, const uint8_t* at) {
    if (f.mask) {
        for (size_t k = 0; k < f.length; ++k) {
            const uint8_t m = f.mask[k];
            const uint8_t x = m == 0xFF ? fold_byte<F>(at[k]) : at[k];
            if ((x & m) != f.needle[k]) {
                ++f.misses[k];
                ++*f.false_hits;
                return false;
            }
        }
        return true;
    }
    for (size_t k = 0; k < f.length; ++k)
        if (fold_byte<F>(at[k]) != f.needle[k]) {
            ++f.misses[k];
            ++*f.false_hits;
            return false;
        }
    return true;
}

// Positions i from start on where both filter bytes fit, one at a time.
template <CaseFold F>
ptrdiff_t scan_tail(const Filter& f, const uint8_t* hay, size_t start, size_t candidates,
                    size_t* stopped) {
    const uint8_t b1 = f.needle[f.p1], b2 = f.needle[f.p2];
    for (size_t i = start; i < candidates; ++i) {
        const uint8_t x = hay[i + f.p1], y = hay[i + f.p2];
        if (fold_byte<F>(x) != b1 || fold_byte<F>(y) != b2) continue;
        if (verify<F>(f, hay + i)) return static_cast<ptrdiff_t>(i);
        if (*f.false_hits >= f.limit) {
            *stopped = i + 1;
            return -2;
        }
    }
    return -1;
}

// Only positions whose two filter bytes fit are compared whole. Returns the hit, -1, or -2
// when too many false candidates came through: *stopped is then where to go on.
template <CaseFold F>
ptrdiff_t scan(const Filter& f, const uint8_t* hay, size_t n, size_t* stopped) {
    const size_t candidates = n - f.length + 1;
    const uint8_t* h1 = hay + f.p1;
    const uint8_t* h2 = hay + f.p2;
    const v16 byte1 = splat(f.needle[f.p1]);
    const v16 byte2 = splat(f.needle[f.p2]);
    size_t i = 0;
    for (; i + 32 <= candidates; i += 32) {
        v16 a0 = load(h1 + i), b0 = load(h2 + i);
        v16 a1 = load(h1 + i + 16), b1 = load(h2 + i + 16);
        if constexpr (F != CaseFold::none) {
            a0 = fold_vector<F>(a0);
            b0 = fold_vector<F>(b0);
            a1 = fold_vector<F>(a1);
            b1 = fold_vector<F>(b1);
        }
        const v16 hits[2] = {(v16)((a0 == byte1) & (b0 == byte2)),
                             (v16)((a1 == byte1) & (b1 == byte2))};
        uint64_t lanes[4];
        std::memcpy(lanes, hits, sizeof lanes);
        if ((lanes[0] | lanes[1] | lanes[2] | lanes[3]) == 0) continue;
        for (size_t h = 0; h < 4; ++h) {
            for (uint64_t bits = lanes[h]; bits != 0;) {
                const unsigned k = static_cast<unsigned>(__builtin_ctzll(bits)) / 8;
                const size_t at = i + h * 8 + k;
                if (verify<F>(f, hay + at)) return static_cast<ptrdiff_t>(at);
                bits &= ~(0xFFull << (8 * k));
            }
        }
        if (*f.false_hits >= f.limit) {
            *stopped = i + 32;
            return -2;
        }
    }
    return scan_tail<F>(f, hay, i, candidates, stopped);
}

#if defined(__x86_64__)
// The lanes whose byte lies in the run of n bytes from first.
__attribute__((target("avx2"), always_inline)) inline __m256i run32(__m256i v, uint8_t first,
                                                                    uint8_t n) {
    const __m256i x = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(first)));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(x, _mm256_set1_epi8(static_cast<char>(n - 1))), x);
}

template <CaseFold F>
__attribute__((target("avx2"), always_inline)) inline __m256i fold32(__m256i v) {
    if constexpr (F == CaseFold::ascii)
        return _mm256_sub_epi8(v, _mm256_and_si256(run32(v, 'a', 26), _mm256_set1_epi8(0x20)));
    if constexpr (F == CaseFold::ebcdic) {
        const __m256i small = _mm256_or_si256(_mm256_or_si256(run32(v, 0x81, 9), run32(v, 0x91, 9)),
                                              run32(v, 0xA2, 8));
        return _mm256_add_epi8(v, _mm256_and_si256(small, _mm256_set1_epi8(0x40)));
    }
    return v;
}

// The same filter 64 positions at a time, for processors that have AVX2.
template <CaseFold F>
__attribute__((target("avx2"))) ptrdiff_t scan_avx2(const Filter& f, const uint8_t* hay, size_t n,
                                                    size_t* stopped) {
    const size_t candidates = n - f.length + 1;
    const uint8_t* h1 = hay + f.p1;
    const uint8_t* h2 = hay + f.p2;
    const __m256i byte1 = _mm256_set1_epi8(static_cast<char>(f.needle[f.p1]));
    const __m256i byte2 = _mm256_set1_epi8(static_cast<char>(f.needle[f.p2]));
    size_t i = 0;
    for (; i + 64 <= candidates; i += 64) {
        __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + i));
        __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h2 + i));
        __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h1 + i + 32));
        __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(h2 + i + 32));
        if constexpr (F != CaseFold::none) {
            a0 = fold32<F>(a0);
            b0 = fold32<F>(b0);
            a1 = fold32<F>(a1);
            b1 = fold32<F>(b1);
        }
        const __m256i hit0 =
            _mm256_and_si256(_mm256_cmpeq_epi8(a0, byte1), _mm256_cmpeq_epi8(b0, byte2));
        const __m256i hit1 =
            _mm256_and_si256(_mm256_cmpeq_epi8(a1, byte1), _mm256_cmpeq_epi8(b1, byte2));
        const uint64_t lo = static_cast<uint32_t>(_mm256_movemask_epi8(hit0));
        const uint64_t hi = static_cast<uint32_t>(_mm256_movemask_epi8(hit1));
        uint64_t bits = lo | (hi << 32);
        if (bits == 0) continue;
        for (; bits != 0; bits &= bits - 1) {
            const size_t at = i + static_cast<size_t>(__builtin_ctzll(bits));
            if (verify<F>(f, hay + at)) return static_cast<ptrdiff_t>(at);
        }
        if (*f.false_hits >= f.limit) {
            *stopped = i + 64;
            return -2;
        }
    }
    return scan_tail<F>(f, hay, i, candidates, stopped);
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

template <CaseFold F>
ptrdiff_t scan_by(bool fast, const Filter& f, const uint8_t* hay, size_t n, size_t* stopped) {
#if defined(__x86_64__)
    if (fast && has_avx2()) return scan_avx2<F>(f, hay, n, stopped);
#else
    (void)fast;
#endif
    return scan<F>(f, hay, n, stopped);
}

// fast: the processor-specific path where there is one.
template <bool Fast>
ptrdiff_t scan_with(CaseFold fold, const Filter& f, const uint8_t* hay, size_t n, size_t* stopped) {
    switch (fold) {
    case CaseFold::ascii:
        return scan_by<CaseFold::ascii>(Fast, f, hay, n, stopped);
    case CaseFold::ebcdic:
        return scan_by<CaseFold::ebcdic>(Fast, f, hay, n, stopped);
    default:
        return scan_by<CaseFold::none>(Fast, f, hay, n, stopped);
    }
}

} // namespace

Matcher::Matcher(const uint8_t* bytes, size_t n, bool fold_case)
    : Matcher(bytes, nullptr, n, fold_case) {}

Matcher::Matcher(const uint8_t* bytes, size_t n, CaseFold fold_case)
    : Matcher(bytes, nullptr, n, fold_case) {}

Matcher::Matcher(const uint8_t* bytes, const uint8_t* masks, size_t n, bool fold_case)
    : Matcher(bytes, masks, n, fold_case ? CaseFold::ascii : CaseFold::none) {}

Matcher::Matcher(const uint8_t* bytes, const uint8_t* masks, size_t n, CaseFold fold_case) {
    if (n == 0 || n > sizeof needle) return;
    std::memset(mask, 0xFF, sizeof mask);
    if (masks) {
        for (size_t k = 0; k < n; ++k) masked = masked || masks[k] != 0xFF;
        if (masked && !has_fixed_byte(masks, n)) return;
        if (masked) std::memcpy(mask, masks, n);
    }
    length = n;
    bool letters = false;
    for (size_t k = 0; k < n; ++k) {
        if (mask[k] != 0xFF) continue;
        const uint8_t folded = fold_byte(fold_case, bytes[k]);
        letters = letters || small_of(fold_case, folded) != folded;
    }
    // Without letters among the fixed bytes, folding changes no comparison.
    fold = letters ? fold_case : CaseFold::none;
    for (size_t k = 0; k < n; ++k)
        needle[k] = static_cast<uint8_t>((mask[k] == 0xFF ? fold_byte(fold, bytes[k]) : bytes[k]) &
                                         mask[k]);
    for (size_t k = 0; k < n; ++k) {
        const uint8_t b = needle[k];
        if (mask[k] != 0xFF) {
            // Every byte the open digits let through.
            for (int v = 0; v < 256; ++v)
                if ((v & mask[k]) == b) held[v >> 6] |= uint64_t{1} << (v & 63);
            continue;
        }
        held[b >> 6] |= uint64_t{1} << (b & 63);
        // Folded, a small letter in the data meets its capital in the string.
        const uint8_t small = small_of(fold, b);
        held[small >> 6] |= uint64_t{1} << (small & 63);
    }
    Pick();
    repick_at = first_repick;
}

// The rarest fixed byte, then the rarest other one, preferring another value and, among
// equals, the position farthest away.
void Matcher::Pick() {
    p1 = 0;
    while (mask[p1] != 0xFF) ++p1;
    for (size_t k = p1 + 1; k < length; ++k)
        if (mask[k] == 0xFF && rank_of(needle[k], fold) < rank_of(needle[p1], fold)) p1 = k;
    p2 = p1;
    auto better = [&](size_t k) {
        if (p2 == p1) return true;
        const bool differs_k = needle[k] != needle[p1], differs_2 = needle[p2] != needle[p1];
        if (differs_k != differs_2) return differs_k;
        const int rk = rank_of(needle[k], fold), r2 = rank_of(needle[p2], fold);
        if (rk != r2) return rk < r2;
        const size_t dk = k > p1 ? k - p1 : p1 - k, d2 = p2 > p1 ? p2 - p1 : p1 - p2;
        return dk > d2;
    };
    for (size_t k = 0; k < length; ++k)
        if (k != p1 && mask[k] == 0xFF && better(k)) p2 = k;
}

void Matcher::Repick() {
    // The position where false candidates failed most often tells them apart; with it the
    // filter byte that failed next most often, or else the rarer of the old pair.
    // Only fixed bytes can filter.
    size_t a = p1;
    for (size_t k = 0; k < length; ++k)
        if (mask[k] == 0xFF && misses[k] > misses[a]) a = k;
    size_t b = a == p1 ? p2 : p1;
    for (size_t k = 0; k < length; ++k)
        if (k != a && mask[k] == 0xFF && misses[k] > misses[b]) b = k;
    const bool same = (a == p1 && b == p2) || (a == p2 && b == p1);
    p1 = a;
    p2 = b;
    std::memset(misses, 0, sizeof misses);
    false_hits = 0;
    scanned = 0;
    // Data that defeats every pair is given fewer tries.
    repick_at = same ? repick_at * 4 : first_repick;
}

template <bool Generic> ptrdiff_t Matcher::Search(const uint8_t* hay, size_t n) {
    if (length == 0 || n < length) return -1;
    size_t from = 0;
    for (;;) {
        Filter f{needle,      masked ? mask : nullptr, length, p1, p2, misses,
                 &false_hits, false_hits + repick_at};
        size_t stopped = 0;
        ptrdiff_t r;
        r = Generic ? scan_with<false>(fold, f, hay + from, n - from, &stopped)
                    : scan_with<true>(fold, f, hay + from, n - from, &stopped);
        if (r >= 0) {
            scanned += static_cast<uint64_t>(r);
            return static_cast<ptrdiff_t>(from) + r;
        }
        if (r == -1) {
            scanned += n - from - length + 1;
            return -1;
        }
        from += stopped;
        scanned += stopped;
        // Worth another pair only while false candidates are frequent.
        if (false_hits * tolerated_rate > scanned) Repick();
    }
}

ptrdiff_t Matcher::Find(const uint8_t* hay, size_t hay_length) {
    return Search<false>(hay, hay_length);
}

ptrdiff_t Matcher::FindGeneric(const uint8_t* hay, size_t hay_length) {
    return Search<true>(hay, hay_length);
}

bool has_fixed_byte(const uint8_t* mask, size_t length) {
    for (size_t k = 0; k < length; ++k)
        if (mask[k] == 0xFF) return true;
    return false;
}

ptrdiff_t find_bytes(const uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
                     bool fold) {
    if (length == 0 || length > 36) return -1;
    return Matcher(needle, length, fold).Find(hay, hay_length);
}

ptrdiff_t find_bytes(const uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
                     CaseFold fold) {
    if (length == 0 || length > 36) return -1;
    return Matcher(needle, length, fold).Find(hay, hay_length);
}

ptrdiff_t find_bytes_generic(const uint8_t* hay, size_t hay_length, const uint8_t* needle,
                             size_t length, bool fold) {
    if (length == 0 || length > 36) return -1;
    return Matcher(needle, length, fold).FindGeneric(hay, hay_length);
}

ptrdiff_t find_bytes_generic(const uint8_t* hay, size_t hay_length, const uint8_t* needle,
                             size_t length, CaseFold fold) {
    if (length == 0 || length > 36) return -1;
    return Matcher(needle, length, fold).FindGeneric(hay, hay_length);
}

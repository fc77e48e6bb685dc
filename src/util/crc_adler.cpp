/*
 * Computes both checksums piecewise: a result passed back in as the first argument continues the
 * sum over the next bytes. The CRC tables are built at compile time.
 */
#include "util/crc_adler.h"

#include <array>

namespace {

// Slicing by eight: eight tables, eight bytes a step.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables make_tables() {
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // t[s][i] is the effect of byte i once s zero bytes have followed it.
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr Tables tables = make_tables();

} // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* p, size_t count) {
    // This undoes the inversion made on return, so that calls can be chained; a start of 0 becomes
    // all ones.
    uint32_t c = ~crc;
    while (count >= 8) {
        const uint32_t lo = c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                 uint32_t{p[3]} << 24);
        // The first byte has seven more after it in the step, hence table 7; the last has none,
        // hence table 0.
        c = tables[7][lo & 0xFF] ^ tables[6][(lo >> 8) & 0xFF] ^ tables[5][(lo >> 16) & 0xFF] ^
            tables[4][lo >> 24] ^ tables[3][p[4]] ^ tables[2][p[5]] ^ tables[1][p[6]] ^
            tables[0][p[7]];
        p += 8;
        count -= 8;
    }
    while (count-- > 0) c = tables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t adler32_update(uint32_t adler, const uint8_t* p, size_t count) {
    constexpr uint32_t base = 65521;
    // The most bytes before the sums must be reduced to stay within 32 bits.
    constexpr size_t run = 5552;
    uint32_t a = adler & 0xFFFF, b = adler >> 16;
    while (count > 0) {
        size_t n = count < run ? count : run;
        count -= n;
        while (n-- > 0) {
            a += *p++;
            b += a;
        }
        a %= base;
        b %= base;
    }
    return b << 16 | a;
}

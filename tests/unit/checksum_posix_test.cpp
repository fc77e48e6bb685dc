/*
 * Compares checksum_pass with zlib and OpenSSL run over the same bytes in one call, and the
 * crc_adler routines with zlib alone. The pass reads through read_from and most of its results go
 * through lines_text, so the names and order of the lines are checked along with the sums. The
 * random data come from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/tools/checksum_pass.h"
#include "unit/checksum_helpers.h"
#include "util/crc_adler.h"

namespace {

// The stored value has its highest byte first: 35 24 41 c2 becomes 0x352441c2, a number that
// compares directly with zlib's.
uint32_t crc_of(const SumValues& v) {
    const uint8_t* b = v.value[static_cast<size_t>(platform::HashKind::crc32)];
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
}

std::string evp_hex(const EVP_MD* md, const uint8_t* bytes, size_t count) {
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes, count, out, &length, md, nullptr);
    std::string hex;
    char two[3];
    for (unsigned i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", out[i]);
        hex += two;
    }
    return hex;
}

// Every chunk size sums the same range to what the libraries give for it at once.
TEST(Checksums, ChunkBordersDoNotChangeTheSums) {
    const std::vector<uint8_t> data = random_bytes(300001, 7);
    // Neither number is a multiple of 64, the block size of all three hashes, so the range ends
    // within a block: 250000 = 3906 * 64 + 16.
    const uint64_t start = 12345, length = 250000;
    const uint8_t* range = data.data() + start;
    char crc[9], adler[9];
    std::snprintf(crc, sizeof crc, "%08lx", crc32(0, range, static_cast<uInt>(length)));
    std::snprintf(adler, sizeof adler, "%08lx", adler32(1, range, static_cast<uInt>(length)));
    const std::string expected = std::string("CRC-32 ") + crc + "\nAdler-32 " + adler + "\nMD5 " +
                                 evp_hex(EVP_md5(), range, length) + "\nSHA-1 " +
                                 evp_hex(EVP_sha1(), range, length) + "\nSHA-256 " +
                                 evp_hex(EVP_sha256(), range, length) + "\n";
    // 63 and 64 lie on both sides of a hash block, 65000 leaves a shorter last piece of 55000, and
    // 1 << 20 is more than the whole range.
    for (size_t chunk : {size_t{1}, size_t{63}, size_t{64}, size_t{65000}, size_t{1} << 20}) {
        SCOPED_TRACE(chunk);
        SumRequest request{start, length};
        request.chunk = chunk;
        // Single bytes cover only the first 5000, so the expected text, made for the full length,
        // does not apply and the CRC alone is compared.
        if (chunk == 1) request.length = 5000;
        SumValues v;
        ASSERT_EQ(checksum_pass(request, read_from(data), nullptr, &v), SumResult::done);
        if (chunk == 1) {
            EXPECT_EQ(crc_of(v), crc32(0, range, 5000));
            continue;
        }
        EXPECT_EQ(lines_text(v), expected);
    }
    SumRequest alone{start, length};
    alone.sha256_only = true;
    SumValues v;
    ASSERT_EQ(checksum_pass(alone, read_from(data), nullptr, &v), SumResult::done);
    EXPECT_EQ(lines_text(v), "SHA-256 " + evp_hex(EVP_sha256(), range, length) + "\n");
}

// The routines the Windows program uses where zlib is not there.
TEST(CrcAdler, RoutinesEqualZlib) {
    const std::vector<uint8_t> data = random_bytes(70000, 11);
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // The well-known check value of CRC-32 for these nine digits, which does not depend on the
    // zlib linked here.
    EXPECT_EQ(crc32_update(0, digits, 9), 0xCBF43926u);
    // The starts shift the pointer's alignment. 5552 is the most bytes Adler-32 can add up in 32
    // bits before it must reduce, so 5553 crosses that border.
    for (size_t start : {size_t{0}, size_t{1}, size_t{3}, size_t{7}})
        for (size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{5552},
                             size_t{5553}, size_t{69000}}) {
            SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(count));
            EXPECT_EQ(crc32_update(0, data.data() + start, count),
                      crc32(0, data.data() + start, static_cast<uInt>(count)));
            EXPECT_EQ(adler32_update(1, data.data() + start, count),
                      adler32(1, data.data() + start, static_cast<uInt>(count)));
        }
    // Continued over pieces; all 0xFF bytes are the worst case for the sums' reduction.
    const std::vector<uint8_t> ones(200000, 0xFF);
    // A CRC starts from 0 and an Adler-32 from 1. Each call goes on from the last result: six
    // pieces of 33333, then one of 2.
    uint32_t crc = 0, adler = 1;
    for (size_t at = 0; at < ones.size(); at += 33333) {
        const size_t n = std::min<size_t>(33333, ones.size() - at);
        crc = crc32_update(crc, ones.data() + at, n);
        adler = adler32_update(adler, ones.data() + at, n);
    }
    EXPECT_EQ(crc, crc32(0, ones.data(), static_cast<uInt>(ones.size())));
    EXPECT_EQ(adler, adler32(1, ones.data(), static_cast<uInt>(ones.size())));
}

} // namespace

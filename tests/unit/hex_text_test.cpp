/*
 * Checks that loosely written hex text becomes bytes, and that a pattern written over a block in
 * chunks keeps its phase from chunk to chunk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tools/hex_text.h"

namespace {

// high_digit is the value of a digit left without a partner, or -1; "123" gives 0x12 and 3.
struct HexCase {
    const char* text;
    std::vector<uint8_t> bytes;
    int high_digit;
    size_t others;
};

TEST(HexText, SeparatorsAndPrefixesArePassedOver) {
    // In "a0x1" the 0 completes the byte A0, so the x counts among the others instead of making a
    // prefix.
    const HexCase cases[] = {
        {"4D 5A 90 00", {0x4D, 0x5A, 0x90, 0x00}, -1, 0},
        {"4d5a9000", {0x4D, 0x5A, 0x90, 0x00}, -1, 0},
        {"0x4d, 0x5a,\n    0X90,\r\n\t0x00", {0x4D, 0x5A, 0x90, 0x00}, -1, 0},
        {"unsigned", {0xED}, -1, 6},
        {"0x", {}, -1, 0},
        {"a0x1", {0xA0}, 1, 1},
        {"00 0x00", {0x00, 0x00}, -1, 0},
        {"123", {0x12}, 3, 0},
        {"", {}, -1, 0},
        {"zz 41", {0x41}, -1, 2},
    };
    for (const HexCase& c : cases) {
        SCOPED_TRACE(c.text);
        const HexText got = parse_hex_text(c.text);
        EXPECT_EQ(got.bytes, c.bytes);
        EXPECT_EQ(got.high_digit, c.high_digit);
        EXPECT_EQ(got.others, c.others);
    }
}

TEST(Fill, PatternRepeatsFromTheBlockStartAndIsCutAtTheEnd) {
    const std::vector<uint8_t> pattern{1, 2, 3};
    uint8_t out[8] = {};
    fill_bytes(pattern, 100, 100, out, 8);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3, 1, 2}));
    // A chunk that starts inside a repetition continues it.
    fill_bytes(pattern, 100, 104, out, 4);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{2, 3, 1, 2}));
    // Offsets past 4 GiB keep their phase.
    const uint64_t start = uint64_t{5} << 30;
    // 2^32 + 1 leaves 2 when divided by 3, so the third byte comes first; an offset cut to 32 bits
    // would leave 1.
    fill_bytes(pattern, start, start + (uint64_t{1} << 32) + 1, out, 2);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 2), (std::vector<uint8_t>{3, 1}));
}

} // namespace

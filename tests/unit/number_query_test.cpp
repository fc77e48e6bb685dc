/*
 * Checks how a typed query such as "u32le 0x12345678" becomes the bytes to search for, and which
 * buffers the result accepts. parse_number_query reports through its return value: an empty string
 * is success and other text is the refusal, so the tests compare strings before they look into the
 * NumberQuery. An exact value gives one byte pattern, a tolerance gives a range with a mask, and
 * Accepts judges a buffer in both cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/search/number_query.h"

namespace {

TEST(NumberQuery, ExactValuesAsBytes) {
    struct Case {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // Without a suffix u32 gives the same bytes as u32le. Hex digits stand for a bit pattern, so
    // s8 0xFF passes although 255 is above 127, while decimal -5 becomes 0xFFFB.
    const std::vector<Case> cases = {
        {"u32le 0x12345678", {0x78, 0x56, 0x34, 0x12}},
        {"u32 0x12345678", {0x78, 0x56, 0x34, 0x12}},
        {"u32be 305419896", {0x12, 0x34, 0x56, 0x78}},
        {"s16be -5", {0xFF, 0xFB}},
        {"s16le -32768", {0x00, 0x80}},
        {"s8 127", {0x7F}},
        {"s8 0xFF", {0xFF}},
        {"u8 200", {200}},
        {"u8be 0", {0}},
        {"u64be 0xFFFFFFFFFFFFFFFF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"s64le -1", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"s64be -9223372036854775808", {0x80, 0, 0, 0, 0, 0, 0, 0}},
        {"f32be 3.42", {0x40, 0x5A, 0xE1, 0x48}},
        {"f32le 3.42", {0x48, 0xE1, 0x5A, 0x40}},
        {"f64be 2.5e-3", {0x3F, 0x64, 0x7A, 0xE1, 0x47, 0xAE, 0x14, 0x7B}},
        {"f32be -0", {0x80, 0, 0, 0}},
        {"  u16be   0x0102  ", {0x01, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NumberQuery q;
        ASSERT_EQ(parse_number_query(c.text, &q), "");
        // The size must match first, because it bounds the range copied out of q.bytes.
        ASSERT_EQ(q.size, static_cast<int>(c.bytes.size()));
        EXPECT_EQ(std::vector<uint8_t>(q.bytes, q.bytes + q.size), c.bytes);
        EXPECT_FALSE(q.ranged);
        EXPECT_TRUE(q.Accepts(c.bytes.data()));
        std::vector<uint8_t> other = c.bytes;
        other[0] ^= 1;
        EXPECT_FALSE(q.Accepts(other.data()));
    }
}

TEST(NumberQuery, RefusedInput) {
    struct Case {
        const char* text;
        const char* refusal;
    };
    // 18446744073709551616 is 2^64, one more than 64 bits hold, so it is refused as a number and
    // not as a misfit. Likewise s8 0x100 needs a ninth bit.
    const Case cases[] = {
        {"u8 256", "The value does not fit u8"},
        {"u8 -1", "The value does not fit u8"},
        {"s8 128", "The value does not fit s8"},
        {"s8 -129", "The value does not fit s8"},
        {"s8 0x100", "The value does not fit s8"},
        {"u16 65536", "The value does not fit u16"},
        {"u64 18446744073709551616", "Not a whole number: 18446744073709551616"},
        {"f32 1e39", "The value does not fit f32"},
        {"f64 1e309", "The value does not fit f64"},
        {"f32 nan", "The value does not fit f32"},
        {"u32 12abc", "Not a whole number: 12abc"},
        {"u32 0x", "Not a whole number: 0x"},
        {"u24 5", "Unknown type: u24"},
        {"f16 1", "Unknown type: f16"},
        {"u32me 1", "Unknown type: u32me"},
        {"x32 1", "Unknown type: x32"},
        {"u32", "Type a type and a value, as u32le 0x12345678"},
        {"u32 1 2", "Type a type and a value, as u32le 0x12345678"},
        {"f32 1~-1", "Not a tolerance: -1"},
        {"f32 0~0.5", "The tolerance is too wide to search for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NumberQuery q;
        EXPECT_EQ(parse_number_query(c.text, &q), c.refusal);
    }
}

// The shifts put the high byte first on hosts of either byte order: 3.42f has the bits 0x405AE148
// and gives 40 5A E1 48.
std::vector<uint8_t> f32be(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return {static_cast<uint8_t>(b >> 24), static_cast<uint8_t>(b >> 16),
            static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b)};
}

TEST(NumberQuery, AToleranceTakesEveryValueInItsRange) {
    NumberQuery q;
    ASSERT_EQ(parse_number_query("f32be 3.42~0.01", &q), "");
    EXPECT_TRUE(q.ranged);
    // The range runs from 3.41 (0x405A3D71) to 3.43 (0x405B851F): the first byte is 0x40
    // throughout, while the second already varies.
    EXPECT_EQ(q.mask[0], 0xFF) << "the filter keeps a fixed byte";
    for (float f : {3.41f, 3.415f, 3.42f, 3.4299f}) EXPECT_TRUE(q.Accepts(f32be(f).data())) << f;
    for (float f : {3.4f, 3.431f, -3.42f, 342.0f}) EXPECT_FALSE(q.Accepts(f32be(f).data())) << f;

    // Negative values: their bits run the other way.
    ASSERT_EQ(parse_number_query("f32be -100~1", &q), "");
    // -101 is 0xC2CA0000 and -99 is 0xC2C60000, so the lower end of the range has the greater bit
    // pattern.
    EXPECT_TRUE(q.Accepts(f32be(-100.5f).data()));
    EXPECT_TRUE(q.Accepts(f32be(-99.25f).data()));
    EXPECT_FALSE(q.Accepts(f32be(-101.5f).data()));

    // Little-endian doubles: the fixed bytes are the last ones.
    ASSERT_EQ(parse_number_query("f64le 2.5e-3~1e-6", &q), "");
    EXPECT_EQ(q.mask[7], 0xFF);
    double d = 2.5004e-3;
    uint8_t le[8];
    std::memcpy(le, &d, 8);
    EXPECT_TRUE(q.Accepts(le));
    // The range ends at 2.501e-3, so 2.5004e-3 is inside and 2.502e-3 is outside.
    d = 2.502e-3;
    std::memcpy(le, &d, 8);
    EXPECT_FALSE(q.Accepts(le));
}

} // namespace

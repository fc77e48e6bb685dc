#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/cp437.h"

namespace {

// Decodes one UTF-8 character; -1 when the bytes are not exactly one valid character.
long decode_one(const char* s) {
    // Unsigned, because where char is signed a lead byte such as 0xE2 would be negative and fail
    // the comparisons below.
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    size_t n = std::strlen(s);
    if (n == 1 && p[0] < 0x80) return p[0];
    // Lead bytes start at 0xC2, since 0xC0 and 0xC1 could only begin overlong forms. An empty
    // string gets length 0 and so -1.
    size_t len = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC2 ? 2 : 0;
    if (len == 0 || len != n) return -1;
    // The shift leaves the lead byte's payload bits: for C3 A9 the mask is 0x1F, giving 3, and the
    // next byte makes it 0xE9.
    long cp = p[0] & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    long min = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    // Refuses overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that three bytes require.
    return cp < min ? -1 : cp;
}

TEST(Cp437, AnchorGlyphs) {
    struct Case {
        uint8_t ch;
        const char* glyph;
    };
    const Case cases[] = {{0x01, "\u263A"}, {0x02, "\u263B"}, {0x03, "\u2665"}, {0x1B, "\u2190"},
                          {0x41, "A"},      {0x7F, "\u2302"}, {0x82, "\u00E9"}, {0xB3, "\u2502"},
                          {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xFE, "\u25A0"}};
    for (const Case& c : cases) EXPECT_STREQ(cp437::utf8(c.ch), c.glyph) << int(c.ch);
}

TEST(Cp437, NulAndFFAreBlank) {
    EXPECT_STREQ(cp437::utf8(0x00), " ");
    EXPECT_STREQ(cp437::utf8(0xFF), " ");
    EXPECT_EQ(cp437::ascii(0x00), ' ');
    EXPECT_EQ(cp437::ascii(0xFF), ' ');
}

TEST(Cp437, EveryGlyphIsOneValidCharacterAndNoControl) {
    for (int i = 0; i < 256; ++i) {
        long cp = decode_one(cp437::utf8(static_cast<uint8_t>(i)));
        ASSERT_GE(cp, 0x20) << "byte " << i;
        EXPECT_NE(cp, 0x7F) << "byte " << i;
        EXPECT_FALSE(cp >= 0x80 && cp < 0xA0) << "byte " << i;
        EXPECT_EQ(static_cast<uint32_t>(cp), cp437::code_point(static_cast<uint8_t>(i)));
        char ascii = cp437::ascii(static_cast<uint8_t>(i));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "byte " << i;
    }
}

// Not everything else is a dot: 0x82, an accented e, falls back to e, and the line glyph 0xC4 to a
// hyphen.
TEST(Cp437, AsciiFallbackKeepsPrintableAsciiAndDotsTheRest) {
    for (int i = 0x20; i < 0x7F; ++i) EXPECT_EQ(cp437::ascii(static_cast<uint8_t>(i)), i);
    EXPECT_EQ(cp437::ascii(0x01), '.');
    EXPECT_EQ(cp437::ascii(0x7F), '.');
    EXPECT_EQ(cp437::ascii(0x82), 'e');
    EXPECT_EQ(cp437::ascii(0xC4), '-');
}

TEST(Cp437, ReverseLookupRoundTrips) {
    // 0x00 and 0xFF are left out because both draw as a space, and a space maps back to 0x20.
    for (int i = 0x01; i < 0xFF; ++i) {
        if (i == 0x20) continue;
        EXPECT_EQ(cp437::from_code_point(cp437::code_point(static_cast<uint8_t>(i))), i) << i;
    }
    EXPECT_EQ(cp437::from_code_point(' '), 0x20);
    EXPECT_EQ(cp437::from_code_point(0x00A0), 0xFF);
    EXPECT_EQ(cp437::from_code_point(0x00E9), 0x82);
}

TEST(Cp437, ReverseLookupRefusesWhatHasNoGlyph) {
    // These are code points, not bytes: byte 0x1B draws an arrow, but the control character U+001B
    // has no glyph.
    for (uint32_t cp : {0x00u, 0x0Au, 0x1Bu, 0x7Fu, 0x80u, 0x9Bu, 0x00FEu, 0x20ACu, 0x1F600u})
        EXPECT_EQ(cp437::from_code_point(cp), -1) << cp;
}

} // namespace

/*
 * Checks the search for byte strings with open hex digits, from the parsing of the written form to
 * the offset of the hit. parse_masked_text gives the bytes and the open bits, Pattern turns these
 * into the mask of fixed bits, and a Matcher built from both searches by Find or FindGeneric,
 * which must agree. A search answers the offset of the first hit in the data it was given, or -1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/search/byte_field.h"
#include "editor/search/find_bytes.h"

namespace {

// A string as "4d 5a ?? ?5": its bytes and the matcher's mask.
struct Pattern {
    // A set bit in mask must match, the reverse of the parser's open bits: "4?" parses to 0x40
    // with 0x0F open, so its mask is 0xF0.
    std::vector<uint8_t> bytes, mask;
    explicit Pattern(const char* text) {
        uint8_t b[36], open[36];
        int n = parse_masked_text(text, b, open, 36);
        if (n < 0) {
            // Fixed bytes only: parsed as if one digit were open, then closed again.
            std::string t = std::string(text) + " ??";
            // The added pair is dropped from the count: "de ad" is read as three bytes and kept as
            // two. If the text is malformed the count stays negative, the loop below does not run
            // and the pattern is empty.
            n = parse_masked_text(t.c_str(), b, open, 36) - 1;
        }
        for (int i = 0; i < n; ++i) {
            bytes.push_back(b[i]);
            mask.push_back(static_cast<uint8_t>(~open[i]));
        }
    }
};

std::vector<uint8_t> hay_of(std::initializer_list<int> v) {
    return std::vector<uint8_t>(v.begin(), v.end());
}

TEST(MaskMatcher, MatchesByDigit) {
    struct Case {
        const char* name;
        const char* pattern;
        std::vector<uint8_t> hay;
        bool fold;
        ptrdiff_t expected;
    };
    // A byte fits when its fixed bits agree: for "?5", 0xF5 keeps 5 in the low digit and fits,
    // 0x56 keeps 6 and does not. Folding needs a wholly fixed byte: 'a' is 0x61, so under "4?" its
    // high digit 6 is refused even with fold set.
    const std::vector<Case> cases = {
        {"?? takes any byte", "4d 5a ?? ?? 50 45", hay_of({0, 0x4D, 0x5A, 0xFF, 0x00, 0x50, 0x45}),
         false, 1},
        {"a fixed byte after ?? must still match", "4d 5a ?? ?? 50 45",
         hay_of({0x4D, 0x5A, 1, 2, 0x50, 0x46, 0x4D, 0x5A, 3, 4, 0x50, 0x45}), false, 6},
        {"4? takes 40 to 4f", "aa 4?", hay_of({0xAA, 0x3F, 0xAA, 0x4F}), false, 2},
        {"4? refuses 50", "aa 4?", hay_of({0xAA, 0x50, 0xAA, 0x3F}), false, -1},
        {"?5 takes f5", "?5 bb", hay_of({0x06, 0xBB, 0xF5, 0xBB}), false, 2},
        {"?5 refuses 56", "?5 bb", hay_of({0x56, 0xBB}), false, -1},
        {"a leading ?? does not start before the data", "?? 41", hay_of({0x41, 0x00, 0x41}), false,
         1},
        {"a trailing ?? needs its byte inside the data", "41 ??", hay_of({0x00, 0x41}), false, -1},
        {"fixed letters fold", "41 ?? 42", hay_of({'a', 'x', 'b'}), true, 0},
        {"fixed letters keep case without folding", "41 ?? 42", hay_of({'a', 'x', 'b'}), false, -1},
        {"an open digit does not fold", "4? 42", hay_of({'a', 'B', 'A', 'B'}), true, 2},
        {"no open digit: an ordinary search", "de ad", hay_of({0xDE, 0xAD}), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pattern p(c.pattern);
        ASSERT_FALSE(p.bytes.empty());
        Matcher m(p.bytes.data(), p.mask.data(), p.bytes.size(), c.fold);
        EXPECT_EQ(m.Find(c.hay.data(), c.hay.size()), c.expected);
        // A matcher of its own, so this result cannot depend on what the first search did.
        Matcher g(p.bytes.data(), p.mask.data(), p.bytes.size(), c.fold);
        EXPECT_EQ(g.FindGeneric(c.hay.data(), c.hay.size()), c.expected);
    }
}

// Many near misses past the vector lanes and the filter's moves: every hit the slow
// comparison finds, and no other.
TEST(MaskMatcher, AgreesWithAPlainComparisonOnLongData) {
    const Pattern p("50 ?? 4? 00 ?5 50");
    std::vector<uint8_t> hay(20000);
    // A fixed seed gives the same data on each run, and the unsigned product wraps by rule. Five
    // of the six picks fit some place in the pattern, which makes near misses frequent.
    uint32_t seed = 7;
    for (uint8_t& b : hay) {
        seed = seed * 1103515245 + 12345;
        const uint8_t pick[] = {0x50, 0x00, 0x45, 0x41, 0x15, static_cast<uint8_t>(seed >> 24)};
        b = pick[(seed >> 16) % 6];
    }
    // Reads a whole pattern's length from at, so the caller must check first that it lies inside
    // the data.
    auto fits = [&](size_t at) {
        for (size_t k = 0; k < p.bytes.size(); ++k)
            if ((hay[at + k] & p.mask[k]) != (p.bytes[k] & p.mask[k])) return false;
        return true;
    };
    for (bool generic : {false, true}) {
        SCOPED_TRACE(generic ? "generic" : "fast");
        Matcher m(p.bytes.data(), p.mask.data(), p.bytes.size(), false);
        size_t from = 0, found = 0;
        for (;;) {
            const ptrdiff_t h = generic ? m.FindGeneric(hay.data() + from, hay.size() - from)
                                        : m.Find(hay.data() + from, hay.size() - from);
            size_t expect = from;
            while (expect + p.bytes.size() <= hay.size() && !fits(expect)) ++expect;
            if (expect + p.bytes.size() > hay.size()) {
                ASSERT_EQ(h, -1) << "from " << from;
                break;
            }
            // The hit counts from the shifted start, so from is added back. A wrong -1 also fails
            // here: the sum wraps to from - 1, which is below expect.
            ASSERT_EQ(from + static_cast<size_t>(h), expect);
            ++found;
            // Goes on one byte after the hit, not one pattern: the string begins and ends with 50,
            // so two hits can share that byte.
            from = expect + 1;
        }
        // Without this, data that held no hit would pass after a single -1.
        EXPECT_GT(found, 0u);
    }
}

TEST(MaskMatcher, AStringWithoutAFixedByteFindsNothing) {
    const uint8_t bytes[2] = {0x40, 0};
    const uint8_t mask[2] = {0xF0, 0};
    EXPECT_FALSE(has_fixed_byte(mask, 2)) << "one fixed digit is not a fixed byte";
    Matcher m(bytes, mask, 2, false);
    const uint8_t hay[4] = {0x41, 0x42, 0x43, 0x44};
    EXPECT_EQ(m.Find(hay, 4), -1);
    const uint8_t fixed[2] = {0xFF, 0};
    EXPECT_TRUE(has_fixed_byte(fixed, 2));
}

// Candidates that hold a pending change are skipped by the bytes the string cannot hold.
TEST(MaskMatcher, HoldsEveryByteAnOpenDigitLetsThrough) {
    const Pattern p("41 4?");
    Matcher m(p.bytes.data(), p.mask.data(), p.bytes.size(), false);
    EXPECT_TRUE(m.Holds(0x41));
    EXPECT_TRUE(m.Holds(0x4F));
    EXPECT_FALSE(m.Holds(0x50));
    const Pattern any("41 ??");
    Matcher a(any.bytes.data(), any.mask.data(), any.bytes.size(), false);
    // One open byte lets all 256 values through, so no byte rules out a hit.
    for (int b = 0; b < 256; ++b) EXPECT_TRUE(a.Holds(static_cast<uint8_t>(b)));
}

TEST(MaskedText, CommandLineForm) {
    struct Case {
        const char* text;
        int n;
        std::vector<uint8_t> bytes, open;
    };
    // An open digit is stored as 0 and marked F in open: "?5" gives 0x05 and 0xF0.
    const std::vector<Case> cases = {
        {"4D 5A ?? ?? 50 45", 6, {0x4D, 0x5A, 0, 0, 0x50, 0x45}, {0, 0, 0xFF, 0xFF, 0, 0}},
        {"4? ?5", 2, {0x40, 0x05}, {0x0F, 0xF0}},
        {"??", 1, {0}, {0xFF}},
        {"4D 5A", -1, {}, {}},   // no open digit: text
        {"what?", -1, {}, {}},   // text with a question mark
        {"4D  ??", -1, {}, {}},  // two blanks
        {"4D ?? ", -1, {}, {}},  // a blank at the end
        {"4D5A ??", -1, {}, {}}, // pairs must stand apart
        {"4G ??", -1, {}, {}},   // not a hex digit
        {"4 ??", -1, {}, {}},    // half a pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t bytes[36] = {}, open[36] = {};
        ASSERT_EQ(parse_masked_text(c.text, bytes, open, 36), c.n);
        // For a refused text n is -1, so the empty vectors are not indexed.
        for (int i = 0; i < c.n; ++i) {
            EXPECT_EQ(bytes[i], c.bytes[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(open[i], c.open[static_cast<size_t>(i)]) << i;
        }
    }
    // Makes 37 pairs; the open one ensures that the text is refused for its length and not for
    // lacking an open digit.
    std::string long_mask = "??";
    for (int i = 0; i < 36; ++i) long_mask += " 00";
    uint8_t bytes[36], open[36];
    EXPECT_EQ(parse_masked_text(long_mask.c_str(), bytes, open, 36), -1) << "past 36 bytes";
}

} // namespace

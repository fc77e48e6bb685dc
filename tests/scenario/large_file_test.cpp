/*
 * Checks the percent arithmetic in both directions, offset to percent and percent to offset,
 * around and far above 4 GiB. No large file is needed: the sizes are plain arguments or set
 * through DocumentProbe.
 */
#include <cstring>

#include "support/document_probe.h"
#include "support/editor_fixture.h"

namespace {

constexpr uint64_t gib = 1ull << 30;

using Sizes = EditorTest;

TEST_F(Sizes, PercentIsExactPastFourGiB) {
    struct Case {
        uint64_t a, b;
        uint32_t percent;
    };
    // The last case tells the rules apart: 4294967295 / 100 is 42949672, which goes into
    // 2147483600 exactly 50 times, while the exact quotient would round down to 49.
    const Case cases[] = {
        {0, 5 * gib, 0},
        {5 * gib, 5 * gib, 100},
        {5 * gib - 1, 5 * gib, 99},
        {4294967296, 5 * gib, 80},
        {UINT64_MAX / 2, UINT64_MAX, 49},
        {UINT64_MAX - 1, UINT64_MAX, 99},
        {UINT64_MAX, UINT64_MAX, 100},
        // Below 4 GiB the 32-bit rule stands.
        {2147483600, 4294967295, 50},
    };
    for (const Case& c : cases) EXPECT_EQ(HexEdit::Percent(c.a, c.b), c.percent) << c.a;
}

TEST_F(Sizes, PercentLocationsOfLargeFilesAreExact) {
    ASSERT_EQ(Open({1}), 0);
    struct Case {
        uint64_t size;
        const char* text;
        uint64_t offset;
    };
    const Case cases[] = {
        {18253611099, "33%", 6023691663}, {18253611099, "100%", 18253611099},
        {18253611099, "0%", 1},           {5 * gib + 99, "99%", 5315022127},
        {4294967295, "50%", 2147483601}, // below 4 GiB: 50 * (size / 100) + 1
    };
    for (const Case& c : cases) {
        DocumentProbe::SetSize(ed->Doc(), c.size);
        char text[8];
        // ParseLocation gets a writable copy, not the literal.
        std::strcpy(text, c.text);
        file_offset offset = 0;
        ASSERT_EQ(ed->ParseLocation(text, &offset), 1) << c.text;
        EXPECT_EQ(offset, c.offset) << c.size << " " << c.text;
    }
}

} // namespace

#include "editor/bookmarks/bookmarks.h"

#include <gtest/gtest.h>

namespace {

std::vector<file_offset> offsets(const Bookmarks& marks) {
    std::vector<file_offset> all;
    for (const Bookmark& b : marks.All()) all.push_back(b.offset);
    return all;
}

TEST(Bookmarks, FollowTheLengthEdits) {
    struct Case {
        file_offset at, removed, added;
        std::vector<file_offset> expected;
    };
    // Bookmarks at 10, 20, 30.
    const Case cases[] = {
        {0, 0, 5, {15, 25, 35}},   // insert before all
        {20, 0, 3, {10, 23, 33}},  // insert at one: it moves with its byte
        {21, 0, 3, {10, 20, 33}},  // just after one
        {15, 6, 0, {10, 24}},      // cut 15..20 takes the one at 20
        {20, 1, 0, {10, 29}},      // cut of the one byte
        {11, 9, 0, {10, 11, 21}},  // cut 11..19: up to the next one, which stays
        {10, 21, 0, {}},           // all of them
        {31, 100, 0, {10, 20, 30}} // after all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " " << c.removed << " " << c.added);
        Bookmarks marks;
        for (file_offset o : {30, 10, 20}) marks.Set(o, "");
        marks.Follow(c.at, c.removed, c.added);
        EXPECT_EQ(offsets(marks), c.expected);
    }
}

TEST(Bookmarks, TheStoredTextReadsBackForItsOwnPathOnly) {
    Bookmarks marks;
    marks.Set(0x123456789a, "far out");
    marks.Set(0, "");
    marks.Set(7, std::string(80, 'n'));
    marks.Set(8, "line\nbreak\r");
    const std::string text = marks.Text("/a/b", 4096, -12);
    Bookmarks read;
    uint64_t size = 0;
    int64_t modified = 0;
    ASSERT_TRUE(read.Parse(text, "/a/b", &size, &modified));
    EXPECT_EQ(size, 4096u);
    EXPECT_EQ(modified, -12);
    EXPECT_EQ(offsets(read), (std::vector<file_offset>{0, 7, 8, 0x123456789a}));
    EXPECT_EQ(read.Find(7)->note, std::string(60, 'n'));
    EXPECT_EQ(read.Find(8)->note, "line break ");
    EXPECT_EQ(read.Find(0x123456789a)->note, "far out");
    // Another file's store with the same name (a clash of the short names) is not read.
    EXPECT_FALSE(read.Parse(text, "/a/c", &size, &modified));
    const std::string bads[] = {std::string(), text.substr(0, text.size() - 1) + "x",
                                "nibla32 bookmarks 1\npath /a/b\nsize x\nmodified 0\n",
                                text + "zz note\n", text + "12\n"};
    for (const std::string& bad : bads) {
        Bookmarks other;
        EXPECT_FALSE(other.Parse(bad, "/a/b", &size, &modified)) << bad;
    }
}

} // namespace

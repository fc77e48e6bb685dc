/*
 * Checks a list of byte records of varying length that is read and changed through one cursor.
 * Adding appends at the end and sets the cursor only when the list was empty; First, Next and Find
 * move it, and the current-record calls work where it stands. Calls answer 0 for success, -5 when
 * there is no such record and -3 for a refused duplicate.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "util/linklist.h"

namespace {

// CopyCurrent is given no buffer size, so use this only on lists whose records are 4 bytes long,
// as an int is here.
int current_int(LinkList& list) {
    int v = 0;
    list.CopyCurrent(&v);
    return v;
}

TEST(LinkList, EmptyListHasNoCurrentRecord) {
    LinkList list;
    EXPECT_EQ(list.First(), -5);
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_EQ(list.Next(), -5);
    EXPECT_EQ(list.RemoveCurrent(), -5);
    EXPECT_EQ(list.ReplaceCurrent("x"), -5);
    int v = 0;
    EXPECT_EQ(list.Find(&v, 4), -5);
}

TEST(LinkList, FirstAddBecomesCurrentLaterAddsLeaveCursor) {
    LinkList list;
    int a = 1, b = 2;
    ASSERT_EQ(list.Add(&a, 4), 0);
    EXPECT_EQ(current_int(list), 1);
    ASSERT_EQ(list.Add(&b, 4), 0);
    EXPECT_EQ(current_int(list), 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Next(), 0);
    EXPECT_EQ(current_int(list), 2);
    EXPECT_EQ(list.Next(), -5);
    EXPECT_EQ(current_int(list), 2) << "Next at the end keeps the cursor";
}

TEST(LinkList, RemovingMovesToFollowingRecord) {
    LinkList list;
    for (int i = 1; i <= 3; ++i) list.Add(&i, 4);
    list.First();
    list.Next();
    // The cursor stands on 2 of 1, 2, 3. Removal moves it to 3, then off the end, not back to 1,
    // so First must set it again before the last removal.
    ASSERT_EQ(list.RemoveCurrent(), 0);
    EXPECT_EQ(current_int(list), 3);
    ASSERT_EQ(list.RemoveCurrent(), 0);
    EXPECT_EQ(list.Current(), nullptr) << "removing the last leaves no current record";
    EXPECT_EQ(list.Next(), -5);
    ASSERT_EQ(list.First(), 0);
    EXPECT_EQ(current_int(list), 1);
    ASSERT_EQ(list.RemoveCurrent(), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.First(), -5);
    int z = 9;
    ASSERT_EQ(list.Add(&z, 4), 0);
    EXPECT_EQ(current_int(list), 9) << "a list emptied by removal takes a new head";
}

TEST(LinkList, NoDuplicatesRefusesOnlyIdenticalRecords) {
    struct Case {
        const char* bytes;
        int length;
        int expected;
    };
    const Case cases[] = {
        {"abc", 3, -3}, // identical
        {"abc", 2, 0},  // shorter
        {"abd", 3, 0},  // one byte differs
        {"abcd", 4, 0}, // longer
    };
    for (const Case& c : cases) {
        LinkList list;
        list.SetNoDuplicates(1);
        list.Add("abc", 3);
        // Puts another record behind "abc", so a check against the newest record alone would miss
        // the duplicate.
        list.Add("zzz", 3);
        EXPECT_EQ(list.Add(c.bytes, c.length), c.expected) << c.bytes << "/" << c.length;
        EXPECT_EQ(list.Count(), c.expected == 0 ? 3 : 2);
    }
    LinkList plain;
    plain.Add("abc", 3);
    EXPECT_EQ(plain.Add("abc", 3), 0) << "without the flag duplicates are appended";
    EXPECT_EQ(plain.Count(), 2);
}

TEST(LinkList, FindMatchesPrefixAndSkipsShortRecords) {
    LinkList list;
    list.Add("ab", 2);
    list.Add("abcdef", 6);
    list.Add("abcxyz", 6);
    // "ab" is shorter than the key and is passed over; of the two records that begin with "abc"
    // the earlier one wins.
    ASSERT_EQ(list.Find("abc", 3), 0);
    EXPECT_EQ(std::memcmp(list.Current(), "abcdef", 6), 0);
    // The cursor is on the second record, yet the head is found: a search starts from the head,
    // not from the cursor.
    ASSERT_EQ(list.Find("", 0), 0);
    EXPECT_EQ(std::memcmp(list.Current(), "ab", 2), 0) << "key length 0 matches the head";
    EXPECT_EQ(list.Find("abq", 3), -5);
    EXPECT_EQ(std::memcmp(list.Current(), "ab", 2), 0) << "a miss keeps the cursor";
}

TEST(LinkList, ReplaceKeepsLengthAndPlace) {
    LinkList list;
    list.Add("one", 3);
    list.Add("two", 3);
    list.Find("two", 3);
    // No length is passed: the record's own 3 bytes decide how much is taken, so the source must
    // hold at least that many.
    ASSERT_EQ(list.ReplaceCurrent("TWOextra"), 0);
    list.First();
    list.Next();
    EXPECT_EQ(std::memcmp(list.Current(), "TWO", 3), 0);
    EXPECT_EQ(list.Count(), 2);
}

TEST(LinkList, StringsKeepTheirTerminatingZero) {
    LinkList list;
    // The empty string still makes a record, one byte long, holding just the zero.
    list.AddString("");
    list.AddString("hello");
    list.First();
    EXPECT_STREQ(static_cast<char*>(list.Current()), "");
    list.Next();
    EXPECT_STREQ(static_cast<char*>(list.Current()), "hello");
}

TEST(LinkList, ClearThenAddStartsAfresh) {
    LinkList list;
    list.Add("a", 1);
    list.Add("b", 1);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Find("a", 1), -5);
    list.Add("c", 1);
    ASSERT_NE(list.Current(), nullptr);
    EXPECT_EQ(*static_cast<char*>(list.Current()), 'c');
    EXPECT_EQ(list.First(), 0);
    // A link left over from the cleared records would let Next succeed here.
    EXPECT_EQ(list.Next(), -5);
}

} // namespace

/*
 * Scenario tests of jumping to a location, from the text of the Goto box to the page that results.
 * ParseLocation turns text into an offset, GotoOffset moves the cursor and chooses the page, and
 * F2 or Ctrl+J joins the two through the box. The tests take the steps apart first and then drive
 * them together with queued keys. The page here is 24 rows of 20 bytes, which the expected
 * positions rely on.
 */
#include "support/editor_fixture.h"

#include <cstring>

#include "console/keyboard.h"
#include "support/document_probe.h"

namespace {

using Goto = EditorTest;

TEST_F(Goto, LocationForms) {
    struct Case {
        const char* text;
        int valid;
        file_offset offset;
    };
    // Digits alone are decimal, while a hex letter, a final h or 0x makes the number hexadecimal.
    // A percentage is percent * (size / 100) + 1, held to the size: 50% of 1000 is 501, and 100%
    // is 1000, not 1001. Parsing does not compare a plain number with the file's size, so 5000 is
    // valid here.
    const Case cases[] = {
        {"10", 1, 10},
        {"10h", 1, 16},
        {"1fh", 1, 31},
        {"ff", 1, 255},
        {"50%", 1, 501},
        {"0%", 1, 1},
        {"100%", 1, 1000},
        {"%", 1, 1},
        {"", 1, 0},
        {"h", 1, 0},
        {"101%", 0, 0},
        {"1g", 0, 0},
        {"5000", 1, 5000},
        {"12345678ab", 1, 0x12345678ab},
        {"4294967296", 1, 4294967296},
        // Past 64 bits a number names no place; it does not wrap to one.
        {"18446744073709551615", 1, UINT64_MAX},
        {"18446744073709551616", 0, 0},
        {"99999999999999999999999", 0, 0},
        {"ffffffffffffffffh", 1, UINT64_MAX},
        {"00000000000000000001h", 1, 1},
        {"10000000000000000", 1, 10000000000000000},
        {"10000000000000000h", 0, 0},
        // The C prefix: hexadecimal, the digits alone after it.
        {"0x100", 1, 256},
        {"0x", 1, 0},
        {"0x0000000000000000ff", 1, 255},
        {"0xffffffffffffffff", 1, UINT64_MAX},
        {"0x10000000000000000", 0, 0},
        {"0x10h", 0, 0},
        {"0x1g", 0, 0},
        {"0x50%", 0, 0},
        {"00x1", 0, 0},
        {"1x0", 0, 0},
        {"x10", 0, 0},
    };
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0)), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char text[32];
        std::strcpy(text, c.text);
        // A marker that no case expects, so a parser that reports success without storing an
        // offset is noticed.
        file_offset offset = 0xDEAD;
        EXPECT_EQ(ed->ParseLocation(text, &offset), c.valid);
        if (c.valid) {
            EXPECT_EQ(offset, c.offset);
        }
    }
}

TEST_F(Goto, PercentOfALargeFileStaysIn32Bits) {
    ASSERT_EQ(Open({1}), 0);
    // Sets only the recorded size, so no 4 GB file is needed. 50 * 4000000000 would pass 32 bits;
    // dividing first gives 50 * 40000000 + 1 = 2000000001, which fits.
    DocumentProbe::SetSize(ed->Doc(), 4000000000u);
    char text[] = "50%";
    file_offset offset = 0;
    ASSERT_EQ(ed->ParseLocation(text, &offset), 1);
    EXPECT_EQ(offset, 50u * (4000000000u / 100u) + 1u);
}

TEST_F(Goto, JumpsKeepOrReplaceThePage) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0)), 0);
    ed->GotoOffset(490);
    // 490 lies outside the first page (0 to 479), so a new page starts at the beginning of its
    // row: 490 - 490 % 20 = 480. 500 is already on that page and only moves the cursor.
    EXPECT_EQ(ed->view.Top(), 480u);
    EXPECT_EQ(ed->view.CursorRow(), 0);
    EXPECT_EQ(ed->view.CursorCol(), 10);
    ed->GotoOffset(500);
    EXPECT_EQ(ed->view.Top(), 480u);
    EXPECT_EQ(ed->view.CursorRow(), 1);
    EXPECT_EQ(ed->view.CursorCol(), 0);
    ed->GotoOffset(5000);
    EXPECT_EQ(ed->CursorOffset(), 500u) << "beyond the end position nothing happens";
}

TEST_F(Goto, JumpToTheEndOfA960ByteFile) {
    ASSERT_EQ(Open(std::vector<uint8_t>(960, 0)), 0);
    // The end position, one past the last byte, is a valid target. As 960 is a whole number of
    // rows, the page there holds no bytes.
    ed->GotoOffset(960);
    EXPECT_EQ(ed->view.Top(), 960u);
    EXPECT_EQ(ed->view.Count(), 0);
    EXPECT_EQ(ed->CursorOffset(), 960u);
}

TEST_F(Goto, TheBoxTakesOnlyLocationKeys) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0)), 0);
    Answer({'2', 'G', 'F', 'z', key::enter});
    Press(key::f2);
    EXPECT_EQ(ed->CursorOffset(), 0x2Fu) << "G and z are not location keys";
    const memdev::Frame* box = memdev::find_frame("Goto Location");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("  h = Hexadecimal"));
}

TEST_F(Goto, TheBoxTakesTheHexPrefix) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0)), 0);
    for (uint16_t x : {uint16_t{'x'}, uint16_t{'X'}}) {
        SCOPED_TRACE(x);
        ed->GotoOffset(0);
        Answer({'0', x, '1', '0', '0', key::enter});
        Press(key::f2);
        EXPECT_EQ(ed->CursorOffset(), 0x100u);
    }
}

TEST_F(Goto, EscAndInvalidTextChangeNothing) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0)), 0);
    Answer({'9', key::esc});
    Press(0x000A); // Ctrl+J
    EXPECT_EQ(ed->CursorOffset(), 0u);
    Answer({'2', '0', '0', '%', key::enter});
    Press(key::f2);
    EXPECT_EQ(ed->CursorOffset(), 0u);
}

TEST_F(Goto, HalfTypedByteIsAbandonedByAJump) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000, 0)), 0);
    // One digit leaves the byte half typed. If that state outlived the jump, the next digit would
    // land in the low half of the byte at 600.
    Press('7');
    ed->GotoOffset(600);
    EXPECT_FALSE(ed->view.LowDigit());
    EXPECT_EQ(ed->view.pane(), Pane::hex);
}

} // namespace

/*
 * Opens byte vectors, lets the editor draw into a simulated console and reads cells back for their
 * character and colour. In the 80 by 25 window a row shows 20 bytes: byte i of a row has its
 * digits at columns 3i and 3i+1 with a separator after them, and its character at column 60+i. Row
 * 24 is the status bar. Most expected numbers follow from this layout, so a change to it moves
 * many of them.
 */
#include "support/editor_fixture.h"

#include <cstring>

#include "config/attributes.h"
#include "console/keyboard.h"

namespace {

using Display = EditorTest;

TEST_F(Display, FirstPageShowsHexCharsAndStatusBar) {
    std::vector<uint8_t> bytes = {0x41, 0x00, 0xFF, 0x0A, 0x7F};
    ASSERT_EQ(Open(bytes), 0);
    memdev::Frame f = Screen();
    EXPECT_EQ(f.text(0, 0, 15), "41 00 ff 0a 7f ");
    EXPECT_EQ(f.at(0, 60).ch, 0x41);
    EXPECT_EQ(f.at(0, 61).ch, 0x00);
    EXPECT_EQ(f.at(0, 62).ch, 0xFF);
    EXPECT_EQ(f.text(0, 15, 3), "   ") << "positions past the data are blank";
    EXPECT_EQ(f.text(24, 28, 8), "data.bin");
    EXPECT_EQ(f.text(24, 73, 7), "F1=Help");
    for (int c = 0; c < 80; ++c) EXPECT_EQ(f.at(24, c).attr, 0x70) << c;
    // Row 1 holds no data here, so it shows the plain colours: 0x17 for hex and 0x97 for
    // characters.
    EXPECT_EQ(f.at(1, 0).attr, 0x17);
    EXPECT_EQ(f.at(1, 60).attr, 0x97);
    EXPECT_EQ(f.at(0, 0).attr, 0x4F) << "cursor highlight";
    EXPECT_EQ(f.at(0, 2).attr, 0x17) << "the separator is not highlighted";
    EXPECT_EQ(f.at(0, 60).attr, 0xCF);
    EXPECT_EQ(ed->view.Count(), 5);
    EXPECT_EQ(f.cursor_size, 100);
}

TEST_F(Display, EmptyFileLeavesConsoleAlone) {
    EXPECT_EQ(Open({}), -1);
    EXPECT_FALSE(memdev::taken());
}

TEST_F(Display, StatusTextForOffset300Of1000) {
    ASSERT_EQ(Open(std::vector<uint8_t>(1000)), 0);
    ed->GotoOffset(300);
    ed->Render();
    // 12ch is 300 in hex with an h after it; the letter near the end is the pane and turns from H
    // to A on Tab.
    EXPECT_EQ(Status(), " 30%       300      12ch  H ");
    Press(key::tab);
    EXPECT_EQ(Status(), " 30%       300      12ch  A ");
}

TEST_F(Display, EndPositionShowsHundredPercentAndBlankHighlight) {
    ASSERT_EQ(Open(std::vector<uint8_t>(5, 0x33)), 0);
    // End goes to offset 5, one past the last byte, so the blank cells at columns 15 (5*3) and 65
    // (60+5) carry the cursor's colours.
    Press(key::end);
    EXPECT_EQ(ed->CursorOffset(), 5u);
    memdev::Frame f = Screen();
    EXPECT_EQ(Status().substr(0, 4), "100%");
    EXPECT_EQ(f.text(0, 15, 2), "  ");
    EXPECT_EQ(f.at(0, 15).attr, 0x4F);
    EXPECT_EQ(f.at(0, 65).attr, 0xCF);
}

TEST_F(Display, LongFileNamesAreShortenedFromTheFront) {
    struct Case {
        size_t length;
        bool shortened;
    };
    // The name starts at column 28, which leaves 52 columns. A name of 52 is still drawn from its
    // front; one of 53 becomes three dots and its last 41 characters, up to column 71, with a
    // blank at 72 before the help text.
    for (Case c : {Case{52, false}, Case{53, true}}) {
        std::string name(c.length, 'n');
        name[0] = 'A';
        name[c.length - 1] = 'Z';
        SCOPED_TRACE(c.length);
        ASSERT_EQ(Open({1, 2, 3}, 80, 25, name), 0);
        memdev::Frame f = Screen();
        if (!c.shortened) {
            EXPECT_EQ(f.text(24, 28, 45), name.substr(0, 45));
            EXPECT_EQ(f.text(24, 73, 7), "F1=Help") << "covers the name's last seven";
        } else {
            EXPECT_EQ(f.text(24, 28, 3), "...");
            EXPECT_EQ(f.text(24, 31, 41), name.substr(c.length - 41));
            EXPECT_EQ(f.at(24, 72).ch, ' ');
            EXPECT_EQ(f.text(24, 73, 7), "F1=Help");
        }
        ed->RestoreConsole();
    }
}

TEST_F(Display, SmallWindowIsEnlargedAndPutBack) {
    ASSERT_EQ(Open(std::vector<uint8_t>(300, 1), 40, 15), 0);
    EXPECT_EQ(con_columns(), 50);
    EXPECT_EQ(con_rows(), 20);
    // The page is what the window shows of the grid.
    EXPECT_EQ(ed->view.BytesPerRow(), 10);
    // The page follows the 40 by 15 window, not the enlarged 50 by 20 grid: 40 columns at four a
    // byte give 10 bytes, and 15 rows less the status bar give 14.
    EXPECT_EQ(ed->view.PageRows(), 14);
    EXPECT_EQ(ed->view.PageSize(), 140u);
    ed->RestoreConsole();
    EXPECT_EQ(con_columns(), 40);
    EXPECT_EQ(con_rows(), 15);
    EXPECT_FALSE(memdev::taken());
}

TEST_F(Display, RestoreGivesBackTheScreenAsFound) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 1)), 0);
    ed->RestoreConsole();
    EXPECT_EQ(memdev::give_back_count(), 1);
    EXPECT_EQ(con_cursor_size(), 50);
}

TEST_F(Display, ChangedByteInsideBlockShowsBlockColours) {
    ASSERT_EQ(Open(std::vector<uint8_t>(100, 0)), 0);
    ed->RecordChange(2, 0, 0x41);
    ed->view.Mark(1, 3);
    ed->Render();
    EXPECT_EQ(Screen().at(0, 6).attr, 0x71);
    // Column 8 is the separator after byte 2. Inside the marked run 1 to 3 it takes the block's
    // colour, yet it does not take the change colour once the block is gone.
    EXPECT_EQ(Screen().at(0, 8).attr, 0x71);
    EXPECT_EQ(Screen().at(0, 62).attr, 0x79);
    ed->view.Unmark();
    ed->Render();
    EXPECT_EQ(Screen().at(0, 6).attr, 0x9E);
    EXPECT_EQ(Screen().at(0, 7).attr, 0x9E);
    EXPECT_EQ(Screen().at(0, 8).attr, 0x17) << "the separator keeps Normal Hex";
    EXPECT_EQ(Screen().at(0, 62).attr, 0x1E);
}

TEST(Percent, IsTotalAndKeepsThe32BitRule) {
    struct Case {
        file_offset a;
        file_offset b;
        uint32_t percent;
    };
    // Up to 42949672, a * 100 still fits 32 bits and the plain formula holds. Above that, a is
    // divided by b / 100: 50000000 of 100000050 gives 50000000 / 1000000 = 50. A b below 100 would
    // make that divisor 0, and results are held to 100. Values past 32 bits need another way, as
    // this rule would give 100 for the large pair expected to show 99.
    const Case cases[] = {
        {300, 1000, 30},
        {1000, 1000, 100},
        {0, 1, 0},
        {1, 3, 33},
        {2, 3, 66},
        {99, 100, 99},
        {1, 200, 0},
        {50, 99, 50},
        // a past 32 bits when multiplied by 100, b below 100: no division by zero
        {45000000, 10, 100},
        {98908000, 150, 100},
        {5, 0, 0},
        {0, 0, 0},
        {42949672u, 42949672u, 100},
        // the 32-bit rule a / (b / 100) above 42949672, as files below 4 GiB always showed
        {42949673u, 42949700u, 99},
        {50000000u, 100000050u, 50},
        {0xFFFFFFFEu, 0xFFFFFFFFu, 100},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 100},
        {0x7FFFFFFFu, 0xFFFFFFFEu, 50},
        {0xFFFFFFFFu, 1, 100},
        {0x100000000ull, 0x200000000ull, 50},
        {0xFFFFFFFFFFFFFFFEull, 0xFFFFFFFFFFFFFFFFull, 99},
        {0xFFFFFFFFFFFFFFFFull, 1, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexEdit::Percent(c.a, c.b), c.percent) << c.a << " of " << c.b;
    // Against the plain formula wherever a * 100 fits.
    for (uint32_t b = 1; b < 300; ++b)
        for (uint32_t a = 0; a <= b; ++a) ASSERT_EQ(HexEdit::Percent(a, b), a * 100 / b);
}

} // namespace

// The page is drawn from the state before each wait: what a command drew on the way
// leaves no trace in the cells at rest.
TEST_F(Display, AtRestTheCursorAndTheChangesShowWhateverDrewThem) {
    std::vector<uint8_t> bytes(100, '.');
    // Offset 12 lands on row 0 at columns 36 and 72; offset 40 is the first byte of row 2.
    std::memcpy(&bytes[12], "abc", 3);
    std::memcpy(&bytes[40], "abc", 3);
    ASSERT_EQ(Open(bytes), 0);
    // Replace "abc" by "XYZ", All at the first hit: the cursor stays on it.
    Answer({key::tab, 'a', 'b', 'c', key::enter, 'X', 'Y', 'Z', key::enter, 'a'});
    Press(key::alt_r);
    ASSERT_EQ(ed->CursorOffset(), 12u);
    memdev::Frame f = Screen();
    EXPECT_EQ(f.text(0, 36, 2), "58");
    EXPECT_EQ(f.at(0, 36).attr, 0x4F) << "the cursor's highlight over a replaced byte";
    EXPECT_EQ(f.at(0, 72).attr, 0xCF);
    EXPECT_EQ(f.at(0, 39).attr, 0x9E) << "the next replaced byte in the change colour";
    EXPECT_EQ(f.at(2, 0).attr, 0x9E);
    EXPECT_EQ(f.at(0, 38).attr, 0x17) << "separators keep Normal Hex";
    EXPECT_EQ(f.at(0, 41).attr, 0x17);

    // A window change of the same size draws the same page.
    memdev::resize_window(80, 25);
    // FollowWindow has to report true even though the size is unchanged.
    ASSERT_TRUE(ed->FollowWindow());
    ed->Render();
    memdev::Frame again = Screen();
    EXPECT_EQ(std::memcmp(f.cells.data(), again.cells.data(), f.cells.size() * sizeof(Cell)), 0);
}

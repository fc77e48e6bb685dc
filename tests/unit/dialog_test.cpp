/*
 * Checks a text-mode dialog box by comparing the character cells it leaves on an in-memory console
 * with expected pictures. A test fills a Dialog, calls Show, reads the placed frame through
 * frame_of and takes a memdev::grid() snapshot, then compares characters and attributes at offsets
 * from the frame's corner. GetFrame is refused once the box is hidden, so the frame has to be read
 * between Show and Hide. Expected positions depend on the window size, 80 by 25 unless the test
 * calls Window first, which also wipes the screen to dots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "dialog/dialog.h"
#include "dialog_test_support.h"
#include "support/memory_device.h"

namespace {

using namespace dialog_test;

TEST_F(DialogTest, EmptyBoxIsThreeByOneWithItsShadowDownAndRight) {
    Window(9, 5);
    Dialog d;
    ASSERT_EQ(d.Show(), BoxResult::done);
    Geometry g = frame_of(d);
    EXPECT_EQ(g.width, 3);
    EXPECT_EQ(g.height, 1);
    Frame f = memdev::grid();
    // The box is centred at row 2, column 3, from (5 - 1) / 2 and (9 - 3) / 2. Its shadow is the
    // same three cells moved one row down and two columns right, so it starts at column 5.
    expect_picture(f, {".........", ".........", "...   ...", ".....   .", "........."},
                   {".........", ".........", "...BBB...", ".....000.", "........."});
    EXPECT_EQ(f.cursor_size, 0) << "a box without a field hides the cursor";
    d.Hide();
}

TEST_F(DialogTest, TitleBarAndShadowCellByCell) {
    Window(10, 6);
    Dialog d;
    d.SetTitle("Ab");
    ASSERT_EQ(d.Show(), BoxResult::done);
    expect_picture(
        memdev::grid(),
        {"..........", "..........", "... Ab ...", "...      .", ".....    .", ".........."},
        {"..........", "..........", "...TTTT...", "...BBBB00.", ".....0000.", ".........."});
    d.Hide();
}

struct MeasureCase {
    const char* name;
    std::function<void(Dialog&)> build;
    uint16_t width, height;
};

// Width follows the widest item: a title or line counts its length plus 2, and a button counts
// label plus text plus 6, so Esc with Cancel needs 3 + 6 + 6 = 15. An empty title still counts and
// gives 2 columns, less than the 3 of a box with no content.
TEST_F(DialogTest, MeasuringRule) {
    const std::string spaces38(38, ' ');
    const MeasureCase cases[] = {
        {"nothing", [](Dialog&) {}, 3, 1},
        {"title only", [](Dialog& d) { d.SetTitle("Ab"); }, 4, 2},
        {"empty title", [](Dialog& d) { d.SetTitle(""); }, 2, 2},
        {"two lines",
         [](Dialog& d) {
             d.AddLine("abc");
             d.AddLine("hello");
         },
         7, 4},
        {"one button", [](Dialog& d) { d.AddButton(27, "Esc", "Cancel"); }, 15, 3},
        {"title widest",
         [](Dialog& d) {
             d.SetTitle("A long title here");
             d.AddLine("x");
         },
         19, 4},
        {"search box",
         [&spaces38](Dialog& d) {
             // Height is one title row, a blank, six lines, a blank and four buttons of two rows:
             // 1 + 1 + 6 + 1 + 8 = 17. The 38-character lines set the width at 40, as the widest
             // button needs only 5 + 19 + 6 = 30.
             d.SetTitle("Search");
             d.AddLine("Search For:");
             for (int i = 0; i < 5; ++i) d.AddLine(spaces38.c_str());
             d.AddButton(13, "Enter", "Search as text");
             d.AddButton(0x3B00, " F1  ", "Search as hex bytes");
             d.AddButton(0x3C00, " F2  ", "Ignore case");
             d.AddButton(27, " Esc ", "Cancel");
         },
         40, 17},
        {"label and text cut",
         [](Dialog& d) { d.AddButton('A', "ABCDEFGHIJKL", std::string(45, 't').c_str()); }, 56, 3},
        {"explicit buttons counted alike",
         [](Dialog& d) {
             d.AddButtonAt('A', "A", "a", 5, 3);
             d.AddButtonAt('B', "B", "bb", -1, 2);
             d.AddButton('C', "C", "c");
         },
         9, 7},
    };
    for (const MeasureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog d;
        c.build(d);
        ASSERT_EQ(d.Show(), BoxResult::done);
        Geometry g = frame_of(d);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        d.Hide();
    }
}

TEST_F(DialogTest, MeasuredOnceUntilReset) {
    Dialog d;
    d.AddLine("abc");
    d.Measure();
    // Measure has already fixed the size at 3 + 2 columns by 3 rows, so this longer line can't
    // widen the box when Show runs.
    d.AddLine("a much longer line");
    ASSERT_EQ(d.Show(), BoxResult::done);
    EXPECT_EQ(frame_of(d).width, 5);
    EXPECT_EQ(frame_of(d).height, 3);
    d.Hide();
}

TEST_F(DialogTest, SearchBoxButtonsStandEveryOtherRowToTheLastShadowRow) {
    Dialog d;
    d.SetTitle("Search");
    d.AddLine("Search For:");
    for (int i = 0; i < 5; ++i) d.AddLine(std::string(38, ' ').c_str());
    const char* labels[] = {"Enter", " F1  ", " F2  ", " Esc "};
    const char* texts[] = {"Search as text", "Search as hex bytes", "Ignore case", "Cancel"};
    const uint16_t keys[] = {13, 0x3B00, 0x3C00, 27};
    for (int i = 0; i < 4; ++i) d.AddButton(keys[i], labels[i], texts[i]);
    ASSERT_EQ(d.Show(), BoxResult::done);
    Geometry g = frame_of(d);
    ASSERT_EQ(g.top, 4);
    ASSERT_EQ(g.left, 20);
    Frame f = memdev::grid();
    int t = g.top, l = g.left;
    expect_cells(f, t, l, " Search" + std::string(33, ' ') + "..", std::string(40, 'T') + "..");
    expect_cells(f, t + 1, l, std::string(42, ' '), std::string(40, 'B') + "00");
    expect_cells(f, t + 2, l, " Search For:", std::string(12, 'B'));
    expect_cells(f, t + 8, l, std::string(40, ' '), std::string(40, 'B'));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(labels[i]);
        // Button i sits on row 9 + 2i of the box, so the last one, on row 15, has its key-cap
        // shadow on row 16, the bottom row of the box.
        int row = t + 9 + 2 * i;
        std::string text = texts[i];
        expect_cells(f, row, l, std::string(" ") + " " + labels[i] + " ~ " + text,
                     "BKKKKKKKSB" + std::string(text.size(), 'X'));
        expect_cells(f, row, l + 10 + static_cast<int>(text.size()),
                     std::string(30 - text.size(), ' ') + "  ",
                     std::string(30 - text.size(), 'B') + "00");
        expect_cells(f, row + 1, l, "  ^^^^^^^ ", "BBSSSSSSSB");
    }
    expect_cells(f, t + 17, l, ".." + std::string(40, ' ') + ".",
                 ".." + std::string(40, '0') + ".");
    d.Hide();
}

TEST_F(DialogTest, LabelCutAtTenAndTextAtForty) {
    Dialog d;
    std::string text45;
    for (int i = 0; i < 45; ++i) text45 += static_cast<char>('a' + i % 26);
    // The label is cut from 12 characters to 10 and the text from 45 to 40, so the box measures 10
    // + 40 + 6 = 56 columns. The text runs through the alphabet, so a cut at the wrong end shows.
    d.AddButton('A', "ABCDEFGHIJKL", text45.c_str());
    ASSERT_EQ(d.Show(), BoxResult::done);
    Geometry g = frame_of(d);
    Frame f = memdev::grid();
    expect_cells(f, g.top + 1, g.left, "  ABCDEFGHIJ ~ " + text45.substr(0, 40) + " ",
                 std::string("B") + std::string(12, 'K') + "SB" + std::string(40, 'X') + "B");
    expect_cells(f, g.top + 2, g.left, "  " + std::string(12, '^') + " ",
                 "BB" + std::string(12, 'S') + "B");
    d.Hide();
}

TEST_F(DialogTest, ExplicitRowsAdvanceTheAutomaticCounter) {
    Dialog d;
    d.SetTitle("T");
    d.SetSize(24, 9);
    // Button A names row 2 and column 12, and its key cap starts one cell further in, at column
    // 13. Button B names row 4 but passes -1 as the column, which puts its cap in the usual place,
    // column 1. Button C names no position and lands on row 6, two below B.
    d.AddButtonAt('A', "A", "a", 2, 12);
    d.AddButtonAt('B', "B", "b", 4, -1);
    d.AddButton('C', "C", "c");
    ASSERT_EQ(d.Show(), BoxResult::done);
    Geometry g = frame_of(d);
    ASSERT_EQ(g.top, 8);
    ASSERT_EQ(g.left, 28);
    Frame f = memdev::grid();
    int t = g.top, l = g.left;
    expect_cells(f, t + 2, l, std::string(13, ' ') + " A ~ a ", std::string(13, 'B') + "KKKSBXB");
    expect_cells(f, t + 3, l + 13, " ^^^ ", "BSSSB");
    expect_cells(f, t + 4, l, "  B ~ b ", "BKKKSBXB");
    expect_cells(f, t + 5, l, "  ^^^ ", "BBSSSB");
    expect_cells(f, t + 6, l, "  C ~ c ", "BKKKSBXB");
    expect_cells(f, t + 7, l, "  ^^^ ", "BBSSSB");
    d.Hide();
}

TEST_F(DialogTest, PaddedLineShowsZeroBytesAsSpaces) {
    Window(12, 5);
    Dialog d;
    // The length is passed separately because the zero byte in the middle would end a C string.
    // That byte counts towards the width, 3 + 2 = 5.
    const uint8_t bytes[] = {0x41, 0x00, 0x42};
    ASSERT_EQ(d.AddPaddedLine(bytes, 3), 0);
    ASSERT_EQ(d.Show(), BoxResult::done);
    Geometry g = frame_of(d);
    EXPECT_EQ(g.width, 5);
    EXPECT_EQ(g.height, 3);
    expect_cells(memdev::grid(), g.top + 1, g.left, " A B   ", "BBBBB00");
    d.Hide();
}

struct CentreCase {
    int cols, rows;
    uint16_t width, height;
    int32_t top, left;
};

// An odd remainder is halved downwards. A 41 by 16 box in an 80 by 25 window gets left 39 / 2 = 19
// and top 9 / 2 = 4, so 20 columns remain on its right and 5 rows under it.
TEST_F(DialogTest, CentringPutsTheOddCellRightAndBelow) {
    const CentreCase cases[] = {
        {80, 25, 40, 17, 4, 20}, {80, 25, 41, 16, 4, 19}, {81, 26, 40, 17, 4, 20},
        {11, 8, 4, 3, 2, 3},     {10, 7, 3, 1, 3, 3},
    };
    for (const CentreCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows) + " box " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        Window(c.cols, c.rows);
        Dialog d;
        d.SetSize(c.width, c.height);
        ASSERT_EQ(d.Show(), BoxResult::done);
        Geometry g = frame_of(d);
        EXPECT_EQ(g.top, c.top);
        EXPECT_EQ(g.left, c.left);
        d.Hide();
    }
}

TEST_F(DialogTest, ShowTwiceDrawsOnceAndHideRestoresWhatWasThereFirst) {
    paint_pattern();
    Frame before = memdev::grid();
    Dialog d;
    d.SetTitle("Twice");
    d.AddLine("line");
    ASSERT_EQ(d.Show(), BoxResult::done);
    Geometry g = frame_of(d);
    // The Z marks the shown box. A second Show that drew again would erase it, and one that saved
    // the screen again would make Hide put back the box instead of the pattern.
    con_write_char(static_cast<uint16_t>(g.top + 1), static_cast<uint16_t>(g.left + 1), 'Z');
    EXPECT_EQ(d.Show(), BoxResult::done);
    EXPECT_EQ(memdev::grid().at(g.top + 1, g.left + 1).ch, 'Z') << "the second show drew again";
    d.Hide();
    EXPECT_TRUE(same_cells(memdev::grid(), before));
    EXPECT_EQ(d.GetFrame(nullptr, nullptr, nullptr, nullptr), BoxResult::refused);
}

TEST_F(DialogTest, HideRestoresEveryCellAndLeavesTheCursorAlone) {
    paint_pattern();
    Frame before = memdev::grid();
    char buffer[9] = "abc";
    Dialog d;
    d.SetTitle("Everything");
    d.AddLine("A line of text");
    d.AddButton(13, "Enter", "OK");
    d.AddButtonAt(27, "Esc", "Cancel", -1, 2);
    d.SetField(2, 1, 8, buffer, nullptr);
    ASSERT_EQ(d.Show(), BoxResult::done);
    Frame shown = memdev::grid();
    EXPECT_FALSE(same_cells(shown, before));
    d.Hide();
    Frame after = memdev::grid();
    EXPECT_TRUE(same_cells(after, before));
    // Hide restores characters and attributes but not the cursor, which stays where Show put it
    // and remains visible at size 25.
    EXPECT_EQ(after.cursor_row, shown.cursor_row);
    EXPECT_EQ(after.cursor_col, shown.cursor_col);
    EXPECT_EQ(after.cursor_size, 25);
    d.Hide();
    EXPECT_TRUE(same_cells(memdev::grid(), before)) << "hiding a hidden box changes nothing";
}

TEST_F(DialogTest, ResetRefusedWhileShownKeepsContent) {
    Dialog d;
    d.SetTitle("Keep");
    d.AddLine("first line");
    d.AddButton(13, "Enter", "OK");
    ASSERT_EQ(d.Show(), BoxResult::done);
    Frame first = memdev::grid();
    // A refused Reset must leave lines, buttons and size untouched, which the second Show proves
    // by drawing the same picture as the first.
    EXPECT_EQ(d.Reset(), BoxResult::refused);
    d.Hide();
    ASSERT_EQ(d.Show(), BoxResult::done);
    EXPECT_TRUE(same_cells(memdev::grid(), first));
    d.Hide();

    EXPECT_EQ(d.Reset(), BoxResult::done);
    ASSERT_EQ(d.Show(), BoxResult::done);
    Geometry g = frame_of(d);
    EXPECT_EQ(g.width, 6) << "the title stays, the rest goes and the box is measured again";
    EXPECT_EQ(g.height, 2);
    d.Hide();
}

TEST_F(DialogTest, FieldIsDrawnWithTheCursorAfterItsText) {
    Window(20, 8);
    char buffer[7] = "ab";
    Dialog d;
    d.AddLine("N:        ");
    // Row 1, column 3 and width 6 count from the box's corner, so the field covers columns 3 to 8,
    // right after "N:". The cursor lands at 3 + 2 = 5, behind the two characters of "ab".
    d.SetField(1, 3, 6, buffer, nullptr);
    ASSERT_EQ(d.Show(), BoxResult::done);
    Geometry g = frame_of(d);
    Frame f = memdev::grid();
    expect_cells(f, g.top + 1, g.left, " N:ab     ", "BBBFFFFFFB");
    EXPECT_EQ(f.cursor_row, g.top + 1);
    EXPECT_EQ(f.cursor_col, g.left + 5);
    EXPECT_EQ(f.cursor_size, 25);
    d.Hide();
}

// A box larger than the window keeps its top-left corner on the screen, is cut at the
// window's edges, never wraps text onto the next row and restores exactly what it covered.
// Taller than the window, it leaves out rows below its text (the kept ones are the
// small-window suite's) and reports its frame below the window.
struct OversizeCase {
    int cols, rows;
    int32_t top, left;
    // What GetFrame reports, as opposed to the row where drawing starts. The two differ in a 6-row
    // window, where the box is drawn from row 0 but its frame is given as row 6.
    int32_t frame_top;
};

TEST_F(DialogTest, OversizedBoxIsClippedToTheWindow) {
    // The box is 32 by 10. A 40-column window leaves 8 / 2 = 4 columns on the left and a 20-row
    // window 10 / 2 = 5 rows above; where the window is smaller than the box, drawing starts at 0.
    const OversizeCase cases[] = {{40, 6, 0, 4, 6}, {20, 20, 5, 0, 5}, {20, 6, 0, 0, 6}};
    for (const OversizeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        Window(c.cols, c.rows);
        paint_pattern();
        Frame before = memdev::grid();
        char buffer[11] = "field";
        Dialog d;
        d.SetTitle("Oversized");
        d.AddLine(std::string(30, 'x').c_str());
        d.AddButton(13, "Enter", "OK");
        d.AddButton(27, "Esc", "Cancel");
        d.AddButton('x', "X", std::string(25, 'e').c_str());
        // Column 20 is one past the right edge of a 20-column window, so the field lies off the
        // screen there and the cursor still has to end up inside the window.
        d.SetField(1, 20, 10, buffer, nullptr);
        ASSERT_EQ(d.Show(), BoxResult::done);
        Geometry g = frame_of(d);
        EXPECT_EQ(g.width, 32);
        EXPECT_EQ(g.height, 10);
        EXPECT_EQ(g.top, c.frame_top);
        EXPECT_EQ(g.left, c.left);
        Frame f = memdev::grid();
        int right = std::min(c.cols, c.left + 32);
        // Cells outside the box and its shadow must keep the pattern. The area allowed to change
        // is 11 rows by 34 columns: the box plus one shadow row and two shadow columns.
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.cols; ++col)
                if (r < c.top || r > c.top + 10 || col < c.left || col >= c.left + 34) {
                    EXPECT_EQ(f.at(r, col).ch, before.at(r, col).ch) << r << "," << col;
                    EXPECT_EQ(f.at(r, col).attr, before.at(r, col).attr) << r << "," << col;
                }
        expect_cells(f, c.top, c.left, std::string(" Oversized").substr(0, right - c.left),
                     std::string(10, 'T').substr(0, static_cast<size_t>(right - c.left)));
        size_t line = static_cast<size_t>(std::min(30, right - c.left - 1));
        expect_cells(f, c.top + 2, c.left + 1, std::string(line, 'x'), std::string(line, 'B'));
        if (c.rows > 10)
            expect_cells(f, c.top + 3, c.left,
                         std::string(static_cast<size_t>(right - c.left), ' '),
                         std::string(static_cast<size_t>(right - c.left), 'B'));
        EXPECT_GE(f.cursor_row, 0);
        EXPECT_LT(f.cursor_row, c.rows);
        EXPECT_GE(f.cursor_col, 0);
        EXPECT_LT(f.cursor_col, c.cols);
        d.Hide();
        EXPECT_TRUE(same_cells(memdev::grid(), before));
    }
}

TEST_F(DialogTest, TitleInABoxSizedTooNarrowStaysInsideIt) {
    Window(10, 6);
    Dialog d;
    d.SetTitle("Hello");
    // This replaces the measured width of 5 + 2 = 7 with a single column. The title is cut to its
    // leading margin, one blank title cell at column (10 - 1) / 2 = 4.
    d.SetSize(1, 2);
    ASSERT_EQ(d.Show(), BoxResult::done);
    expect_picture(
        memdev::grid(),
        {"..........", "..........", ".... .....", "....   ...", "...... ...", ".........."},
        {"..........", "..........", "....T.....", "....B00...", ".....00...", ".........."});
    d.Hide();
}

} // namespace

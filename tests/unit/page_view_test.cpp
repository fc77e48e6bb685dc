/*
 * Checks the arithmetic that lays a file out as a page of hex and text cells, and the small state
 * a PageView keeps on top of it. shape_page turns a terminal size into a PageShape, which then
 * goes to PageView::Shape for the cursor column or to byte_at_cell for the way back from a cell to
 * a byte. The other helpers keep the top offset, row and column consistent when a place is chosen
 * or the file shrinks. Most checks are tables of worked cases.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "editor/view/page_view.h"

namespace {

TEST(PageLayout, ShapesThePageFromTheGrid) {
    struct Case {
        int cols, rows;
        int per_row, page_rows;
        size_t size;
    };
    // A byte takes four columns in the plain layout and one terminal row stays outside the page:
    // 80 by 25 gives 80 / 4 = 20 bytes in each of 24 rows, 480 in all.
    const Case cases[] = {
        {80, 25, 20, 24, 480},
        {50, 20, 12, 19, 228},
        {83, 27, 20, 26, 520}, // the columns past four a byte stay outside the page
        {132, 43, 33, 42, 1386},
        // The largest grid a terminal can report: the page size does not overflow an int.
        {65535, 65535, 16383, 65534, size_t{16383} * 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cols << "x" << c.rows);
        const PageShape shape = shape_page(c.cols, c.rows);
        EXPECT_EQ(shape.bytes_per_row, c.per_row);
        EXPECT_EQ(shape.rows, c.page_rows);
        EXPECT_EQ(shape.size, c.size);
    }
}

TEST(PageLayout, PlacesTheByteOnTheWantedRow) {
    struct Case {
        file_offset at;
        int wanted_row, last_row, per_row;
        PagePlace place;
    };
    // With 20 bytes a row, byte 1234 is at column 14 of the row that starts at 1220. To show that
    // row as row 5, the page starts at 1220 - 5 * 20 = 1120.
    const Case cases[] = {
        {1234, 5, 23, 20, {1120, 5, 14}},
        {1234, 30, 23, 20, {760, 23, 14}}, // no lower than the last row
        {1234, 5, 2, 20, {1180, 2, 14}},   // the terminal shows fewer rows than the page
        {45, 10, 23, 20, {0, 2, 5}},       // not above the file's first row
        {0, 7, 23, 20, {0, 0, 0}},
        {999, 0, 23, 33, {990, 0, 9}},
        {40, 3, -1, 20, {40, 0, 0}}, // no row to spare: the byte's row is the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at << " on row " << c.wanted_row);
        const PagePlace p = place_on_row(c.at, c.wanted_row, c.last_row, c.per_row);
        EXPECT_EQ(p.top, c.place.top);
        EXPECT_EQ(p.row, c.place.row);
        EXPECT_EQ(p.col, c.place.col);
        // Two rules hold for any place: the page starts on a row boundary, and top, row and column
        // together lead back to the same byte.
        EXPECT_EQ(p.top % static_cast<file_offset>(c.per_row), 0u);
        EXPECT_EQ(p.top + static_cast<file_offset>(p.row * c.per_row + p.col), c.at);
    }
}

TEST(PageLayout, KeepsThePlaceInsideAShrunkFile) {
    struct Case {
        const char* name;
        PagePlace before;
        file_offset size;
        PagePlace after;
    };
    // The position just past the last byte is a valid cursor place, so in a file of 1000 bytes
    // offset 1000 is kept. A cursor at 900 + 10 * 20 + 5 = 1105 is pulled back to 1000, which is
    // row 5, column 0. With 1005 bytes the last byte is 1004, whose row starts at 1000, and the
    // end position is column 5 there.
    const Case cases[] = {
        {"inside stays", {100, 3, 4}, 1000, {100, 3, 4}},
        {"the end position stays", {980, 1, 0}, 1000, {980, 1, 0}},
        {"a cursor past the end goes to it", {900, 10, 5}, 1000, {900, 5, 0}},
        {"a page past the end starts on the last byte's row", {2000, 3, 3}, 1005, {1000, 0, 5}},
        {"a page at the end shows the last row", {1000, 0, 0}, 1000, {980, 1, 0}},
        {"an emptied file", {400, 2, 2}, 0, {0, 0, 0}},
        {"an empty file at the top", {0, 0, 0}, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PagePlace p = keep_in_file(c.before, c.size, 20);
        EXPECT_EQ(p.top, c.after.top);
        EXPECT_EQ(p.row, c.after.row);
        EXPECT_EQ(p.col, c.after.col);
    }
}

TEST(PageLayout, StatusFieldsWidenPastFourGiB) {
    struct Case {
        file_offset size;
        int decimal, hex, end;
    };
    // The decimal field has at least ten columns, and the hex field one more than the digits of
    // the size, counted as at least eight. 2^32 needs nine hex digits and gets ten columns. The
    // end column is both widths plus 9, as 10 + 10 + 9 = 29.
    const Case cases[] = {
        {1000, 10, 9, 28},
        {UINT32_MAX, 10, 9, 28},
        {uint64_t{1} << 32, 10, 10, 29},
        {uint64_t{10'000'000'000}, 11, 10, 30},
        {UINT64_MAX, 20, 17, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const StatusWidths w = status_widths(c.size);
        EXPECT_EQ(w.decimal, c.decimal);
        EXPECT_EQ(w.hex, c.hex);
        EXPECT_EQ(status_end_column(w), c.end);
    }
}

TEST(PageView, TheDigitAndThePaneChooseTheCursorColumn) {
    PageView view;
    view.Shape(80, 25, 80, 25, shape_page(80, 25), nullptr);
    view.SetCursor(2, 7);
    // A byte takes three columns in the hex pane, so byte 7 starts at 21. The text pane follows 20
    // * 3 = 60 hex columns, which puts the same byte at 67.
    EXPECT_EQ(view.CursorColumn(), 21);
    view.StartLowDigit();
    EXPECT_EQ(view.CursorColumn(), 22);
    view.SetPane(Pane::ascii);
    EXPECT_FALSE(view.LowDigit()) << "another pane starts a byte afresh";
    EXPECT_EQ(view.CursorColumn(), 67);
    view.SetPane(Pane::hex);
    EXPECT_EQ(view.CursorColumn(), 21);
    // Behind an offset column of eight digits and two spaces.
    view.Shape(80, 25, 80, 25, shape_page(80, 25, Layout::offsets16, 8), nullptr);
    EXPECT_EQ(view.CursorColumn(), 10 + 21);
    view.SetPane(Pane::ascii);
    // Sixteen bytes take 48 hex columns, and one blank column separates them from the text in this
    // layout.
    EXPECT_EQ(view.CursorColumn(), 10 + 48 + 1 + 7);
}

// The layouts Alt+V goes through: each where the columns hold it, the plain one always;
// a cell names the byte and the pane under it in every layout, nothing between them.
TEST(PageLayout, LayoutsTakeTheColumnsTheyNeed) {
    // The width is the offset digits and two spaces, three columns a byte, a blank, and one column
    // a byte: 8 + 2 + 48 + 1 + 16 = 75, and 8 + 2 + 96 + 1 + 32 = 139 for the wide layout.
    EXPECT_TRUE(layout_fits(Layout::offsets16, 75, 8));
    EXPECT_FALSE(layout_fits(Layout::offsets16, 74, 8));
    EXPECT_FALSE(layout_fits(Layout::offsets16, 75, 9)) << "offsets past 4 GiB widen the column";
    EXPECT_TRUE(layout_fits(Layout::offsets32, 139, 8));
    EXPECT_FALSE(layout_fits(Layout::offsets32, 138, 8));

    struct Cycle {
        int cols;
        Layout from, to;
    };
    const Cycle cycles[] = {
        {80, Layout::plain, Layout::offsets16},
        {80, Layout::offsets16, Layout::plain},
        {140, Layout::offsets16, Layout::offsets32},
        {140, Layout::offsets32, Layout::plain},
        {50, Layout::plain, Layout::plain},
        {140, Layout::plain, Layout::offsets16},
        // A window that shrank under the wide layout: the next one that fits.
        {80, Layout::offsets32, Layout::plain},
    };
    for (const Cycle& c : cycles) EXPECT_EQ(next_layout(c.from, c.cols, 8), c.to) << c.cols;

    const PageShape narrow = shape_page(60, 25, Layout::offsets16, 8);
    EXPECT_EQ(narrow.bytes_per_row, 15) << "a layout the columns cannot hold is the plain one";
    EXPECT_EQ(narrow.hex_column, 0);

    const PageShape s = shape_page(80, 25, Layout::offsets16, 8);
    EXPECT_EQ(s.bytes_per_row, 16);
    EXPECT_EQ(s.rows, 24);
    EXPECT_EQ(s.size, 16u * 24u);
    struct Hit {
        int row, col;
        bool on_byte;
        int index;
        Pane pane;
    };
    // Hex cells start at column 10, so row 2, column 57 is byte 2 * 16 + (57 - 10) / 3 = 47.
    // Column 58 is the gap, and the text covers columns 59 to 74. On a miss the index and pane
    // given here are not compared.
    const Hit hits[] = {
        {0, 0, false, 0, Pane::hex},    {0, 9, false, 0, Pane::hex},
        {0, 10, true, 0, Pane::hex},    {0, 12, true, 0, Pane::hex},
        {1, 13, true, 17, Pane::hex},   {2, 57, true, 47, Pane::hex},
        {0, 58, false, 0, Pane::hex},   {3, 59, true, 48, Pane::ascii},
        {3, 74, true, 63, Pane::ascii}, {3, 75, false, 0, Pane::hex},
        {24, 10, false, 0, Pane::hex},  {-1, 10, false, 0, Pane::hex},
    };
    for (const Hit& h : hits) {
        SCOPED_TRACE(testing::Message() << h.row << "," << h.col);
        int index = -1;
        Pane pane = Pane::hex;
        ASSERT_EQ(byte_at_cell(s, h.row, h.col, &index, &pane), h.on_byte);
        if (!h.on_byte) continue;
        EXPECT_EQ(index, h.index);
        EXPECT_EQ(pane, h.pane);
    }
    int index = -1;
    Pane pane = Pane::hex;
    // The plain layout has its text at column 60, so column 61 of row 1 is byte 20 + 1.
    ASSERT_TRUE(byte_at_cell(shape_page(80, 25), 1, 61, &index, &pane));
    EXPECT_EQ(index, 21);
    EXPECT_EQ(pane, Pane::ascii);
}

TEST(PageView, TheBlockHoldsBothEnds) {
    PageView view;
    EXPECT_FALSE(view.InBlock(0));
    view.Mark(10, 20);
    EXPECT_FALSE(view.InBlock(9));
    EXPECT_TRUE(view.InBlock(10));
    EXPECT_TRUE(view.InBlock(20));
    EXPECT_FALSE(view.InBlock(21));
    view.Unmark();
    EXPECT_FALSE(view.InBlock(15));
}

} // namespace

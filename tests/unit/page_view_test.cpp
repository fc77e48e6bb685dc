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
    view.Shape(80, 25, nullptr);
    view.SetCursor(2, 7);
    EXPECT_EQ(view.CursorColumn(), 21);
    view.StartLowDigit();
    EXPECT_EQ(view.CursorColumn(), 22);
    view.SetPane(Pane::ascii);
    EXPECT_FALSE(view.LowDigit()) << "another pane starts a byte afresh";
    EXPECT_EQ(view.CursorColumn(), 67);
    view.SetPane(Pane::hex);
    EXPECT_EQ(view.CursorColumn(), 21);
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

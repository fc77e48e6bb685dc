/*
 * Computes the page's geometry: the bytes and rows a grid holds, the byte under a cell, and the
 * top and cursor that keep a given offset in view. The free functions work on their arguments
 * alone, while PageView keeps the resulting shape and place and owns the byte buffer. After
 * PageView::Shape the page counts as empty and the old place remains, so the caller has to set the
 * place for the new row width and load the bytes.
 */
#include "editor/view/page_view.h"

#include <algorithm>
#include <cstdlib>

int digit_count(file_offset value, unsigned base) {
    // Zero counts as one digit. The base must be at least 2, or the loop would not end.
    int n = 1;
    for (; value >= base; value /= base) ++n;
    return n;
}

StatusWidths status_widths(file_offset file_size) {
    if (file_size <= UINT32_MAX) return {10, 9};
    // A size of 2^40 has 13 decimal and 11 hexadecimal digits, which gives widths of 13 and 12.
    return {std::max(10, digit_count(file_size, 10)), std::max(9, digit_count(file_size, 16) + 1)};
}

int status_end_column(StatusWidths widths) {
    // "100%" and the fields with their "h" and four flags: 28 columns at the narrowest.
    return 28 + (widths.decimal - 10) + (widths.hex - 9);
}

PageShape shape_page(int cols, int rows) {
    // A window too small for anything still has a byte and a row to hold the cursor.
    const int per_row = std::max(cols / 4, 1);
    const int page_rows = std::max(rows - 1, 1);
    return {per_row, page_rows, static_cast<size_t>(per_row) * static_cast<size_t>(page_rows), 0,
            3 * per_row};
}

namespace {

int layout_bytes(Layout layout) {
    return layout == Layout::offsets32 ? 32 : 16;
}

} // namespace

// The offset column: its digits and two spaces, the digits of the bytes, a space, the
// characters.
bool layout_fits(Layout layout, int cols, int offset_digits) {
    if (layout == Layout::plain) return true;
    // With 8 offset digits, 16 bytes a row need 75 columns and 32 need 139.
    return offset_digits + 2 + 4 * layout_bytes(layout) + 1 <= cols;
}

PageShape shape_page(int cols, int rows, Layout layout, int offset_digits) {
    if (layout == Layout::plain || !layout_fits(layout, cols, offset_digits))
        return shape_page(cols, rows);
    const int per_row = layout_bytes(layout);
    const int page_rows = std::max(rows - 1, 1);
    const int hex = offset_digits + 2;
    return {per_row, page_rows, static_cast<size_t>(per_row) * static_cast<size_t>(page_rows), hex,
            hex + 3 * per_row + 1};
}

Layout next_layout(Layout now, int cols, int offset_digits) {
    const Layout order[] = {Layout::plain, Layout::offsets16, Layout::offsets32};
    // The search has no other stop, so now must be one of the three in the list.
    int i = 0;
    while (order[i] != now) ++i;
    for (int step = 1; step < 3; ++step) {
        const Layout next = order[(i + step) % 3];
        if (layout_fits(next, cols, offset_digits)) return next;
    }
    return now;
}

bool byte_at_cell(const PageShape& shape, int row, int col, int* index, Pane* pane) {
    if (row < 0 || row >= shape.rows || col < 0) return false;
    int at;
    if (col >= shape.hex_column && col < shape.hex_column + 3 * shape.bytes_per_row) {
        // The space after the two digits belongs to their byte: with hex_column 10, columns 10 to
        // 12 give byte 0. The index may lie past the loaded bytes, so the caller has to limit it.
        at = (col - shape.hex_column) / 3;
        *pane = Pane::hex;
    } else if (col >= shape.char_column && col < shape.char_column + shape.bytes_per_row) {
        at = col - shape.char_column;
        *pane = Pane::ascii;
    } else {
        return false;
    }
    *index = row * shape.bytes_per_row + at;
    return true;
}

PagePlace place_on_row(file_offset at, int wanted_row, int last_row, int bytes_per_row) {
    const file_offset row_bytes = static_cast<file_offset>(bytes_per_row);
    const file_offset row_start = at - at % row_bytes;
    const file_offset rows_above =
        std::min(static_cast<file_offset>(std::max(0, std::min(wanted_row, last_row))),
                 row_start / row_bytes);
    // At 16 a row and wanted row 5, offset 1000 gives top 912, row 5, column 8; offset 20 has just
    // one row above it and gives top 0, row 1, column 4.
    const file_offset top = row_start - rows_above * row_bytes;
    return {top, static_cast<int>((at - top) / row_bytes), static_cast<int>(at % row_bytes)};
}

PagePlace keep_in_file(PagePlace place, file_offset size, int bytes_per_row) {
    const file_offset row_bytes = static_cast<file_offset>(bytes_per_row);
    const bool page_past_end = place.top > size || (place.top == size && size > 0);
    // Counting from the last byte avoids an empty page when the size is a multiple of the row: 32
    // bytes at 16 a row give top 16, not 32.
    if (page_past_end) place.top = size == 0 ? 0 : (size - 1) - (size - 1) % row_bytes;
    const file_offset cursor = place.top + static_cast<file_offset>(place.row) * row_bytes +
                               static_cast<file_offset>(place.col);
    if (!page_past_end && cursor <= size) return place;
    const file_offset at = size - place.top;
    place.row = static_cast<int>(at / row_bytes);
    place.col = static_cast<int>(at % row_bytes);
    return place;
}

PageView::~PageView() {
    std::free(bytes);
}

void PageView::Shape(int grid_cols, int grid_rows, int window_cols, int window_rows,
                     const PageShape& page, uint8_t* page_bytes) {
    cols = grid_cols;
    rows = grid_rows;
    shown_cols = window_cols;
    // FollowWindow compares with the same minimum of 2, so a one-row window does not look changed
    // on each call.
    shown_rows = std::max(window_rows, 2);
    shape = page;
    // The old buffer is freed here, so page_bytes must be a different one.
    std::free(bytes);
    bytes = page_bytes;
    count = 0;
}

void PageView::CursorTo(file_offset offset) {
    const file_offset at = offset - place.top;
    const file_offset row_bytes = static_cast<file_offset>(shape.bytes_per_row);
    place.row = static_cast<int>(at / row_bytes);
    place.col = static_cast<int>(at % row_bytes);
}

int PageView::CursorColumn() const {
    if (pane_now == Pane::ascii) return CharColumn() + place.col;
    // With hex_column 10, the low digit of the byte in column 2 is at 10 + 6 + 1 = 17.
    return shape.hex_column + 3 * place.col + (low_digit ? 1 : 0);
}

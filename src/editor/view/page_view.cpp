#include "editor/view/page_view.h"

#include <algorithm>
#include <cstdlib>

int digit_count(file_offset value, unsigned base) {
    int n = 1;
    for (; value >= base; value /= base) ++n;
    return n;
}

StatusWidths status_widths(file_offset file_size) {
    if (file_size <= UINT32_MAX) return {10, 9};
    return {std::max(10, digit_count(file_size, 10)), std::max(9, digit_count(file_size, 16) + 1)};
}

int status_end_column(StatusWidths widths) {
    // "100%" and the fields with their "h" and four flags: 28 columns at the narrowest.
    return 28 + (widths.decimal - 10) + (widths.hex - 9);
}

PageShape shape_page(int cols, int rows) {
    const int per_row = cols / 4;
    const int page_rows = rows - 1;
    return {per_row, page_rows, static_cast<size_t>(per_row) * static_cast<size_t>(page_rows)};
}

PagePlace place_on_row(file_offset at, int wanted_row, int last_row, int bytes_per_row) {
    const file_offset row_bytes = static_cast<file_offset>(bytes_per_row);
    const file_offset row_start = at - at % row_bytes;
    const file_offset rows_above =
        std::min(static_cast<file_offset>(std::max(0, std::min(wanted_row, last_row))),
                 row_start / row_bytes);
    const file_offset top = row_start - rows_above * row_bytes;
    return {top, static_cast<int>((at - top) / row_bytes), static_cast<int>(at % row_bytes)};
}

PagePlace keep_in_file(PagePlace place, file_offset size, int bytes_per_row) {
    const file_offset row_bytes = static_cast<file_offset>(bytes_per_row);
    const bool page_past_end = place.top > size || (place.top == size && size > 0);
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

void PageView::Shape(int grid_cols, int grid_rows, uint8_t* page_bytes) {
    cols = grid_cols;
    rows = grid_rows;
    shape = shape_page(grid_cols, grid_rows);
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
    return 3 * place.col + (low_digit ? 1 : 0);
}

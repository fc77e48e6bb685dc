#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dialog/dialog.h"

namespace {

constexpr char lower_half = static_cast<char>(220);
constexpr char upper_half = static_cast<char>(223);

// What a squeezed box keeps first: its title, then the rows its caller types into, then its
// buttons, then its own field, then its lines of text; blank rows and the buttons' shadows
// are left out first.
enum RowRank : uint8_t {
    rank_title,
    rank_typed,
    rank_button,
    rank_field,
    rank_line,
    rank_other,
    ranks
};

} // namespace

int64_t Dialog::ScreenRow(int64_t row) const {
    if (!row_map) return top + row;
    if (row < 0 || row > height) return -1;
    return row_map[row];
}

bool Dialog::MapRows(int32_t shown, int32_t grid_rows) {
    const size_t n = static_cast<size_t>(height) + 1;
    row_map = static_cast<int32_t*>(std::malloc(n * sizeof(int32_t)));
    uint8_t* rank = static_cast<uint8_t*>(std::malloc(n));
    if (!row_map || !rank) {
        std::free(row_map);
        std::free(rank);
        row_map = nullptr;
        return false;
    }
    for (size_t r = 0; r < n; ++r) row_map[r] = -1;
    if (height <= shown) {
        // It fits: centred, its shadow kept where the window has room for it.
        const int32_t from = (shown - height) / 2;
        for (int32_t r = 0; r <= height && from + r < shown; ++r) row_map[r] = from + r;
    } else {
        std::memset(rank, rank_other, n);
        auto mark = [&](int64_t row, RowRank r) {
            if (row >= 0 && row < height && r < rank[row]) rank[row] = r;
        };
        // The rows as Show lays them out.
        int32_t counter = 1;
        if (title) {
            mark(0, rank_title);
            counter = 2;
        }
        if (lines.First() == 0) {
            do mark(counter++, rank_line);
            while (lines.Next() == 0);
            ++counter;
        }
        if (buttons.First() == 0) {
            do {
                DialogButton b;
                buttons.CopyCurrent(&b);
                mark(b.row == -1 ? counter : b.row, rank_button);
                counter += 2;
            } while (buttons.Next() == 0);
        }
        if (field_width != 0) mark(field_row, rank_field);
        for (uint8_t i = 0; i < typed_count; ++i) mark(typed_rows[i], rank_typed);

        int32_t kept = 0;
        for (uint8_t want = rank_title; want < ranks && kept < shown; ++want)
            for (int32_t r = 0; r < height && kept < shown; ++r)
                if (rank[r] == want) {
                    row_map[r] = 0;
                    ++kept;
                }
        // The rows kept stay in their order, one under the other from the window's top.
        int32_t place = 0;
        for (int32_t r = 0; r < height; ++r)
            if (row_map[r] == 0) row_map[r] = place++;
    }
    std::free(rank);
    // A grid taller than the window has its last row (the status bar) shown on the
    // window's last row: what the box puts on that row goes there.
    if (grid_rows > shown)
        for (size_t r = 0; r < n; ++r)
            if (row_map[r] == shown - 1) row_map[r] = grid_rows - 1;
    return true;
}

void Dialog::PutText(int64_t row, int64_t column, const char* text, size_t count) const {
    int64_t y = ScreenRow(row);
    if (y < 0 || y >= con_rows()) return;
    int64_t cols = con_columns();
    // Cell by cell: the console would carry text past the row's end onto the next row.
    for (size_t i = 0; i < count; ++i) {
        int64_t x = left + column + static_cast<int64_t>(i);
        if (x < 0) continue;
        if (x >= cols) break;
        con_write_char(static_cast<uint16_t>(y), static_cast<uint16_t>(x),
                       static_cast<uint8_t>(text[i]));
    }
}

void Dialog::FillAttr(int64_t row, int64_t column, int64_t cols, int64_t rows, uint8_t attr) const {
    // Row by row: the rows a squeezed box keeps need not be next to each other.
    int64_t c0 = left + column;
    int64_t c1 = std::min<int64_t>(c0 + cols, con_columns());
    c0 = std::max<int64_t>(c0, 0);
    if (c0 >= c1) return;
    for (int64_t r = row; r < row + rows; ++r) {
        int64_t y = ScreenRow(r);
        if (y < 0) continue;
        if (y >= con_rows()) break;
        con_fill_attr(static_cast<uint16_t>(y), static_cast<uint16_t>(c0),
                      static_cast<uint16_t>(c1 - c0), 1, attr);
    }
}

void Dialog::PlaceCursor(int64_t row, int64_t column) const {
    int64_t y = ScreenRow(row), x = left + column;
    int64_t rows = con_rows(), cols = con_columns();
    if (rows == 0 || cols == 0) return;
    y = std::clamp<int64_t>(y, 0, rows - 1);
    x = std::clamp<int64_t>(x, 0, cols - 1);
    con_set_cursor(static_cast<uint16_t>(y), static_cast<uint16_t>(x));
}

void Dialog::DrawText(int32_t row, int32_t column, const char* text) const {
    PutText(row, column, text, std::strlen(text));
}

void Dialog::DrawChar(int32_t row, int32_t column, uint8_t ch) const {
    const char text = static_cast<char>(ch);
    PutText(row, column, &text, 1);
}

void Dialog::DrawAttr(int32_t row, int32_t column, int32_t cols, int32_t rows, uint8_t attr) const {
    FillAttr(row, column, cols, rows, attr);
}

void Dialog::SetCursor(int32_t row, int32_t column) const {
    PlaceCursor(row, column);
}

bool Dialog::ShowsRow(int32_t row) const {
    const int64_t y = ScreenRow(row);
    return shown && y >= 0 && y < con_rows();
}

void Dialog::DrawButtons(int32_t counter) {
    buttons_row = counter;
    if (buttons.First() == 0) {
        do {
            DialogButton b;
            buttons.CopyCurrent(&b);
            int64_t row = b.row == -1 ? counter : b.row;
            int64_t x = b.column == -1 ? 0 : b.column;
            int64_t n = static_cast<int64_t>(std::strlen(b.label));
            int64_t t = static_cast<int64_t>(std::strlen(b.text));
            char cap[sizeof b.label + 3];
            cap[0] = ' ';
            std::memcpy(cap + 1, b.label, static_cast<size_t>(n));
            cap[n + 1] = ' ';
            cap[n + 2] = lower_half;
            PutText(row, x + 1, cap, static_cast<size_t>(n) + 3);
            FillAttr(row, x + 1, n + 2, 1, key_label_attr);
            FillAttr(row, x + n + 3, 1, 1, shadow_attr);
            PutText(row, x + n + 5, b.text, static_cast<size_t>(t));
            FillAttr(row, x + n + 5, t, 1, button_text_attr);
            std::memset(cap, upper_half, static_cast<size_t>(n) + 2);
            PutText(row + 1, x + 2, cap, static_cast<size_t>(n) + 2);
            FillAttr(row + 1, x + 2, n + 2, 1, shadow_attr);
            counter += 2;
        } while (buttons.Next() == 0);
    }
}

uint16_t Dialog::ButtonAt(int32_t row, int32_t column) {
    // Where DrawButtons puts each button.
    int64_t counter = buttons_row;
    const int64_t c = column - static_cast<int64_t>(left);
    uint16_t found = 0;
    if (buttons.First() == 0) {
        do {
            DialogButton b;
            buttons.CopyCurrent(&b);
            const int64_t at = b.row == -1 ? counter : b.row;
            const int64_t x = b.column == -1 ? 0 : b.column;
            const auto n = static_cast<int64_t>(std::strlen(b.label));
            const auto t = static_cast<int64_t>(std::strlen(b.text));
            const bool on_row = ScreenRow(at) == row || ScreenRow(at + 1) == row;
            if (!found && on_row && c >= x + 1 && c < x + n + 5 + t) found = b.key;
            counter += 2;
        } while (buttons.Next() == 0);
    }
    return found;
}

BoxResult Dialog::Show() {
    if (shown) return BoxResult::done;
    if (width == 0 || height == 0) Measure();

    con_bind_output();
    const int32_t rows = con_rows(), cols = con_columns();
    // Centred on what the user sees of the grid, which keeps a minimum size however small
    // the real window is.
    uint16_t window_cols = 0, window_rows = 0;
    con_window_size(&window_cols, &window_rows);
    const int32_t seen_rows = window_rows ? std::min<int32_t>(rows, window_rows) : rows;
    const int32_t seen_cols = window_cols ? std::min<int32_t>(cols, window_cols) : cols;
    std::free(row_map);
    row_map = nullptr;
    // Truncating division centres with the odd cell on the right or bottom; a box wider
    // than the window keeps its left edge, with the buttons, and is cut on the right. A box
    // taller than the window keeps its title and buttons and leaves out rows between. Where
    // the window is shorter than the grid, each box row is placed on the row showing it.
    const bool squeezed = height > seen_rows && seen_rows > 0;
    const bool mapped = squeezed || (seen_rows < rows && seen_rows > 0);
    if (mapped && !MapRows(seen_rows, rows)) return BoxResult::no_memory;
    const int32_t centred = std::max<int32_t>((seen_rows - height) / 2, 0);
    top = mapped ? 0 : centred;
    left = std::max<int32_t>((seen_cols - width) / 2, 0);
    // A squeezed box's callers draw past the grid's end, where nothing lands, not over
    // the rows it shows.
    frame_top = squeezed ? rows : centred;
    saved_row = top;
    saved_column = left;
    saved_rows = mapped ? rows : std::max<int32_t>(std::min<int32_t>(height + 1, rows - top), 0);
    saved_cols = std::max<int32_t>(std::min<int32_t>(width + 2, cols - left), 0);

    size_t cells = static_cast<size_t>(saved_rows) * static_cast<size_t>(saved_cols);
    saved = static_cast<Cell*>(std::malloc(cells ? cells * sizeof(Cell) : 1));
    char* spaces = static_cast<char*>(std::malloc(static_cast<size_t>(width) + 1));
    if (!saved || !spaces) {
        std::free(saved);
        std::free(spaces);
        std::free(row_map);
        saved = nullptr;
        row_map = nullptr;
        return BoxResult::no_memory;
    }
    if (cells)
        con_get_cells(static_cast<uint16_t>(saved_row), static_cast<uint16_t>(saved_column),
                      static_cast<uint16_t>(saved_cols), static_cast<uint16_t>(saved_rows), saved);

    std::memset(spaces, ' ', width);
    spaces[width] = 0;

    for (int32_t r = 0; r < height; ++r) {
        PutText(r, 0, spaces, width);
        if (r >= 1) PutText(r, width, "  ", 2);
    }
    PutText(height, 2, spaces, width);

    FillAttr(height, 2, width, 1, 0x00);
    FillAttr(1, width, 2, height, 0x00);
    FillAttr(0, 0, width, height, body_attr);

    int32_t counter = 1;
    if (title) {
        // A space, the title cut or padded to width - 2, a space: exactly width cells.
        size_t inner = width > 2 ? width - 2u : 0u;
        size_t n = std::min(std::strlen(title), inner);
        std::memcpy(spaces + 1, title, n);
        PutText(0, 0, spaces, width);
        std::memset(spaces + 1, ' ', n);
        FillAttr(0, 0, width, 1, title_attr);
        counter = 2;
    }
    std::free(spaces);

    if (lines.First() == 0) {
        do {
            const char* line = static_cast<const char*>(lines.Current());
            PutText(counter++, 1, line, std::strlen(line));
        } while (lines.Next() == 0);
        ++counter;
    }

    DrawButtons(counter);

    if (field_width != 0) {
        size_t n = std::strlen(field_buffer);
        PutText(field_row, field_column, field_buffer, n);
        FillAttr(field_row, field_column, field_width, 1, field_attr);
        PlaceCursor(field_row, field_column + static_cast<int64_t>(n));
        con_cursor_shape(25);
    } else {
        con_hide_cursor();
    }

    shown = true;
    return BoxResult::done;
}

void Dialog::Hide() {
    if (!shown) return;
    if (saved_rows > 0 && saved_cols > 0)
        con_put_cells(static_cast<uint16_t>(saved_row), static_cast<uint16_t>(saved_column),
                      static_cast<uint16_t>(saved_cols), static_cast<uint16_t>(saved_rows), saved);
    std::free(saved);
    saved = nullptr;
    std::free(row_map);
    row_map = nullptr;
    shown = false;
}

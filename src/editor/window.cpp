#include <algorithm>
#include <cstdlib>

#include "config/attributes.h"
#include "editor/hexedit.h"

bool HexEdit::FollowWindow() {
    uint16_t cols = 0, rows = 0;
    if (!console_taken || !con_window_changed(&cols, &rows) || cols == 0 || rows == 0) return false;
    const int new_cols = std::max<int>(cols, 50);
    const int new_rows = std::max<int>(rows, 20);
    // The terminal is given back at the size the user chose for it.
    saved_cols = cols;
    saved_rows = rows;
    if (new_cols == screen_cols && new_rows == screen_rows) {
        // The grid is the same; only what the terminal shows of it changed.
        con_put_cells(0, 0, static_cast<uint16_t>(screen_cols), static_cast<uint16_t>(screen_rows),
                      screen);
        DrawCursor();
        return true;
    }
    LayOut(new_cols, new_rows, std::min<int>(rows, new_rows) - 1);
    return true;
}

void HexEdit::LayOut(int cols, int rows, int visible_page_rows) {
    const file_offset at = CursorOffset();
    const int row_on_screen = cursor_row;
    const bool ascii_pane = entry_mode == 2;

    screen_cols = cols;
    screen_rows = rows;
    con_fit_window(static_cast<uint16_t>(cols), static_cast<uint16_t>(rows));
    // What the console is given back from at the end, at the new size (as Start keeps it).
    std::free(saved_screen);
    con_fill_screen(' ', 0x07);
    saved_screen = con_save_screen();
    con_fill_screen(' ', Attr(attr::normal_hex));
    WriteStatusRow();

    ShapePage();

    // The cursor's byte stays on the screen row it was on, where the new page and the
    // terminal have that row; the page starts on a whole row as always.
    const file_offset row_bytes = static_cast<file_offset>(bytes_per_row);
    const file_offset row_start = at - at % row_bytes;
    const int last_row = std::max(0, std::min(page_rows, visible_page_rows) - 1);
    const file_offset rows_above = std::min(
        static_cast<file_offset>(std::min(row_on_screen, last_row)), row_start / row_bytes);
    top = row_start - rows_above * row_bytes;
    cursor_row = static_cast<int32_t>((at - top) / row_bytes);
    cursor_col = static_cast<int32_t>(at % row_bytes);
    entry_mode = ascii_pane ? 2 : 0;
    ReloadPage();
    DrawPage();
}

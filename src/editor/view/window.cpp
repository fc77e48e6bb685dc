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
    // The same grid needs only the next frame; the terminal repaints what it shows of it.
    if (new_cols != view.Cols() || new_rows != view.Rows())
        LayOut(new_cols, new_rows, std::min<int>(rows, new_rows) - 1);
    return true;
}

void HexEdit::LayOut(int cols, int rows, int visible_page_rows) {
    const file_offset at = CursorOffset();
    const int row_on_screen = view.CursorRow();
    // The cursor's byte stays where it is in the file, so a half typed byte stays half typed.
    const bool half_typed = view.LowDigit();

    con_fit_window(static_cast<uint16_t>(cols), static_cast<uint16_t>(rows));
    // What the console is given back from at the end, at the new size (as Start keeps it).
    std::free(saved_screen);
    con_fill_screen(' ', 0x07);
    saved_screen = con_save_screen();
    con_fill_screen(' ', Attr(attr::normal_hex));

    ShapePage(cols, rows);

    // The cursor's byte stays on the screen row it was on, where the new page and the
    // terminal have that row.
    const int last_row = std::min(view.PageRows(), visible_page_rows) - 1;
    view.MoveTo(place_on_row(at, row_on_screen, last_row, view.BytesPerRow()));
    view.SetPane(view.pane());
    if (half_typed) view.StartLowDigit();
    ReloadPage();
}

#include <algorithm>
#include <cstdlib>

#include "config/attributes.h"
#include "console/terminal.h"
#include "editor/hexedit.h"

bool HexEdit::FollowWindow() {
    uint16_t cols = 0, rows = 0;
    if (!console_taken || !con_window_changed(&cols, &rows) || cols == 0 || rows == 0) return false;
    const int new_cols = std::max<int>(cols, 50);
    const int new_rows = std::max<int>(rows, 20);
    // The terminal is given back at the size the user chose for it.
    saved_cols = cols;
    saved_rows = rows;
    // The same grid and window need only the next frame; the terminal repaints what it
    // shows of it.
    if (new_cols != view.Cols() || new_rows != view.Rows() || cols != view.ShownCols() ||
        std::max<int>(rows, 2) != view.ShownRows())
        LayOut(new_cols, new_rows, cols, rows);
    return true;
}

void HexEdit::LayOut(int cols, int rows, int shown_cols, int shown_rows) {
    con_fit_window(static_cast<uint16_t>(cols), static_cast<uint16_t>(rows));
    // What the console is given back from at the end, at the new size (as Start keeps it).
    std::free(saved_screen);
    con_fill_screen(' ', 0x07);
    saved_screen = con_save_screen();
    con_fill_screen(' ', Attr(attr::normal_hex));
    Reshape(cols, rows, shown_cols, shown_rows);
}

void HexEdit::Reshape(int cols, int rows, int shown_cols, int shown_rows) {
    const file_offset at = CursorOffset();
    const int row_on_screen = view.CursorRow();
    // The cursor's byte stays where it is in the file, so a half typed byte stays half typed.
    const bool half_typed = view.LowDigit();
    ShapePage(cols, rows, shown_cols, shown_rows);
    // The cursor's byte stays on the screen row it was on, where the new page has that
    // row; the page only has rows the window shows.
    view.MoveTo(place_on_row(at, row_on_screen, view.PageRows() - 1, view.BytesPerRow()));
    view.SetPane(view.pane());
    if (half_typed) view.StartLowDigit();
    ReloadPage();
}

void HexEdit::NextLayout() {
    const int cols = view.ShownCols();
    const Layout next = next_layout(layout_fits(layout, cols, DumpWidth()) ? layout : Layout::plain,
                                    cols, DumpWidth());
    if (next == layout) return;
    layout = next;
    settings_changed = true;
    // The cells the old layout used beyond the new one's.
    con_fill_screen(' ', Attr(attr::normal_hex));
    Reshape(view.Cols(), view.Rows(), view.ShownCols(), view.ShownRows());
}

void HexEdit::NextEncoding() {
    encoding = next_encoding(encoding);
    settings_changed = true;
    term::type_eight_bit(typed_above_7f(encoding));
}

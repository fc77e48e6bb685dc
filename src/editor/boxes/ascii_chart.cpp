/*
 * Shows the 256 byte values in a scrolling list and puts the chosen one at the cursor. AsciiChart
 * builds the box and sizes the list from its frame, AsciiChartList runs the keys, and
 * AsciiChartDraw paints the visible rows. The list returns the starting value on Esc, so the
 * caller sees a cancel as no change. Throughout, the selection must stay between first and first +
 * visible rows - 1.
 */
#include <cstdio>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

keyboard kb;

// The rows look like buttons, the selected one like a key cap.
constexpr uint8_t row_colour = box_colour::button_text;
constexpr uint8_t selected_colour = box_colour::key_label;
// Must equal the length of the text AsciiChartDraw formats, since it sizes both the buffer and the
// coloured area.
constexpr int row_width = 13;
constexpr int values = 256;

} // namespace

void HexEdit::AsciiChart() {
    DimPage();
    Dialog box;
    box.SetTitle("ASCII Chart");
    box.AddLine("  Dec Hex Char");
    for (int i = 0; i < view.Rows() - 11; ++i) box.AddLine("          ");
    box.AddButton(0x000D, "Enter", "Select");
    box.AddButton(0x001B, " Esc ", "Cancel");

    const int index = view.CursorIndex();
    // The end position has no byte; the chart then starts on 0.
    const uint8_t start = index < view.Count() ? view.Byte(index) : 0;
    // Stays equal to start when the box cannot be shown or has no room for a row, so nothing is
    // recorded.
    int chosen = start;
    box.Show();
    int32_t top_row = 0, left_column = 0;
    uint16_t width = 0, height = 0;
    if (box.GetFrame(&top_row, &left_column, &width, &height) == BoxResult::done) {
        int visible = height - 9;
        // More rows than values would show values past 255.
        if (visible > values) visible = values;
        if (visible > 0) chosen = AsciiChartList(top_row + 4, left_column + 2, visible);
    }
    box.Hide();
    UndimPage();
    if (chosen != start) {
        // Checked after the choice, so the chart can still be browsed in a read-only file.
        if (doc.ReadOnly())
            ReadOnlyAlert();
        else
            RecordChange(CursorOffset(), start, static_cast<uint8_t>(chosen));
    }
}

int HexEdit::AsciiChartList(int32_t row, int32_t column, int32_t visible_rows) {
    const int n = visible_rows;
    const int index = view.CursorIndex();
    const int start = index < view.Count() ? view.Byte(index) : 0;
    con_cursor_shape(100);
    int selection = start;
    // Puts the start value mid-window, then clips. With 10 rows, 65 gives first 60; 250 gives 245,
    // which is within the limit of 246; 2 gives -3, raised to 0.
    int first = start - n / 2;
    if (first > values - n) first = values - n;
    if (first < 0) first = 0;
    AsciiChartDraw(first, selection, row, column, n);
    for (;;) {
        const uint16_t key = kb.get_key().code;
        const int was_selection = selection;
        const int was_first = first;
        switch (key) {
        case 0x000D:
            return selection;
        case 0x001B:
            return start;
        case 0x4800: // Up
            if (selection > 0) {
                --selection;
                // The window scrolls when the selection leaves its top row, not before.
                if (first > selection) --first;
            }
            break;
        case 0x5000: // Down
            if (selection < values - 1) {
                ++selection;
                if (selection >= first + n) ++first;
            }
            break;
        case 0x4900: // PgUp
            if (selection > 0) {
                // Less than a page from the top, so go straight to 0; subtracting would give a
                // negative value.
                if (selection < n - 1) {
                    selection = first = 0;
                } else {
                    // Moves one row less than a page, so one row stays in common. With 10 rows,
                    // selection 100 and first 95 become 91 and 86.
                    selection -= n - 1;
                    first = first - (n - 1) < 0 ? 0 : first - (n - 1);
                }
            }
            break;
        case 0x5100: // PgDn
            if (selection < values - 1) {
                // With 10 rows, 246 and up jump to 255, while 245 moves to 254; the step below
                // therefore cannot pass 255.
                if (selection >= values - n) {
                    selection = values - 1;
                    first = values - n;
                } else {
                    selection += n - 1;
                    first = first + (n - 1) > values - n ? values - n : first + (n - 1);
                }
            }
            break;
        case 0x4700: // Home
        case 0x8400: // Ctrl+PgUp
            if (selection > 0) selection = first = 0;
            break;
        case 0x4F00: // End
        case 0x7600: // Ctrl+PgDn
            if (selection < values - 1) {
                selection = values - 1;
                first = values - n;
            }
            break;
        case 0x7700: // Ctrl+Home
            // This key and the next move to the window's first and last row without scrolling.
            selection = first;
            break;
        case 0x7500: // Ctrl+End
            // first is at most values - n, so this is at most 255.
            selection = first + n - 1;
            break;
        default:
            break;
        }
        // Keys that move nothing cause no redraw.
        if (selection != was_selection || first != was_first)
            AsciiChartDraw(first, selection, row, column, n);
    }
}

void HexEdit::AsciiChartDraw(int32_t first, int32_t selection, int32_t row, int32_t column,
                             int32_t visible_rows) {
    for (int i = 0; i < visible_rows; ++i) {
        const int v = first + i;
        char text[row_width + 1];
        // 65 gives "  65  41   A ", 13 characters. Value 0 is shown as a space, because a zero
        // byte would end the text early.
        std::snprintf(text, sizeof text, " %3d  %02x   %c ", v, v, v == 0 ? ' ' : v);
        const uint16_t y = static_cast<uint16_t>(row + i);
        con_write_text(y, static_cast<uint16_t>(column), text);
        if (v == selection) {
            con_fill_attr(y, static_cast<uint16_t>(column), row_width, 1, selected_colour);
            // The cursor sits on the character, at offset 11, when the ASCII pane is active,
            // otherwise on the first hex digit, at offset 6.
            con_set_cursor(y,
                           static_cast<uint16_t>(column + (view.pane() == Pane::ascii ? 11 : 6)));
        } else {
            con_fill_attr(y, static_cast<uint16_t>(column), row_width, 1, row_colour);
        }
    }
}

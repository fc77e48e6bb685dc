/*
 * Asks for a byte string and looks for it from the cursor. Search shows the box, unless a repeat
 * already has a string, and EditSearchString changes search_text and search_len in place while
 * BoxPen paints them. The search then runs forward or backward on the file; a hit goes to
 * GotoOffset and a miss opens a second box. The typing mode and ignore_case are editor state, so
 * they outlast the box.
 */
#include <cstdio>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

keyboard kb;

constexpr int max_search = 36;
constexpr uint8_t field_colour = 0x0E;
constexpr uint8_t answer_colour = 0x4E;
constexpr int char_row = 3;
constexpr int field_column = 3;
// With 36 cells from column 3, this is column 38.
constexpr int last_field_column = field_column + max_search - 1;

// The 36 bytes fill hex rows 5 to 7, twelve to a row; byte 35 is at row 7, column 36.
int hex_row(int i) {
    return 5 + i / 12;
}
int hex_column(int i) {
    return field_column + (i % 12) * 3;
}

int hex_digit(uint16_t key) {
    if (key >= '0' && key <= '9') return key - '0';
    if (key >= 'a' && key <= 'f') return key - 'a' + 10;
    if (key >= 'A' && key <= 'F') return key - 'A' + 10;
    return -1;
}

// Writes inside the search box, in box coordinates.
struct BoxPen {
    int32_t top;
    int32_t left;

    void text(int row, int column, const char* s) const {
        con_write_text(static_cast<uint16_t>(top + row), static_cast<uint16_t>(left + column), s);
    }
    void cursor(int row, int column) const {
        con_set_cursor(static_cast<uint16_t>(top + row), static_cast<uint16_t>(left + column));
    }
    // Byte i of the string in both forms.
    void byte(int i, uint8_t value) const {
        con_write_char(static_cast<uint16_t>(top + char_row),
                       static_cast<uint16_t>(left + field_column + i), value);
        // Room for two digits and the terminating zero, enough for any uint8_t.
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", value);
        text(hex_row(i), hex_column(i), hex);
    }
    void answer(int ignore_case) const {
        // The position is fixed, so it has to follow any change to the lines or buttons Search
        // puts in the box.
        text(11, 27, ignore_case ? "No " : "Yes");
        con_fill_attr(static_cast<uint16_t>(top + 11), static_cast<uint16_t>(left + 27), 3, 1,
                      answer_colour);
    }
    void end(int length, int mode) const {
        // In hex, mode is also the offset within the cell: 0 for the first digit, 1 for the
        // second. At full length the cursor stays on the last hex row, as byte 36 would have none.
        if (mode == 2)
            cursor(char_row, field_column + length);
        else if (length == max_search)
            cursor(hex_row(max_search - 1), last_field_column);
        else
            cursor(hex_row(length), hex_column(length) + mode);
    }
};

} // namespace

// A repeat of 1 skips the box if a string is set; with none, the box opens anyway.
void HexEdit::Search(int repeat, bool backward) {
    Dialog box;
    box.SetTitle("Search");
    box.AddLine("Search For:");
    // These blank lines make room for the character row 3, a gap, and the hex rows 5 to 7.
    for (int i = 0; i < 5; ++i) box.AddLine("                                      ");
    box.AddButton(9, " Tab ", "Toggle Hex/ASCII");
    box.AddButton(0x2E00, "Alt C", "Case Sensitive?: No");
    box.AddButton(13, "Enter", "Search");
    box.AddButton(27, " Esc ", "Cancel");

    // Starts as Enter, so a repeat without the box goes straight on to the search.
    int key = 13;
    if (repeat != 1 || search_len == 0) {
        EraseCursor();
        con_dim_screen();
        box.Show();
        int32_t top_row = 0, left_column = 0;
        uint16_t width = 0, height = 0;
        if (box.GetFrame(&top_row, &left_column, &width, &height) == 0) {
            con_fill_attr(static_cast<uint16_t>(top_row + char_row),
                          static_cast<uint16_t>(left_column + field_column), max_search, 1,
                          field_colour);
            con_fill_attr(static_cast<uint16_t>(top_row + hex_row(0)),
                          static_cast<uint16_t>(left_column + field_column), max_search, 3,
                          field_colour);
            key = EditSearchString(top_row, left_column);
        } else {
            // Without a frame there is no place to type, so this counts as a cancel.
            key = 27;
        }
        box.Hide();
        con_undim_screen();
        DrawCursor();
    }
    // Enter on an empty string ends here as well, before any search.
    if (key == 27 || search_len == 0) return;

    file_offset at = CursorOffset();
    // Zero means found, with the offset of the hit put in at.
    if ((backward ? FindStringBackward(&at, file) : FindString(&at, file)) == 0) {
        GotoOffset(at);
        return;
    }
    EraseCursor();
    con_dim_screen();
    box.Reset();
    box.SetTitle("String Not Found");
    // The length is passed along because a string typed as hex may contain zero bytes.
    box.AddPaddedLine(search_text, search_len);
    box.AddButton(13, "Enter", "OK");
    // Esc closes this box just as Enter does.
    box.AddKeyAlias(27, 13);
    uint16_t answer = 0;
    box.Run(&answer);
    con_undim_screen();
    DrawCursor();
}

// Returns 13 or 27. Edits go directly into search_text, so after 27 the changed string is still
// there for the next search.
int HexEdit::EditSearchString(int32_t top_row, int32_t left_column) {
    const BoxPen pen{top_row, left_column};
    con_cursor_shape(25);
    pen.answer(ignore_case);
    for (int i = 0; i < search_len; ++i) pen.byte(i, search_text[i]);
    // A pending second digit from elsewhere is dropped, as half starts at 0 here.
    if (entry_mode != 2) entry_mode = 0;
    pen.end(search_len, entry_mode);

    uint8_t half = 0;
    for (;;) {
        const uint16_t key = kb.get_key();
        // Taken before the key is handled: after a byte is added or removed, the cursor must be
        // placed by search_len, not n.
        const int n = search_len;
        if (key == 13 || key == 27) {
            // The half-typed byte belongs to the box; the editor resumes on a whole byte.
            if (entry_mode == 1) entry_mode = 0;
            return key;
        }
        if (key == 0x2E00) {
            // The answer is written elsewhere in the box, so the cursor is put back afterwards.
            ignore_case = !ignore_case;
            pen.answer(ignore_case);
            pen.end(n, entry_mode);
        } else if (key == 9) {
            entry_mode = entry_mode == 2 ? 0 : 2;
            pen.end(n, entry_mode);
        } else if (key == 8 || key == 0x4B00) {
            if (n == 0) continue;
            // Only the half-typed byte is given up; the whole bytes before it stay.
            if (entry_mode == 1) {
                entry_mode = 0;
            } else {
                // The second blank clears the character that a dropped half byte may have left.
                pen.text(char_row, field_column + n - 1, "  ");
                --search_len;
                const int column = hex_column(n - 1);
                // Five blanks, but not past the field's last cell.
                pen.text(hex_row(n - 1), column,
                         last_field_column - column + 1 >= 5 ? "     " : "   ");
                search_text[search_len] = 0;
            }
            pen.end(search_len, entry_mode);
        } else if (n == max_search) {
            // A full string takes no more bytes, but the keys tested above still work.
            continue;
        } else if (entry_mode == 2) {
            // Only codes from 1 to 0xFF can be stored as one byte.
            if (key == 0 || key > 0xFF) continue;
            search_text[n] = static_cast<uint8_t>(key);
            pen.byte(n, search_text[n]);
            ++search_len;
            pen.end(search_len, entry_mode);
        } else {
            const int d = hex_digit(key);
            if (d < 0) continue;
            // Typing a and then 5 shows a0, then stores a5; search_len grows only with the second
            // digit.
            if (entry_mode == 0) {
                half = static_cast<uint8_t>(d << 4);
                entry_mode = 1;
                pen.byte(n, half);
                pen.end(n, entry_mode);
            } else {
                half = static_cast<uint8_t>(half | d);
                pen.byte(n, half);
                search_text[n] = half;
                ++search_len;
                entry_mode = 0;
                pen.end(search_len, entry_mode);
            }
        }
    }
}

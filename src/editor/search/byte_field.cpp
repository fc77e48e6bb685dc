/*
 * Draws and edits a short byte string shown twice, as characters and as hex digits, and parses a
 * masked string from plain text. Output goes through the Dialog when box is set, and otherwise to
 * the console, counted from top and left. key changes the bytes, the length and the open digits
 * through the field's pointers, though it is const, and end places the cursor from that same
 * state. The caller keeps entry and half from one key to the next, because a hex byte takes two.
 */
#include "editor/search/byte_field.h"

#include <cstdio>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"

void ByteField::text(int row, int at, const char* s) const {
    if (box)
        box->DrawText(row, at, s);
    else
        con_write_text(static_cast<uint16_t>(top + row), static_cast<uint16_t>(left + at), s);
}

void ByteField::fill(int row, int at, int cols, int rows, uint8_t attr) const {
    if (box)
        box->DrawAttr(row, at, cols, rows, attr);
    else
        con_fill_attr(static_cast<uint16_t>(top + row), static_cast<uint16_t>(left + at),
                      static_cast<uint16_t>(cols), static_cast<uint16_t>(rows), attr);
}

void ByteField::cursor(int row, int at) const {
    if (box)
        box->SetCursor(row, at);
    else
        con_set_cursor(static_cast<uint16_t>(top + row), static_cast<uint16_t>(left + at));
}

// The value is passed in, not read from bytes, because key also draws a byte whose low digit is
// still to come and which is not stored yet.
void ByteField::byte(int i, uint8_t value) const {
    const uint8_t masked = open ? open[i] : 0;
    const uint8_t shown = masked ? placeholder : shown_glyph(encoding, value);
    if (box)
        box->DrawChar(char_row, column + i, shown);
    else
        con_write_char(static_cast<uint16_t>(top + char_row),
                       static_cast<uint16_t>(left + column + i), shown);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", value);
    // Value 0x40 with open digits 0x0F is printed as "40" and becomes "4?".
    if (masked & 0xF0) hex[0] = '?';
    if (masked & 0x0F) hex[1] = '?';
    text(hex_row(i), hex_column(i), hex);
}

void ByteField::end(FieldEntry entry) const {
    const int n = *length;
    // A squeezed box may show the character row only: the cursor stands there on the byte.
    const bool hex_shown = !box || box->ShowsRow(hex_row(n < max_bytes ? n : max_bytes - 1));
    // A full field has no next cell: hex_row(36) would be a fourth row. The cursor then stands on
    // last_column, just past the digits of byte 35.
    if (entry.pane == Pane::ascii || !hex_shown)
        cursor(char_row, column + n);
    else if (n == max_bytes)
        cursor(hex_row(max_bytes - 1), last_column);
    else
        cursor(hex_row(n), hex_column(n) + (entry.low_digit ? 1 : 0));
}

bool ByteField::key(uint16_t k, FieldEntry* entry, uint8_t* half) const {
    const int n = *length;
    if (k == key::backspace || k == key::left) {
        if (n == 0) return false;
        // A half-typed byte is not counted in *length, so taking back its high digit leaves the
        // length alone.
        if (entry->low_digit) {
            entry->low_digit = false;
        } else {
            text(char_row, column + n - 1, erased);
            --*length;
            // Five cells take in the byte's two digits, the gap and the two cells of the next
            // byte. The twelfth byte of a row starts at column 36 and last_column is 38, so only
            // three fit there.
            const int at = hex_column(n - 1);
            // Five blanks, but not past the field's last cell.
            text(hex_row(n - 1), at, last_column - at + 1 >= 5 ? "     " : "   ");
            bytes[*length] = 0;
        }
        if (open) open[*length] = 0;
        return true;
    }
    if (n == max_bytes) return false;
    if (entry->pane == Pane::ascii) {
        const int typed = typed_byte(encoding, k);
        if (typed < 0) return false;
        bytes[n] = static_cast<uint8_t>(typed);
        if (open) open[n] = 0;
        byte(n, bytes[n]);
        ++*length;
        return true;
    }
    // `?` leaves the digit open: 0 stands in the byte under it.
    const bool wild = open && k == '?';
    const int d = wild ? 0 : key::hex_digit(k);
    if (d < 0) return false;
    // Typing 4 and then ? makes *half 0x40 and open[n] first 0, then 0x0F. bytes[n] and *length
    // change only with the second digit, so an unfinished byte is not yet part of the string.
    if (!entry->low_digit) {
        *half = static_cast<uint8_t>(d << 4);
        if (open) open[n] = wild ? 0xF0 : 0;
        entry->low_digit = true;
        byte(n, *half);
    } else {
        *half = static_cast<uint8_t>(*half | d);
        if (wild) open[n] |= 0x0F;
        byte(n, *half);
        bytes[n] = *half;
        ++*length;
        entry->low_digit = false;
    }
    return true;
}

bool ByteField::refused_in_hex(uint16_t k, FieldEntry entry) {
    if (entry.pane != Pane::hex || key::hex_digit(k) >= 0) return false;
    return (k >= 0x20 && k <= 0xFF) || k >= 0xFF80;
}

// Both arrays need room for max bytes. They are filled while parsing, so after -1 they may hold
// part of a string.
int parse_masked_text(const char* text, uint8_t* bytes, uint8_t* open, int max) {
    int n = 0;
    bool any_open = false;
    for (const char* p = text; *p;) {
        // Exactly one blank is consumed between pairs; a second or a trailing one reaches the
        // digit test below and fails.
        if (n == max || (n != 0 && *p++ != ' ')) return -1;
        uint8_t value = 0, digits = 0;
        for (int half = 0; half < 2; ++half, ++p) {
            const uint8_t shift = half == 0 ? 4 : 0;
            if (*p == '?') {
                digits = static_cast<uint8_t>(digits | (0x0F << shift));
                continue;
            }
            // The end of the text counts as a bad digit, which also keeps p from running past the
            // terminator.
            const int d = *p ? key::hex_digit(static_cast<uint8_t>(*p)) : -1;
            if (d < 0) return -1;
            value = static_cast<uint8_t>(value | (d << shift));
        }
        bytes[n] = value;
        open[n++] = digits;
        any_open = any_open || digits != 0;
    }
    return any_open ? n : -1;
}

/*
 * Runs the typing inside a replace box that is already on screen. EditReplaceStrings reads the
 * keys, handles those that switch field, mode or case itself, and hands the rest to the active
 * Field. A Field writes straight into the editor's own string and length and repaints the byte as
 * a character and as hex. Both fields share entry_mode: 0 waits for a byte's first hex digit, 1
 * for its second, and 2 takes characters.
 */
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

keyboard kb;

constexpr int max_bytes = 36;
constexpr uint8_t field_colour = 0x0E;
constexpr uint8_t answer_colour = 0x4E;
constexpr int field_column = 3;
constexpr int last_field_column = field_column + max_bytes - 1;
// Each label is followed by one character row and three hex rows: 3 to 6 for the first string, 8
// to 11 for the second. Row 12 is then free for the message.
constexpr int label_rows[2] = {2, 7};
constexpr int message_row = 12;
constexpr int case_row = 13;
constexpr int case_answer_column = 46;

const char* const labels[2] = {"Search For:", "Replace With:"};

// Gives 0 to 15, or -1 for a key that is no hex digit, which the caller must test before shifting.
int hex_digit(uint16_t key) {
    if (key >= '0' && key <= '9') return key - '0';
    if (key >= 'a' && key <= 'f') return key - 'a' + 10;
    if (key >= 'A' && key <= 'F') return key - 'A' + 10;
    return -1;
}

// One of the box's two byte strings, drawn as characters on one row and as hex below it,
// twelve bytes a row, in the search box's manner.
struct Field {
    int32_t top;
    int32_t left;
    int char_row;
    // These point at the editor's own buffer and count, so typing takes effect at once. The buffer
    // must hold max_bytes bytes.
    uint8_t* bytes;
    uint8_t* length;

    // Byte 13 lands on the second hex row, at column 3 + 1 * 3 = 6.
    int hex_row(int i) const { return char_row + 1 + i / 12; }
    static int hex_column(int i) { return field_column + (i % 12) * 3; }
    void text(int row, int column, const char* s) const {
        con_write_text(static_cast<uint16_t>(top + row), static_cast<uint16_t>(left + column), s);
    }
    void cursor(int row, int column) const {
        con_set_cursor(static_cast<uint16_t>(top + row), static_cast<uint16_t>(left + column));
    }
    void paint() const {
        con_fill_attr(static_cast<uint16_t>(top + char_row),
                      static_cast<uint16_t>(left + field_column), max_bytes, 4, field_colour);
        for (int i = 0; i < *length; ++i) byte(i, bytes[i]);
    }
    void byte(int i, uint8_t value) const {
        con_write_char(static_cast<uint16_t>(top + char_row),
                       static_cast<uint16_t>(left + field_column + i), value);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", value);
        text(hex_row(i), hex_column(i), hex);
    }
    // Puts the cursor where the next key will act. A full string has no next hex cell, since byte
    // 36 would fall on a fourth row, so the cursor stays at the end of the third.
    void end(int mode) const {
        const int n = *length;
        if (mode == 2)
            cursor(char_row, field_column + n);
        else if (n == max_bytes)
            cursor(hex_row(max_bytes - 1), last_field_column);
        else
            cursor(hex_row(n), hex_column(n) + mode);
    }
    // A key for the string, as the search box takes it; half holds a half-typed byte.
    void key(uint16_t k, int32_t* mode, uint8_t* half) const {
        const int n = *length;
        if (k == key::backspace || k == key::left) {
            if (n == 0) return;
            // A half-typed byte was never counted in length, so taking it back only resets the
            // mode.
            if (*mode == 1) {
                *mode = 0;
            } else {
                text(char_row, field_column + n - 1, " ");
                --*length;
                const int column = hex_column(n - 1);
                // Five blanks also wipe the digits a dropped half byte left in the next cell of
                // the row. Byte 10 starts at column 33, where five fit before column 38; byte 11
                // starts at 36, where only three do.
                text(hex_row(n - 1), column, last_field_column - column + 1 >= 5 ? "     " : "   ");
                bytes[*length] = 0;
            }
        } else if (n == max_bytes) {
            // Tested after backspace, so a full string can still be shortened.
            return;
        } else if (*mode == 2) {
            // Key codes above 0xFF do not fit a byte. A zero byte can be entered only as hex.
            if (k == 0 || k > 0xFF) return;
            bytes[n] = static_cast<uint8_t>(k);
            byte(n, bytes[n]);
            ++*length;
        } else {
            // Typing 4 and then 1 first shows 40 and switches to mode 1, then shows and stores 41.
            // Until the second digit, bytes and length are untouched.
            const int d = hex_digit(k);
            if (d < 0) return;
            if (*mode == 0) {
                *half = static_cast<uint8_t>(d << 4);
                *mode = 1;
                byte(n, *half);
            } else {
                *half = static_cast<uint8_t>(*half | d);
                byte(n, *half);
                bytes[n] = *half;
                ++*length;
                *mode = 0;
            }
        }
    }
};

} // namespace

// Returns the key that ended the typing, esc or enter. Esc does not restore the strings or
// ignore_case: what was typed stays.
int HexEdit::EditReplaceStrings(int32_t top_row, int32_t left_column) {
    const Field fields[2] = {{top_row, left_column, label_rows[0] + 1, search_text, &search_len},
                             {top_row, left_column, label_rows[1] + 1, replace_text, &replace_len}};
    auto at = [&](int row, int column, const char* s) {
        con_write_text(static_cast<uint16_t>(top_row + row),
                       static_cast<uint16_t>(left_column + column), s);
    };
    auto answer = [&] {
        // The blank after No covers the last letter of Yes.
        at(case_row, case_answer_column, ignore_case ? "No " : "Yes");
        con_fill_attr(static_cast<uint16_t>(top_row + case_row),
                      static_cast<uint16_t>(left_column + case_answer_column), 3, 1, answer_colour);
    };
    // The label of the field being typed into stands out in the answer colour.
    auto select = [&](int active) {
        for (int f = 0; f < 2; ++f)
            con_fill_attr(static_cast<uint16_t>(top_row + label_rows[f]),
                          static_cast<uint16_t>(left_column + 1),
                          static_cast<uint16_t>(std::strlen(labels[f])), 1,
                          f == active ? answer_colour : 0x4F);
    };
    const char blank_message[] = "                                              ";
    con_cursor_shape(25);
    answer();
    for (const Field& f : fields) f.paint();
    int active = 0;
    select(active);
    // A mode of 1 from before cannot go on here, because half starts empty.
    if (entry_mode != 2) entry_mode = 0;
    fields[active].end(entry_mode);

    uint8_t half = 0;
    bool message = false;
    for (;;) {
        const uint16_t k = kb.get_key();
        if (message) {
            at(message_row, 1, blank_message);
            message = false;
        }
        if (k == key::enter && active == 0) {
            active = 1;
            // Leaving a field drops its half-typed byte; otherwise the next digit would complete
            // it in the other field.
            if (entry_mode == 1) entry_mode = 0;
            select(active);
        } else if (k == key::enter || k == key::esc) {
            if (entry_mode == 1) entry_mode = 0;
            // An empty search also returns enter, so the caller has to check search_len.
            if (k == key::esc || search_len == 0 || replace_len == search_len) return k;
            // Another length would move every byte after each hit: the file keeps its length.
            at(message_row, 1, "The replacement must be as long as the search.");
            message = true;
        } else if (k == key::up || k == key::down) {
            active = k == key::up ? 0 : 1;
            if (entry_mode == 1) entry_mode = 0;
            select(active);
        } else if (k == key::alt_c) {
            ignore_case = !ignore_case;
            answer();
        } else if (k == key::tab) {
            entry_mode = entry_mode == 2 ? 0 : 2;
        } else {
            fields[active].key(k, &entry_mode, &half);
        }
        // Reached after each key that does not return, so a label, answer or message write does
        // not leave the cursor away from the field.
        fields[active].end(entry_mode);
    }
}

/*
 * Lets the user type up to 64 bytes, as characters or hex digits, and inserts them at the cursor.
 * InsertTyped runs its own key loop over a shown dialog: it handles Esc and Enter itself and
 * passes other keys to a TypedField, which holds the bytes and redraws them in both forms. The
 * document is touched only after the loop has ended with Enter and the box is hidden.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

keyboard kb;

constexpr int max_bytes = 64;
// Rows and columns here count from the box's top left corner. The sizes depend on each other: 64
// bytes fill 2 rows of 32 characters and 4 rows of 16 hex bytes, so the hex rows run from 6 to 9
// and the message row comes right after them.
constexpr int column = 3;
constexpr int chars_per_row = 32;
constexpr int hex_per_row = 16;
constexpr int char_row = 3;
constexpr int first_hex_row = 6;
constexpr int message_row = 10;
constexpr int field_width = hex_per_row * 3;

// The bytes to insert, as characters on two rows and in hex on the four below, and the
// high digit of a byte half typed in hex.
class TypedField {
  public:
    TypedField(int32_t top, int32_t left, Pane pane) : pane(pane), top(top), left(left) {}

    void Draw() const {
        con_fill_attr(Row(char_row), Column(column), chars_per_row, 2, box_colour::field);
        con_fill_attr(Row(first_hex_row), Column(column), field_width, 4, box_colour::field);
        // Everything is blanked and written again, so a byte just removed leaves nothing behind on
        // the screen.
        const std::string blank(field_width, ' ');
        for (int r = 0; r < 2; ++r)
            con_write_text(Row(char_row + r), Column(column),
                           blank.substr(0, chars_per_row).c_str());
        for (int r = 0; r < 4; ++r)
            con_write_text(Row(first_hex_row + r), Column(column), blank.c_str());
        for (int i = 0; i < length; ++i) Byte(i, bytes[i], false);
        // A half-typed byte appears in the hex rows only, as one digit, because it has no
        // character yet.
        if (low_digit) Byte(length, half, true);
        if (pane == Pane::ascii)
            con_set_cursor(Row(char_row + length / chars_per_row),
                           Column(column + length % chars_per_row));
        else if (length == max_bytes)
            con_set_cursor(Row(first_hex_row + 3), Column(column + field_width - 2));
        else
            con_set_cursor(Row(first_hex_row + length / hex_per_row),
                           Column(column + (length % hex_per_row) * 3 + (low_digit ? 1 : 0)));
    }

    // A key for the bytes; false for one it passes over.
    bool Key(uint16_t k) {
        // Steps back by what was typed last: first the lone high digit, then whole bytes. In an
        // empty field the key is passed over.
        if (k == key::backspace || k == key::left) {
            if (low_digit)
                low_digit = false;
            else if (length > 0)
                --length;
            else
                return false;
            return true;
        }
        if (k == key::tab) {
            // A half-typed byte belongs to the pane it was typed in.
            low_digit = false;
            pane = pane == Pane::ascii ? Pane::hex : Pane::ascii;
            return true;
        }
        // Placed after the keys above, so a full field can still be shortened or switch panes.
        if (length == max_bytes) return false;
        // Key codes above 0xFF stand for no single byte and are passed over.
        if (pane == Pane::ascii) {
            if (k == 0 || k > 0xFF) return false;
            bytes[length++] = static_cast<uint8_t>(k);
            return true;
        }
        const int d = key::hex_digit(k);
        if (d < 0) return false;
        // The first digit waits in half and the byte counts only when the second arrives: 4 stores
        // 0x40, then 1 adds 0x41 to the bytes.
        if (!low_digit) {
            half = static_cast<uint8_t>(d << 4);
            low_digit = true;
        } else {
            bytes[length++] = static_cast<uint8_t>(half | d);
            low_digit = false;
        }
        return true;
    }

    uint8_t bytes[max_bytes] = {};
    // Bytes complete so far; it is also the index where the next one goes, and never exceeds
    // max_bytes.
    int length = 0;
    // An odd number of hex digits typed: the last byte has its high digit only.
    bool low_digit = false;
    Pane pane;

  private:
    uint16_t Row(int row) const { return static_cast<uint16_t>(top + row); }
    uint16_t Column(int c) const { return static_cast<uint16_t>(left + c); }
    void Byte(int i, uint8_t value, bool high_only) const {
        if (!high_only)
            con_write_char(Row(char_row + i / chars_per_row), Column(column + i % chars_per_row),
                           value);
        // Room for two digits and the terminator. A half byte keeps its digit in the high four
        // bits, so 0x40 is shifted down and shown as 4.
        char hex[3];
        std::snprintf(hex, sizeof hex, high_only ? "%x" : "%02x", high_only ? value >> 4 : value);
        con_write_text(Row(first_hex_row + i / hex_per_row), Column(column + (i % hex_per_row) * 3),
                       hex);
    }

    int32_t top;
    int32_t left;
    uint8_t half = 0;
};

} // namespace

void HexEdit::InsertTyped() {
    Dialog box;
    box.SetTitle("Insert Typed Bytes");
    // Wide enough to wipe the message, which starts one column inside the box.
    const std::string blank(column + field_width + 1, ' ');
    box.SetSize(56, 15);
    box.AddLine("Bytes to insert before the cursor:");
    box.AddButtonAt(key::tab, " Tab ", "Hex/ASCII", 12, 0);
    box.AddButtonAt(key::enter, "Enter", "Insert", 12, 18);
    box.AddButtonAt(key::esc, " Esc ", "Cancel", 12, 34);

    DimPage();
    box.Show();
    int32_t top_row = 0, left_column = 0;
    uint16_t width = 0, height = 0;
    bool insert = false;
    // Made before the frame is known so that it outlives the loop; it is replaced once the box's
    // real position has been read. Without a frame, insert stays false and nothing is changed.
    TypedField field(top_row, left_column, view.pane());
    if (box.GetFrame(&top_row, &left_column, &width, &height) == BoxResult::done) {
        field = TypedField(top_row, left_column, view.pane());
        con_cursor_shape(25);
        field.Draw();
        bool message = false;
        for (;;) {
            const uint16_t k = kb.get_key().code;
            // The message lasts until the next key, whatever that key is.
            if (message) {
                con_write_text(static_cast<uint16_t>(top_row + message_row),
                               static_cast<uint16_t>(left_column + 1), blank.c_str());
                message = false;
            }
            if (k == key::esc) break;
            if (k == key::enter) {
                if (!field.low_digit) {
                    // Enter on an empty field closes the box and inserts nothing.
                    insert = field.length != 0;
                    break;
                }
                // Half a byte is not a byte: nothing is guessed for the missing digit.
                con_write_text(static_cast<uint16_t>(top_row + message_row),
                               static_cast<uint16_t>(left_column + 1),
                               "Type two hex digits for every byte.");
                message = true;
                continue;
            }
            if (field.Key(k)) field.Draw();
        }
        // The pane last used in the box becomes the view's pane, even after Esc.
        view.SetPane(field.pane);
    }
    box.Hide();
    if (!insert) {
        UndimPage();
        return;
    }
    const file_offset at = CursorOffset();
    if (doc.InsertBytes(at, field.bytes, static_cast<size_t>(field.length))) {
        // The marked block is dropped because the insertion shifts the bytes after it. The view
        // learns the new size before the cursor is placed.
        view.Unmark();
        view.KeepInFile(doc.Size());
        GotoOffset(at);
        ReloadPage();
    }
    UndimPage();
}

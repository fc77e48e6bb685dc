/*
 * Shows a dialog box and runs its key loop until a button, an alias or a mouse press yields a
 * non-zero code. Run offers each key to the buttons, then the aliases, and passes what neither
 * takes to FieldKey, which edits the caller's buffer in place. When Show fails, Run returns that
 * result and leaves *out as it was, so callers preset it to their cancel answer.
 */
#include <cstring>

#include "console/keyboard.h"
#include "dialog/dialog.h"

namespace {

keyboard keys;

uint8_t ascii_upper(uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 0x20) : c;
}

// Letter keys (and the six characters between Z and a) take either case of the typed
// character; every other key must be the very code.
bool matches(uint16_t want, uint16_t code) {
    // The cast drops the high byte of code before comparing: 'y' (0x79) becomes 0x59 and matches a
    // button set up as 'Y'.
    if (want >= 0x41 && want <= 0x7A)
        return ascii_upper(static_cast<uint8_t>(want)) == ascii_upper(static_cast<uint8_t>(code));
    return want == code;
}

} // namespace

BoxResult Dialog::Run(uint16_t* out) {
    con_bind_output();
    int16_t cursor_row = con_cursor_row();
    int16_t cursor_column = con_cursor_column();
    const BoxResult result = Show();
    if (result != BoxResult::done) {
        con_set_cursor(static_cast<uint16_t>(cursor_row), static_cast<uint16_t>(cursor_column));
        return result;
    }
    // Zero means nothing chosen yet, so neither a button nor an alias can use 0 as its answer.
    uint16_t chosen = 0;
    while (chosen == 0) {
        const Key key = keys.get_key();
        const uint16_t k = key.code;
        if (k == key::mouse) {
            if (key.mouse == MouseAction::press) chosen = ButtonAt(key.row, key.col);
            continue;
        }
        if (buttons.First() == 0) {
            do {
                DialogButton b;
                buttons.CopyCurrent(&b);
                // The typed code is kept, not the button's key: 'y' on a 'Y' button gives 0x79,
                // and callers must expect both cases.
                if (matches(b.key, k)) chosen = k;
            } while (buttons.Next() == 0);
        }
        if (aliases.First() == 0) {
            do {
                DialogAlias a;
                aliases.CopyCurrent(&a);
                if (matches(a.key, k)) chosen = a.result;
            } while (aliases.Next() == 0);
        }
        if (chosen == 0 && field_width != 0) FieldKey(k);
    }
    if (out) *out = chosen;
    Hide();
    con_set_cursor(static_cast<uint16_t>(cursor_row), static_cast<uint16_t>(cursor_column));
    return BoxResult::done;
}

void Dialog::FieldKey(uint16_t code) {
    if (field_width == 0 || !field_buffer) return;
    bool accepted = true;
    if (field_keys) {
        accepted = false;
        for (const uint16_t* p = field_keys; *p; ++p)
            if (*p == code) accepted = true;
    }
    size_t n = std::strlen(field_buffer);
    // Tested before accepted, so these two keys delete even when field_keys does not list them.
    if (code == key::backspace || code == key::left) {
        if (n > 0) {
            --n;
            if (shown) PutText(field_row, field_column + static_cast<int64_t>(n), " ", 1);
            field_buffer[n] = 0;
        }
    } else if (accepted && code >= 1 && code <= 255 && n < field_width) {
        // n may reach field_width, so the buffer needs field_width + 1 bytes for the closing zero.
        field_buffer[n++] = static_cast<char>(code);
        field_buffer[n] = 0;
    }
    // Drawn only on the screen: a hidden box has no place to draw at.
    if (!shown) return;
    DrawField();
}

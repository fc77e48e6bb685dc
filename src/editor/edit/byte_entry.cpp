/*
 * Turns typed keys into byte changes in the document and takes them back. A key goes from TypeKey
 * through RecordChange, which stores the change in the document and then updates the page shown;
 * Backspace goes the other way through UndoChange. The view's low-digit state tells both
 * directions whether a byte is half typed.
 */
#include "config/attributes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

void HexEdit::TypeKey(Key key) {
    const uint16_t key_code = key.code;
    const uint8_t shown = view.Byte(view.CursorIndex());
    if (view.pane() == Pane::ascii) {
        const int typed = typed_byte(encoding, key_code);
        if (typed < 0) return;
        if (doc.ReadOnly()) {
            ReadOnlyAlert();
            return;
        }
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>(typed));
        MoveRight();
        return;
    }
    const int digit = key::hex_digit(key_code);
    if (digit < 0) return;
    if (doc.ReadOnly()) {
        ReadOnlyAlert();
        return;
    }
    // Each digit is a change of its own, built on the byte as now shown: over 0x3C, A gives 0xAC
    // and then B gives 0xAB. The cursor moves on only after the second digit.
    if (!view.LowDigit()) {
        doc.History().HighDigit();
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>((shown & 0x0F) | (digit << 4)));
        view.StartLowDigit();
    } else {
        doc.History().LowDigit();
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>((shown & 0xF0) | digit));
        MoveRight();
    }
}

void HexEdit::RecordChange(file_offset offset, uint8_t shown, uint8_t new_byte) {
    if (doc.Record(offset, shown, new_byte) == Recorded::nothing) return;
    if (view.Holds(offset)) view.Bytes()[offset - view.Top()] = new_byte;
}

void HexEdit::UndoChange(file_offset offset) {
    uint8_t old_byte = 0;
    if (!doc.Undo(offset, &old_byte)) return;
    view.Bytes()[offset - view.Top()] = old_byte;
    view.EndDigit();
}

void HexEdit::Backspace() {
    if (view.LowDigit()) {
        UndoChange(CursorOffset());
        view.EndDigit();
    } else if (MoveLeft()) {
        UndoChange(CursorOffset());
    }
}

void HexEdit::ReadOnlyAlert() {
    DimPage();
    Dialog box;
    box.SetTitle("Nibla/32");
    box.AddLine("Unable to change this READ ONLY file.");
    box.AddButton(13, "Enter", "OK");
    uint16_t key = 0;
    box.Run(&key);
    UndimPage();
}

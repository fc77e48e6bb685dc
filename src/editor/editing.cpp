/*
 * Edits single bytes by keeping a list of change records, one for each changed offset, beside the
 * file. RecordChange and UndoChange both bring the index in step, find the record for the offset,
 * note the edit in the history, and then update list, index and page together. TypeKey and
 * Backspace choose the offset and the value.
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
        // Checked only once the key is known to give a byte, so other keys raise no alert.
        if (read_only) {
            ReadOnlyAlert();
            return;
        }
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>(typed));
        MoveRight();
        return;
    }
    const int digit = key::hex_digit(key_code);
    if (digit < 0) return;
    if (read_only) {
        ReadOnlyAlert();
        return;
    }
    if (!view.LowDigit()) {
        history.HighDigit();
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>((shown & 0x0F) | (digit << 4)));
        view.StartLowDigit();
    } else {
        history.LowDigit();
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>((shown & 0xF0) | digit));
        MoveRight();
    }
}

void HexEdit::RecordChange(file_offset offset, uint8_t shown, uint8_t new_byte) {
    // Retyping the shown value makes no record and no history entry, and the position at the end
    // of the file has no byte to change.
    if (new_byte == shown || offset >= file_size) return;
    history.Note(offset, shown, new_byte);
    const bool indexed = SyncChangeIndex();
    if (!FindChange(offset, indexed)) {
        ChangeRecord rec{offset, shown, new_byte};
        // A record that cannot be stored leaves the byte as typed on the page only. The
        // index has just shown that no record holds this offset, so none can equal it.
        const int added =
            indexed ? changes.AddNew(&rec, sizeof rec) : changes.Add(&rec, sizeof rec);
        // The index is given the list node just added, so this has to follow a successful add.
        if (added == 0 && indexed && change_index.Insert(offset, changes.CurrentNode(), new_byte))
            change_index.Adopt(changes);
    } else {
        ChangeRecord rec;
        changes.CopyCurrent(&rec);
        // Back at its original value the byte is no longer changed, so its record goes: 41 to 42
        // and back to 41 leaves nothing to save.
        if (new_byte == rec.old_byte) {
            changes.RemoveCurrent();
            if (indexed) change_index.Erase(offset);
        } else {
            // The old byte stays the one from before the first change: 41 to 42 to 43 leaves a
            // record of 41 and 43.
            rec.new_byte = new_byte;
            changes.ReplaceCurrent(&rec);
            if (indexed) change_index.SetNewByte(offset, new_byte);
        }
        if (indexed) change_index.Adopt(changes);
    }
    if (view.Holds(offset)) view.Bytes()[offset - view.Top()] = new_byte;
}

void HexEdit::UndoChange(file_offset offset) {
    const bool indexed = SyncChangeIndex();
    if (!FindChange(offset, indexed)) return;
    ChangeRecord rec;
    changes.CopyCurrent(&rec);
    // Taking a change back is noted as an edit too, from the new value to the old. The record was
    // copied first because it is removed below.
    history.Note(offset, rec.new_byte, rec.old_byte);
    view.Bytes()[offset - view.Top()] = rec.old_byte;
    changes.RemoveCurrent();
    if (indexed) {
        change_index.Erase(offset);
        change_index.Adopt(changes);
    }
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

#include "config/attributes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

void HexEdit::TypeKey(Key key) {
    const uint16_t key_code = key.code;
    const uint8_t shown = page[cursor_row * bytes_per_row + cursor_col];
    if (entry_mode == 2) {
        if (key_code > 0xFF) return;
        if (read_only) {
            ReadOnlyAlert();
            return;
        }
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>(key_code));
        MoveRight();
        return;
    }
    const int digit = key::hex_digit(key_code);
    if (digit < 0) return;
    if (read_only) {
        ReadOnlyAlert();
        return;
    }
    if (entry_mode == 0) {
        history.HighDigit();
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>((shown & 0x0F) | (digit << 4)));
        entry_mode = 1;
        DrawCursor();
    } else {
        history.LowDigit();
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>((shown & 0xF0) | digit));
        MoveRight();
    }
}

void HexEdit::RecordChange(file_offset offset, uint8_t shown, uint8_t new_byte) {
    if (new_byte == shown || offset >= file_size) return;
    history.Note(offset, shown, new_byte);
    uint8_t colour = attr::change_hex;
    const bool indexed = SyncChangeIndex();
    if (!FindChange(offset, indexed)) {
        ChangeRecord rec{offset, shown, new_byte};
        // A record that cannot be stored leaves the byte as typed on the page only. The
        // index has just shown that no record holds this offset, so none can equal it.
        const int added =
            indexed ? changes.AddNew(&rec, sizeof rec) : changes.Add(&rec, sizeof rec);
        if (added == 0 && indexed && change_index.Insert(offset, changes.CurrentNode(), new_byte))
            change_index.Adopt(changes);
    } else {
        ChangeRecord rec;
        changes.CopyCurrent(&rec);
        if (new_byte == rec.old_byte) {
            changes.RemoveCurrent();
            if (indexed) change_index.Erase(offset);
            colour = attr::normal_hex;
        } else {
            rec.new_byte = new_byte;
            changes.ReplaceCurrent(&rec);
            if (indexed) change_index.SetNewByte(offset, new_byte);
        }
        if (indexed) change_index.Adopt(changes);
    }
    if (offset - top < static_cast<file_offset>(page_count)) {
        page[offset - top] = new_byte;
        DrawByte(static_cast<int32_t>(offset - top), new_byte, colour);
    }
    DrawStatus();
}

void HexEdit::UndoChange(file_offset offset) {
    const bool indexed = SyncChangeIndex();
    if (!FindChange(offset, indexed)) return;
    ChangeRecord rec;
    changes.CopyCurrent(&rec);
    history.Note(offset, rec.new_byte, rec.old_byte);
    page[offset - top] = rec.old_byte;
    changes.RemoveCurrent();
    if (indexed) {
        change_index.Erase(offset);
        change_index.Adopt(changes);
    }
    EraseCursor();
    DrawByte(static_cast<int32_t>(offset - top), rec.old_byte, attr::normal_hex);
    DrawCursor();
    DrawStatus();
}

void HexEdit::Backspace() {
    if (entry_mode == 1) {
        UndoChange(CursorOffset());
        entry_mode = 0;
        DrawCursor();
    } else if (MoveLeft()) {
        UndoChange(CursorOffset());
    }
}

void HexEdit::ReadOnlyAlert() {
    EraseCursor();
    con_dim_screen();
    Dialog box;
    box.SetTitle("Nibla/32");
    box.AddLine("Unable to change this READ ONLY file.");
    box.AddButton(13, "Enter", "OK");
    uint16_t key = 0;
    box.Run(&key);
    con_undim_screen();
    DrawCursor();
}

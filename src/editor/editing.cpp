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
        if (doc.ReadOnly()) {
            ReadOnlyAlert();
            return;
        }
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>(key_code));
        MoveRight();
        return;
    }
    const int digit = key::hex_digit(key_code);
    if (digit < 0) return;
    if (doc.ReadOnly()) {
        ReadOnlyAlert();
        return;
    }
    if (entry_mode == 0) {
        doc.History().HighDigit();
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>((shown & 0x0F) | (digit << 4)));
        entry_mode = 1;
        DrawCursor();
    } else {
        doc.History().LowDigit();
        RecordChange(CursorOffset(), shown, static_cast<uint8_t>((shown & 0xF0) | digit));
        MoveRight();
    }
}

void HexEdit::RecordChange(file_offset offset, uint8_t shown, uint8_t new_byte) {
    const Recorded recorded = doc.Record(offset, shown, new_byte);
    if (recorded == Recorded::nothing) return;
    const uint8_t colour = recorded == Recorded::restored ? attr::normal_hex : attr::change_hex;
    if (offset - top < static_cast<file_offset>(page_count)) {
        page[offset - top] = new_byte;
        DrawByte(static_cast<int32_t>(offset - top), new_byte, colour);
    }
    DrawStatus();
}

void HexEdit::UndoChange(file_offset offset) {
    uint8_t old_byte = 0;
    if (!doc.Undo(offset, &old_byte)) return;
    page[offset - top] = old_byte;
    EraseCursor();
    DrawByte(static_cast<int32_t>(offset - top), old_byte, attr::normal_hex);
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

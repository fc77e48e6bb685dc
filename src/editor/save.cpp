#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

void HexEdit::KeepCursorInFile() {
    if (CursorOffset() <= doc.Size()) return;
    // The discarded copy was longer: the cursor goes to the end position.
    const file_offset at = doc.Size() - top;
    cursor_row = static_cast<int32_t>(at / static_cast<file_offset>(bytes_per_row));
    cursor_col = static_cast<int32_t>(at % static_cast<file_offset>(bytes_per_row));
}

int HexEdit::ConfirmSave() {
    EraseCursor();
    con_dim_screen();
    Dialog box;
    box.SetTitle("Confirm Save");
    box.AddLine("  Would you like to save");
    box.AddLine("      these changes?    ");
    box.AddButton('Y', " Y ", "Yes, save changes");
    box.AddButton('N', " N ", "No, discard changes");
    box.AddButton(key::esc, "Esc", "Cancel");
    box.AddKeyAlias(key::enter, 'Y');
    uint16_t answer = key::esc;
    box.Run(&answer);
    if (answer >= 'a' && answer <= 'z') answer = static_cast<uint16_t>(answer - 0x20);

    // A save that could not write everything counts as not done: nothing may be dropped.
    if (answer == 'Y' && doc.Save() != SaveResult::saved) answer = key::esc;
    con_undim_screen();

    if (answer == 'N') {
        const bool had_work_file = doc.WorkName()[0] != 0;
        doc.Discard();
        if (had_work_file) {
            const file_offset file_size = doc.Size();
            if (top >= doc.Size() && doc.Size() > 0) {
                // Also when the page began exactly at the old end: a page without bytes.
                top = doc.Size() - 1;
                top -= top % static_cast<file_offset>(bytes_per_row);
            } else if (file_size == 0) {
                top = 0;
            }
        }
        KeepCursorInFile();
    }
    if (answer == 'Y' || answer == 'N') {
        ReloadPage();
        DrawPage();
    }
    DrawCursor();
    return answer;
}

/*
 * Copies, cuts and pastes blocks between the document and a file the user names. Cut and paste
 * first settle pending changes through ConfirmSave and give up if some remain. Each operation
 * erases the cursor and dims the screen around its boxes, and must undo both on every way out.
 */
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

// The box edits clip_name directly, so the name typed for one operation is offered again in the
// next. The result is clip_name itself, not a copy, or null unless Enter closed the box.
char* HexEdit::AskFileName(const char* title) {
    Dialog box;
    box.SetTitle(title);
    box.AddLine("File:                                         ");
    box.AddButton(key::enter, "Enter", "OK");
    box.AddButton(key::esc, " Esc ", "Cancel");
    box.SetField(2, 7, 40, clip_name, nullptr);
    uint16_t answer = key::esc;
    box.Run(&answer);
    return answer == key::enter ? clip_name : nullptr;
}

void HexEdit::BlockCopy() {
    if (!marking) return;
    EraseCursor();
    con_dim_screen();
    // Set when CopyTo reports a cancel; the mark then stays, ready for another try.
    bool stopped = false;
    if (const char* name = AskFileName("Select Copy File"))
        stopped = doc.CopyTo(block_start, block_end, name) == BlockResult::canceled;
    con_undim_screen();
    DrawCursor();
    if (!stopped) {
        marking = 0;
        ColourPage();
        DrawPage();
    }
}

void HexEdit::BlockCut() {
    // block_end is the last byte of the block, not one past it: in a 100-byte file, 0 to 99 is the
    // whole file.
    if (marking && block_start == 0 && block_end >= doc.Size() - 1) {
        EraseCursor();
        con_dim_screen();
        Tell("Block Cut", "Unable to cut entire file.");
        con_undim_screen();
        DrawCursor();
        return;
    }
    if (!marking) return;
    if (doc.ChangeCount() != 0) {
        const file_offset size_before = doc.Size();
        ConfirmSave();
        // A discarded work file leaves a file whose offsets the block no longer names.
        if (doc.ChangeCount() != 0 || doc.Size() != size_before) return;
    }

    EraseCursor();
    con_dim_screen();
    const char* name = AskFileName("Select Cut File");
    if (!name) {
        con_undim_screen();
        DrawCursor();
        return;
    }
    if (doc.Cut(block_start, block_end, name) == BlockResult::done) {
        // The file is shorter now, so the view is brought back inside it before the cursor moves
        // and the page is read again.
        KeepViewInFile();
        GotoOffset(block_start);
        marking = 0;
        ReloadPage();
    }
    con_undim_screen();
    DrawPage();
}

void HexEdit::BlockPaste() {
    if (doc.ChangeCount() != 0) {
        ConfirmSave();
        if (doc.ChangeCount() != 0) return;
    }
    EraseCursor();
    con_dim_screen();
    const char* name = AskFileName("Select Paste File");
    if (!name) {
        con_undim_screen();
        DrawCursor();
        return;
    }
    // Taken before the paste, so that the cursor can return to the start of the pasted bytes.
    const file_offset at = CursorOffset();
    if (doc.Paste(at, name) == BlockResult::done) {
        KeepViewInFile();
        GotoOffset(at);
        ReloadPage();
    }
    con_undim_screen();
    DrawPage();
}

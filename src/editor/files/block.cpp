/*
 * Copies, cuts and pastes blocks of bytes through a file the user names. Each command dims the
 * page, asks for the name, lets the document do the work and undims the page on its way out. Cut
 * and paste change the file's length, so they first have pending changes saved or discarded, and
 * afterwards fit the view to the new size and reload it.
 */
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

char* HexEdit::AskFileName(const char* title, char* name) {
    // Without a buffer from the caller, the name is edited in clip_name, which copy, cut and paste
    // share, so a name typed for one is there for the next.
    if (!name) name = clip_name;
    Dialog box;
    box.SetTitle(title);
    box.AddLine("File:                                         ");
    box.AddButton(key::enter, "Enter", "OK");
    box.AddButton(key::esc, " Esc ", "Cancel");
    box.SetField(2, 7, 40, name, nullptr);
    uint16_t answer = key::esc;
    box.Run(&answer);
    return answer == key::enter ? name : nullptr;
}

void HexEdit::BlockCopy() {
    if (!view.Marking()) return;
    DimPage();
    bool stopped = false;
    if (const char* name = AskFileName("Select Copy File"))
        stopped = doc.CopyTo(view.BlockStart(), view.BlockEnd(), name) == BlockResult::canceled;
    UndimPage();
    if (!stopped) {
        view.Unmark();
    }
}

void HexEdit::BlockCut() {
    // The block's end is inclusive: in a file of 10 bytes, a block from 0 to 9 is all of it.
    if (view.Marking() && view.BlockStart() == 0 && view.BlockEnd() >= doc.Size() - 1) {
        DimPage();
        Tell("Block Cut", "Unable to cut entire file.");
        UndimPage();
        return;
    }
    if (!view.Marking()) return;
    if (doc.ChangeCount() != 0) {
        const file_offset size_before = doc.Size();
        ConfirmSave();
        // A discarded work file leaves a file whose offsets the block no longer names.
        if (doc.ChangeCount() != 0 || doc.Size() != size_before) return;
    }

    DimPage();
    const char* name = AskFileName("Select Cut File");
    if (!name) {
        UndimPage();
        return;
    }
    const file_offset size_before = doc.Size();
    if (doc.Cut(view.BlockStart(), view.BlockEnd(), name) == BlockResult::done) {
        view.KeepInFile(doc.Size());
        GotoOffset(view.BlockStart());
        view.Unmark();
        ReloadPage();
    } else if (doc.Size() != size_before) {
        // Refused because the file is shorter now: the page follows its new end.
        view.KeepInFile(doc.Size());
        ReloadPage();
    }
    UndimPage();
}

void HexEdit::BlockPaste() {
    if (doc.ChangeCount() != 0) {
        ConfirmSave();
        if (doc.ChangeCount() != 0) return;
    }
    DimPage();
    const char* name = AskFileName("Select Paste File");
    if (!name) {
        UndimPage();
        return;
    }
    // Taken after ConfirmSave, since discarding changes can leave a shorter file.
    const file_offset at = CursorOffset();
    if (doc.Paste(at, name) == BlockResult::done) {
        view.KeepInFile(doc.Size());
        GotoOffset(at);
        ReloadPage();
    }
    UndimPage();
}

#include <algorithm>
#include <vector>

#include "editor/hexedit.h"

void HexEdit::Undo() {
    std::vector<UndoHistory::Edit> step;
    if (!doc.History().TakeUndo(&step)) return;
    if (step.front().offset == length_step_mark)
        ReplayLength(true);
    else
        ReplayStep(step, true);
}

void HexEdit::Redo() {
    std::vector<UndoHistory::Edit> step;
    if (!doc.History().TakeRedo(&step)) return;
    if (step.front().offset == length_step_mark)
        ReplayLength(false);
    else
        ReplayStep(step, false);
}

// An insert, delete, cut or paste: the file before (or after) it is edited again.
void HexEdit::ReplayLength(bool undo) {
    view.EndDigit();
    file_offset at = 0;
    if (!(undo ? doc.UndoLength(&at) : doc.RedoLength(&at))) {
        doc.History().Clear();
        return;
    }
    view.Unmark();
    view.KeepInFile(doc.Size());
    GotoOffset(std::min(at, doc.Size()));
    ReloadPage();
}

uint8_t HexEdit::ShownByte(file_offset offset, uint8_t fallback) {
    if (const ChangeRecord* change = doc.FindChange(offset)) return change->new_byte;
    if (view.Holds(offset)) return view.Byte(static_cast<int>(offset - view.Top()));
    return fallback;
}

// Each byte is set as if the user typed its earlier (or later) value, so the changes,
// its colours and the '*' follow by the usual rules.
void HexEdit::ReplayStep(const std::vector<UndoHistory::Edit>& step, bool undo) {
    view.EndDigit();
    doc.History().replaying = true;
    bool in_step = true;
    const size_t n = step.size();
    for (size_t i = 0; i < n && in_step; ++i) {
        const UndoHistory::Edit& e = step[undo ? n - 1 - i : i];
        const uint8_t from = undo ? e.after : e.before;
        const uint8_t to = undo ? e.before : e.after;
        const uint8_t shown = ShownByte(e.offset, from);
        // A byte that no longer holds what the history says was changed some other way:
        // the history cannot be trusted past it.
        in_step = shown == from && e.offset < doc.Size();
        if (in_step) RecordChange(e.offset, shown, to);
    }
    doc.History().replaying = false;
    if (!in_step) doc.History().Clear();
    GotoOffset(step.front().offset);
}

#include <algorithm>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

// The whole file marked: a file cannot be left empty, so its first byte would stay.
bool delete_all_but_first() {
    Dialog box;
    box.SetTitle("Delete Bytes");
    box.AddLine("Delete the whole file's contents?");
    box.AddLine("A file cannot be left empty:");
    box.AddLine("its first byte stays.");
    box.AddButton('Y', "Y", "Yes, delete all but the first byte");
    box.AddButton('N', "N", "No");
    box.AddKeyAlias('y', 'Y');
    box.AddKeyAlias('n', 'N');
    box.AddKeyAlias(key::esc, 'N');
    uint16_t answer = 0;
    box.Run(&answer);
    return answer == 'Y';
}

} // namespace

void HexEdit::DeleteBytes() {
    const file_offset size = doc.Size();
    if (size == 0) return;
    file_offset first = CursorOffset();
    file_offset last = first;
    if (view.Marking()) {
        first = view.BlockStart();
        last = std::min<file_offset>(view.BlockEnd(), size - 1);
    }
    // The end position holds no byte.
    if (first >= size || last < first) return;
    DimPage();
    if (first == 0 && last == size - 1) {
        if (size == 1) {
            Tell("Delete Bytes", "A file cannot be left empty.");
            UndimPage();
            return;
        }
        if (!delete_all_but_first()) {
            UndimPage();
            return;
        }
        first = 1;
    }
    if (doc.Delete(first, last)) {
        view.Unmark();
        view.KeepInFile(doc.Size());
        // All but the first byte gone: the cursor on it, not past it.
        GotoOffset(first == 1 && doc.Size() == 1 ? 0 : first);
        ReloadPage();
    }
    UndimPage();
}

/*
 * Asks for a number of bytes and inserts that many zeros at the cursor. The prompt checks the
 * count, and InsertBytes has the document grow and then fits the view to the new size.
 */
#include <cstdlib>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

// The keys the count field accepts; the 0 ends the list.
const uint16_t digit_keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0};

} // namespace

void HexEdit::InsertPrompt() {
    DimPage();
    char count_text[11] = "";
    Dialog box;
    box.SetTitle("Insert Bytes");
    box.AddLine("Number of bytes to insert:           ");
    box.AddButton(key::enter, "Enter", "Insert bytes");
    box.AddButton(key::esc, " Esc ", "Cancel");
    box.SetField(2, 28, 10, count_text, digit_keys);
    uint16_t answer = key::esc;
    box.Run(&answer);
    // An empty field converts to 0 and is refused below. Ten digits at most always fit the type.
    const unsigned long long count = std::strtoull(count_text, nullptr, 10);
    const file_offset at = CursorOffset();
    // A count that would take the size past what a file offset can hold is refused like 0.
    if (answer == key::esc || count == 0 || count > max_file_size - doc.Size()) {
        UndimPage();
        return;
    }
    if (InsertBytes(at, count)) {
        GotoOffset(at);
        ReloadPage();
    }
    UndimPage();
}

bool HexEdit::InsertBytes(file_offset offset, file_offset count) {
    if (!doc.InsertZeros(offset, count)) return false;
    view.KeepInFile(doc.Size());
    return true;
}

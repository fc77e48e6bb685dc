/*
 * Routes each key to its effect and holds the ways out of the editor. Dispatch tries the coloured
 * hits, a paste and the mouse first, then the command table, and at last types the key. Movement
 * returns early so that the marked block survives it; all that falls through to the end drops the
 * block and may quit. Alloc and Abort end the process themselves, after giving the terminal back.
 */
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/terminal.h"
#include "dialog/dialog.h"
#include "editor/commands/command_table.h"
#include "editor/hexedit.h"

DispatchResult HexEdit::Dispatch(Key* key) {
    // While hits are coloured, the first Esc takes them away.
    if (key->code == key::esc && hits_shown) {
        ClearHits();
        return DispatchResult::go_on;
    }
    if (TakePaste(*key)) return DispatchResult::go_on;
    if (key->code == key::mouse) {
        Mouse(*key);
        return DispatchResult::go_on;
    }
    const commands::Command* command = commands::find(key->code);
    if (command && command->kind == commands::Kind::movement) {
        const bool shift = key->shifted();
        const file_offset before = CursorOffset();
        if (shift && !view.Marking()) {
            view.Mark(before, before);
        } else if (!shift && view.Marking()) {
            view.Unmark();
        }
        command->run(*this, *key);
        if (shift) {
            const file_offset now = CursorOffset();
            // The end of the block the cursor stood on follows it. With a block from 10 to 20 and
            // the cursor moving from 20 to 15, neither outer test holds and before is not the
            // start, so the end becomes 15. From 10 to 13 the start moves instead.
            file_offset start = view.BlockStart(), end = view.BlockEnd();
            if (now < start)
                start = now;
            else if (now > end)
                end = now;
            else if (before == start)
                start = now;
            else
                end = now;
            view.Mark(start, end);
        }
        return DispatchResult::go_on;
    }

    DispatchResult result = DispatchResult::go_on;
    if (!command)
        TypeKey(*key);
    else if (command->needs_writable() && doc.ReadOnly())
        ReadOnlyAlert();
    else
        result = command->run(*this, *key);

    view.Unmark();
    // This also catches an Esc that exit_request turned into Alt+X. An answer of 0x1B, Esc, to the
    // save question keeps the editor open.
    if (key->code == key::alt_x) {
        if (HasUnsavedWork() && ConfirmSave() == 0x1B) return DispatchResult::go_on;
        return DispatchResult::quit;
    }
    return result;
}

int HexEdit::ConfirmExit() {
    DimPage();
    Dialog box;
    box.SetTitle("Confirm Exit");
    box.AddLine("Would you like to exit?");
    box.AddButton('Y', "Y", "Yes, exit");
    box.AddButton('N', "N", "No, return to Nibla/32");
    box.AddKeyAlias(key::esc, 'N');
    box.AddKeyAlias(key::enter, 'Y');
    uint16_t answer = 0;
    box.Run(&answer);
    UndimPage();
    // Callers compare with capitals, so 'y' (0x79) becomes 'Y' (0x59).
    if (answer >= 'a' && answer <= 'z') answer = static_cast<uint16_t>(answer - 0x20);
    return answer;
}

// Never returns null: a size of zero or less ends the program just as a failed malloc does.
void* HexEdit::Alloc(int32_t size) {
    void* memory = size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
    if (!memory) {
        // The console is not restored here, but a shell left in raw mode on the
        // alternate screen would be unusable, so the terminal itself is reset.
        term::give_back();
        std::printf(" ** FATAL ERROR: Unable to allocate %d bytes of memory.\n", size);
        std::fflush(stdout);
        // A failure: a script must not take the run for a finished edit.
        std::exit(exit_failure);
    }
    return memory;
}

void HexEdit::Abort(Dialog* dialog, const char* text) {
    if (dialog) {
        uint16_t answer = 0;
        dialog->Run(&answer);
    }
    if (console_taken)
        RestoreConsole();
    else
        con_release();
    if (text) std::printf("\n%s\n", text);
    std::fflush(stdout);
    std::exit(-1);
}

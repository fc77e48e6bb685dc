/*
 * Turns one key code into an editor action and tells the caller whether to go on. Movement keys
 * are looked up in a table first and return early, with Shift starting or stretching the marked
 * block; other keys run a command from the switch, after which the marking is dropped. Leaving
 * goes through a single exit at the end, where unsaved work is asked about. The helpers below ask
 * the exit question, allocate memory and end the program.
 */
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/terminal.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

keyboard keys;

struct Movement {
    uint16_t key_code;
    void (*run)(HexEdit&);
};

const Movement movements[] = {
    {key::down, [](HexEdit& e) { e.MoveDown(); }},
    {key::left, [](HexEdit& e) { e.MoveLeft(); }},
    {key::right, [](HexEdit& e) { e.MoveRight(); }},
    {key::up, [](HexEdit& e) { e.MoveUp(); }},
    {key::end, [](HexEdit& e) { e.RowEnd(); }},
    {key::home, [](HexEdit& e) { e.RowStart(); }},
    {key::page_down, [](HexEdit& e) { e.PageDown(); }},
    {key::page_up, [](HexEdit& e) { e.PageUp(); }},
    {key::ctrl_end, [](HexEdit& e) { e.PageEnd(); }},
    {key::ctrl_home, [](HexEdit& e) { e.PageTop(); }},
    {key::ctrl_page_up, [](HexEdit& e) { e.FileTop(); }},
    {key::ctrl_page_down, [](HexEdit& e) { e.FileEnd(); }},
};

const Movement* find_movement(uint16_t key_code) {
    for (const Movement& m : movements)
        if (m.key_code == key_code) return &m;
    return nullptr;
}

} // namespace

// Returns -7 to leave the editor, the result of Help for F1, and otherwise 0. The key code is also
// an output: a confirmed Esc is rewritten as Alt+X, so both keys take the same way out.
int HexEdit::Dispatch(uint16_t* key_code) {
    int result = 0;
    if (const Movement* move = find_movement(*key_code)) {
        const bool shift = (keys.shift_state() & 0x0001) != 0;
        // Taken before the move, since it anchors a new block and later shows which end of the
        // block the cursor was on.
        const file_offset before = CursorOffset();
        if (shift && !marking) {
            marking = 1;
            block_start = block_end = before;
            ColourPage();
            DrawPage();
        } else if (!shift && marking) {
            marking = 0;
            ColourPage();
            DrawPage();
        }
        move->run(*this);
        if (shift) {
            const file_offset now = CursorOffset();
            // A move outside the block widens it; one inside drags the end the cursor came from.
            // Marking from 100 and moving to 116 gives 100 to 116; moving back to 108 finds before
            // at 116, not at the start, so the block becomes 100 to 108.
            if (now < block_start)
                block_start = now;
            else if (now > block_end)
                block_end = now;
            else if (before == block_start)
                block_start = now;
            else
                block_end = now;
            ColourPage();
            DrawPage();
        }
        return 0;
    }

    switch (*key_code) {
    case key::ctrl_a:
        AsciiChart();
        break;
    case key::ctrl_f:
        Search(0);
        break;
    case key::backspace:
        Backspace();
        break;
    case key::tab:
        TogglePane();
        break;
    case key::ctrl_j:
        Goto();
        break;
    case key::ctrl_l:
        Search(1);
        break;
    case key::ctrl_p:
        Print();
        break;
    case key::ctrl_v:
        if (doc.ReadOnly())
            ReadOnlyAlert();
        else
            BlockPaste();
        break;
    case key::ctrl_x:
    case key::del:
        if (doc.ReadOnly())
            ReadOnlyAlert();
        else
            BlockCut();
        break;
    case key::esc:
        // With unsaved work the exit question is skipped, because the save question at the end
        // already lets the user stay.
        if (HasUnsavedWork() || ConfirmExit() == 'Y') *key_code = key::alt_x;
        break;
    case key::alt_s:
        doc.Save();
        ReloadPage();
        DrawPage();
        break;
    case key::alt_x:
        break;
    case key::f1:
        result = Help();
        break;
    case key::f2:
        Goto();
        break;
    case key::f3:
        Search(0);
        break;
    case key::f4:
        Search(1);
        break;
    case key::f5:
        ConfigureAttributes();
        break;
    case key::ins:
        if (doc.ReadOnly()) {
            ReadOnlyAlert();
            break;
        }
        // Inserting needs a document with no pending changes. The count is tested again because
        // the save question may leave them pending, and then no insert is offered.
        if (doc.ChangeCount() != 0) ConfirmSave();
        if (doc.ChangeCount() == 0) InsertPrompt();
        break;
    case key::ctrl_c:
        BlockCopy();
        break;
    default:
        if (!ExtraKey(*key_code)) TypeKey(*key_code);
        break;
    }

    // Cleared only after the switch, so that copy, cut and paste still find the block marked.
    if (marking) {
        marking = 0;
        ColourPage();
        DrawPage();
    }
    if (*key_code == key::alt_x) {
        if (HasUnsavedWork() && ConfirmSave() == 0x1B) return 0;
        return -7;
    }
    return result;
}

int HexEdit::ConfirmExit() {
    EraseCursor();
    con_dim_screen();
    Dialog box;
    box.SetTitle("Confirm Exit");
    box.AddLine("Would you like to exit?");
    box.AddButton('Y', "Y", "Yes, exit");
    box.AddButton('N', "N", "No, return to Nibla/32");
    box.AddKeyAlias(key::esc, 'N');
    box.AddKeyAlias(key::enter, 'Y');
    uint16_t answer = 0;
    box.Run(&answer);
    con_undim_screen();
    DrawCursor();
    // Callers compare with capitals: 'y' (0x79) less 0x20 is 'Y' (0x59).
    if (answer >= 'a' && answer <= 'z') answer = static_cast<uint16_t>(answer - 0x20);
    return answer;
}

// Never returns null, so callers need no check: a failed allocation, or a size of zero or less,
// ends the program.
void* HexEdit::Alloc(int32_t size) {
    void* memory = size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
    if (!memory) {
        // The console is not restored here, but a shell left in raw mode on the
        // alternate screen would be unusable, so the terminal itself is reset.
        term::give_back();
        std::printf(" ** FATAL ERROR: Unable to allocate %d bytes of memory.\n", size);
        std::fflush(stdout);
        std::exit(0);
    }
    return memory;
}

void HexEdit::Abort(Dialog* dialog, const char* text) {
    if (dialog) {
        uint16_t answer = 0;
        dialog->Run(&answer);
    }
    // Once Start has taken the console its size and contents must be put back too; before that,
    // releasing it is enough. Either way it comes before the text is printed.
    if (console_taken)
        RestoreConsole();
    else
        con_release();
    if (text) std::printf("\n%s\n", text);
    std::fflush(stdout);
    std::exit(-1);
}

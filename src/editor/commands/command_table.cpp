/*
 * Binds the editor's keys to its commands. Dispatch looks a key code up with find and calls the
 * run pointer of the row it gets; a code without a row is typed into the file. Most rows need only
 * the call template, which turns a HexEdit method into a plain function, and the others have small
 * handlers for arguments, conditions or a changed key. Handlers take the key by reference, so one
 * can alter what Dispatch sees after it returns.
 */
#include "editor/commands/command_table.h"

#include "console/terminal.h"
#include "editor/hexedit.h"

// The handlers that need more of the editor than its public commands.
struct CommandHandlers {
    // Leaving is asked for by rewriting the key to Alt+X, which Dispatch tests after the handler
    // returns. Any answer but 'Y' leaves the code as Esc, and the editor goes on.
    static DispatchResult exit_request(HexEdit& e, Key& key) {
        // With unsaved work the save question comes next and is the only one asked.
        if (e.HasUnsavedWork() || e.ConfirmExit() == 'Y') key.code = key::alt_x;
        return DispatchResult::go_on;
    }
    static DispatchResult suspend(HexEdit& e, Key& key) {
        // Without job control (Windows) the key types its character, 0x1A.
        if (!term::suspend()) e.TypeKey(key);
        return DispatchResult::go_on;
    }
    static DispatchResult save(HexEdit& e, Key&) {
        e.Doc().Save();
        // The page still holds the bytes read before the save, so it is read again.
        e.ReloadPage();
        return DispatchResult::go_on;
    }
};

namespace commands {
namespace {

// A command that is one call of the editor with no arguments; its result is not looked at.
template <auto method> DispatchResult call(HexEdit& e, Key&) {
    (e.*method)();
    // A method whose DispatchResult matters needs a handler of its own, as help has.
    return DispatchResult::go_on;
}

// Dispatch calls run without a null test, and without a row Alt+X would be typed into the file, so
// the row needs a function even with no work to do.
DispatchResult nothing(HexEdit&, Key&) {
    return DispatchResult::go_on;
}

DispatchResult search(HexEdit& e, Key&) {
    e.Search(0);
    return DispatchResult::go_on;
}

DispatchResult repeat_search(HexEdit& e, Key&) {
    e.Search(1);
    return DispatchResult::go_on;
}

DispatchResult search_backward(HexEdit& e, Key&) {
    e.Search(1, true);
    return DispatchResult::go_on;
}

DispatchResult next_difference(HexEdit& e, Key&) {
    e.NextDifference(false);
    return DispatchResult::go_on;
}

DispatchResult previous_difference(HexEdit& e, Key&) {
    e.NextDifference(true);
    return DispatchResult::go_on;
}

// The one handler that hands on a result from the editor, which Dispatch returns to its caller.
DispatchResult help(HexEdit& e, Key&) {
    return e.Help();
}

DispatchResult help_page_2(HexEdit& e, Key&) {
    e.ShowHelp(true);
    return DispatchResult::go_on;
}

DispatchResult insert(HexEdit& e, Key&) {
    if (e.Doc().ChangeCount() != 0) e.ConfirmSave();
    // The count is read again because the save question may leave changes pending. With 3 changes
    // the question comes first; if the count is then 0 the insert prompt opens, and if it is still
    // 3 nothing more happens.
    if (e.Doc().ChangeCount() == 0) e.InsertPrompt();
    return DispatchResult::go_on;
}

using enum Kind;

// The kind decides how Dispatch treats a row: movement keeps or extends the marked block, edit is
// refused on a read-only file, and command runs either way. A row with one key leaves its second
// binding zeroed, with code 0 and a null name. Keep the codes unique, since find stops at the
// first match and a repeated code would never reach the later row. Exit has two rows because Esc
// asks first and Alt+X does not.
const Command command_table[] = {
    {"Row Down", movement, call<&HexEdit::MoveDown>, {{key::down, "Down"}}},
    {"Byte Left", movement, call<&HexEdit::MoveLeft>, {{key::left, "Left"}}},
    {"Byte Right", movement, call<&HexEdit::MoveRight>, {{key::right, "Right"}}},
    {"Row Up", movement, call<&HexEdit::MoveUp>, {{key::up, "Up"}}},
    {"Row End", movement, call<&HexEdit::RowEnd>, {{key::end, "End"}}},
    {"Row Start", movement, call<&HexEdit::RowStart>, {{key::home, "Home"}}},
    {"Page Down", movement, call<&HexEdit::PageDown>, {{key::page_down, "PgDn"}}},
    {"Page Up", movement, call<&HexEdit::PageUp>, {{key::page_up, "PgUp"}}},
    {"Page End", movement, call<&HexEdit::PageEnd>, {{key::ctrl_end, "Ctrl+End"}}},
    {"Page Top", movement, call<&HexEdit::PageTop>, {{key::ctrl_home, "Ctrl+Home"}}},
    {"File Top", movement, call<&HexEdit::FileTop>, {{key::ctrl_page_up, "Ctrl+PgUp"}}},
    {"File End", movement, call<&HexEdit::FileEnd>, {{key::ctrl_page_down, "Ctrl+PgDn"}}},

    {"ASCII Chart...", command, call<&HexEdit::AsciiChart>, {{key::ctrl_a, "Ctrl+A"}}},
    {"Undo Edits", command, call<&HexEdit::Backspace>, {{key::backspace, "Backspace"}}},
    {"Toggle Hex/ASCII", command, call<&HexEdit::TogglePane>, {{key::tab, "Tab"}}},
    {"Goto...", command, call<&HexEdit::Goto>, {{key::f2, "F2"}, {key::ctrl_j, "Ctrl+J"}}},
    {"Search...", command, search, {{key::f3, "F3"}, {key::ctrl_f, "Ctrl+F"}}},
    {"Repeat Search", command, repeat_search, {{key::f4, "F4"}, {key::ctrl_l, "Ctrl+L"}}},
    {"Print...", command, call<&HexEdit::Print>, {{key::ctrl_p, "Ctrl+P"}}},
    {"Paste Block", edit, call<&HexEdit::BlockPaste>, {{key::ctrl_v, "Ctrl+V"}}},
    {"Cut Block", edit, call<&HexEdit::BlockCut>, {{key::ctrl_x, "Ctrl+X"}, {key::del, "Del"}}},
    // It only reads the file.
    {"Copy Block", command, call<&HexEdit::BlockCopy>, {{key::ctrl_c, "Ctrl+C"}}},
    {"Exit", command, CommandHandlers::exit_request, {{key::esc, "Esc"}}},
    // Nothing to run: the dispatcher ends the editor after any command that leaves Alt+X.
    {"Exit", command, nothing, {{key::alt_x, "Alt+X"}}},
    {"Save", command, CommandHandlers::save, {{key::alt_s, "Alt+S"}, {key::shift_f2, "Shift+F2"}}},
    {"Help", command, help, {{key::f1, "F1"}}},
    {"Config...", command, call<&HexEdit::ConfigureAttributes>, {{key::f5, "F5"}}},
    {"Insert...", edit, insert, {{key::ins, "Ins"}}},

    {"Undo", command, call<&HexEdit::Undo>, {{key::alt_z, "Alt+Z"}}},
    {"Redo", command, call<&HexEdit::Redo>, {{key::alt_y, "Alt+Y"}}},
    {"Search Back", command, search_backward, {{key::shift_f4, "Shift+F4"}}},
    {"Inspector...", command, call<&HexEdit::Inspector>, {{key::alt_i, "Alt+I"}}},
    {"Replace...", edit, call<&HexEdit::Replace>, {{key::alt_r, "Alt+R"}}},
    {"Help Page 2", command, help_page_2, {{key::shift_f1, "Shift+F1"}}},
    {"Find All...", command, call<&HexEdit::FindAll>, {{key::alt_a, "Alt+A"}}},
    {"Find Number...", command, call<&HexEdit::FindNumber>, {{key::alt_n, "Alt+N"}}},
    {"Suspend", command, CommandHandlers::suspend, {{key::ctrl_z, "Ctrl+Z"}}},
    // They only read the file.
    {"Copy Text...", command, call<&HexEdit::CopyAsText>, {{key::alt_c, "Alt+C"}}},
    {"Checksums", command, call<&HexEdit::Checksums>, {{key::alt_h, "Alt+H"}}},
    {"Fill Block...", edit, call<&HexEdit::FillBlock>, {{key::alt_f, "Alt+F"}}},
    {"Delete Bytes", edit, call<&HexEdit::DeleteBytes>, {{key::alt_d, "Alt+D"}}},
    {"Insert Typed...", edit, call<&HexEdit::InsertTyped>, {{key::alt_t, "Alt+T"}}},
    {"Layout", command, call<&HexEdit::NextLayout>, {{key::alt_v, "Alt+V"}}},
    {"Encoding", command, call<&HexEdit::NextEncoding>, {{key::alt_e, "Alt+E"}}},
    {"Bookmark...", command, call<&HexEdit::BookmarkHere>, {{key::alt_b, "Alt+B"}}},
    {"Bookmarks...", command, call<&HexEdit::ListBookmarks>, {{key::alt_l, "Alt+L"}}},
    // They only read the two files.
    {"Compare...", command, call<&HexEdit::CompareCommand>, {{key::alt_o, "Alt+O"}}},
    {"Next Diff", command, next_difference, {{key::f6, "F6"}}},
    {"Prev Diff", command, previous_difference, {{key::shift_f6, "Shift+F6"}}},
};

} // namespace

// The span views a static array, so it and pointers to its rows stay valid for the whole run.
std::span<const Command> table() {
    return command_table;
}

const Command* find(uint16_t code) {
    // Code 0 marks an unused second key. Without this test it would match the empty slot of the
    // first row and move the cursor a row down.
    if (code == 0) return nullptr;
    for (const Command& c : command_table)
        for (const Binding& b : c.keys)
            if (b.code == code) return &c;
    return nullptr;
}

} // namespace commands

#include "editor/commands/command_table.h"

#include "editor/hexedit.h"

// The handlers that need more of the editor than its public commands.
struct CommandHandlers {
    static DispatchResult exit_request(HexEdit& e, Key& key) {
        // With unsaved work the save question comes next and is the only one asked.
        if (e.HasUnsavedWork() || e.ConfirmExit() == 'Y') key.code = key::alt_x;
        return DispatchResult::go_on;
    }
    static DispatchResult save(HexEdit& e, Key&) {
        e.Save();
        e.ReloadPage();
        e.DrawPage();
        return DispatchResult::go_on;
    }
};

namespace commands {
namespace {

using K = Kind;

// A command that is one call of the editor with no arguments; its result is not looked at.
template <auto method> DispatchResult call(HexEdit& e, Key&) {
    (e.*method)();
    return DispatchResult::go_on;
}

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

DispatchResult help(HexEdit& e, Key&) {
    return e.Help();
}

DispatchResult help_page_2(HexEdit& e, Key&) {
    e.ShowHelp(true);
    return DispatchResult::go_on;
}

DispatchResult insert(HexEdit& e, Key&) {
    if (e.changes.Count() != 0) e.ConfirmSave();
    if (e.changes.Count() == 0) e.InsertPrompt();
    return DispatchResult::go_on;
}

constexpr Binding none{0, nullptr};

const Command command_table[] = {
    {"Row Down", K::movement, false, call<&HexEdit::MoveDown>, {{key::down, "Down"}, none}},
    {"Byte Left", K::movement, false, call<&HexEdit::MoveLeft>, {{key::left, "Left"}, none}},
    {"Byte Right", K::movement, false, call<&HexEdit::MoveRight>, {{key::right, "Right"}, none}},
    {"Row Up", K::movement, false, call<&HexEdit::MoveUp>, {{key::up, "Up"}, none}},
    {"Row End", K::movement, false, call<&HexEdit::RowEnd>, {{key::end, "End"}, none}},
    {"Row Start", K::movement, false, call<&HexEdit::RowStart>, {{key::home, "Home"}, none}},
    {"Page Down", K::movement, false, call<&HexEdit::PageDown>, {{key::page_down, "PgDn"}, none}},
    {"Page Up", K::movement, false, call<&HexEdit::PageUp>, {{key::page_up, "PgUp"}, none}},
    {"Page End", K::movement, false, call<&HexEdit::PageEnd>, {{key::ctrl_end, "Ctrl+End"}, none}},
    {"Page Top",
     K::movement,
     false,
     call<&HexEdit::PageTop>,
     {{key::ctrl_home, "Ctrl+Home"}, none}},
    {"File Top",
     K::movement,
     false,
     call<&HexEdit::FileTop>,
     {{key::ctrl_page_up, "Ctrl+PgUp"}, none}},
    {"File End",
     K::movement,
     false,
     call<&HexEdit::FileEnd>,
     {{key::ctrl_page_down, "Ctrl+PgDn"}, none}},

    {"ASCII Chart...",
     K::command,
     false,
     call<&HexEdit::AsciiChart>,
     {{key::ctrl_a, "Ctrl+A"}, none}},
    {"Undo Edits",
     K::command,
     false,
     call<&HexEdit::Backspace>,
     {{key::backspace, "Backspace"}, none}},
    {"Toggle Hex/ASCII", K::command, false, call<&HexEdit::TogglePane>, {{key::tab, "Tab"}, none}},
    {"Goto...",
     K::command,
     false,
     call<&HexEdit::Goto>,
     {{key::f2, "F2"}, {key::ctrl_j, "Ctrl+J"}}},
    {"Search...", K::command, false, search, {{key::f3, "F3"}, {key::ctrl_f, "Ctrl+F"}}},
    {"Repeat Search", K::command, false, repeat_search, {{key::f4, "F4"}, {key::ctrl_l, "Ctrl+L"}}},
    {"Print...", K::command, false, call<&HexEdit::Print>, {{key::ctrl_p, "Ctrl+P"}, none}},
    {"Paste Block", K::command, true, call<&HexEdit::BlockPaste>, {{key::ctrl_v, "Ctrl+V"}, none}},
    {"Cut Block",
     K::command,
     true,
     call<&HexEdit::BlockCut>,
     {{key::ctrl_x, "Ctrl+X"}, {key::del, "Del"}}},
    // Not guarded: it does not change the file.
    {"Copy Block", K::command, false, call<&HexEdit::BlockCopy>, {{key::ctrl_c, "Ctrl+C"}, none}},
    {"Exit", K::command, false, CommandHandlers::exit_request, {{key::esc, "Esc"}, none}},
    // Nothing to run: the dispatcher ends the editor after any command that leaves Alt+X.
    {"Exit", K::command, false, nothing, {{key::alt_x, "Alt+X"}, none}},
    {"Save", K::command, false, CommandHandlers::save, {{key::alt_s, "Alt+S"}, none}},
    {"Help", K::command, false, help, {{key::f1, "F1"}, none}},
    {"Config...", K::command, false, call<&HexEdit::ConfigureAttributes>, {{key::f5, "F5"}, none}},
    {"Insert...", K::command, true, insert, {{key::ins, "Ins"}, none}},

    {"Undo", K::command, false, call<&HexEdit::Undo>, {{key::alt_z, "Alt+Z"}, none}},
    {"Redo", K::command, false, call<&HexEdit::Redo>, {{key::alt_y, "Alt+Y"}, none}},
    {"Search Backward", K::command, false, search_backward, {{key::shift_f4, "Shift+F4"}, none}},
    {"Data Inspector...",
     K::command,
     false,
     call<&HexEdit::Inspector>,
     {{key::alt_i, "Alt+I"}, none}},
    {"Replace...", K::command, true, call<&HexEdit::Replace>, {{key::alt_r, "Alt+R"}, none}},
    {"Help Page 2", K::command, false, help_page_2, {{key::shift_f1, "Shift+F1"}, none}},
};

} // namespace

std::span<const Command> table() {
    return command_table;
}

const Command* find(uint16_t code) {
    if (code == 0) return nullptr;
    for (const Command& c : command_table)
        for (const Binding& b : c.keys)
            if (b.code == code) return &c;
    return nullptr;
}

} // namespace commands

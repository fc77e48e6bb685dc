#pragma once

#include <cstdint>
#include <span>

#include "console/keyboard.h"

class HexEdit;

// What the main loop does after a key.
enum class DispatchResult : int32_t {
    go_on = 0,
    quit = -7,
};

namespace commands {

// A key of a command, with the name the README gives it.
struct Binding {
    uint16_t code;
    const char* name;
};

enum class Kind : uint8_t {
    // With Shift it marks a block.
    movement,
    // A marked block lives until the command after it, which may use it.
    command,
    // A command that changes the file: a read-only file gets the read-only box instead.
    edit,
};

struct Command {
    // What it does, in the words of the help pages.
    const char* help;
    Kind kind;
    DispatchResult (*run)(HexEdit& editor, Key& key);
    // Its key, then the other key that does the same (code 0: none).
    Binding keys[2];

    bool needs_writable() const { return kind == Kind::edit; }
};

// Every key the editor binds; a key not here is typed into the file.
std::span<const Command> table();
// The command of the key code, or null.
const Command* find(uint16_t code);

} // namespace commands

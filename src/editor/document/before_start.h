#pragma once

#include <cstdint>

class Dialog;

// What a box run before the start answers when there is no terminal to run it on.
constexpr uint16_t no_terminal = 0;

// Runs a box before the editor has the console (open, create, recovery): the device is taken
// for it; no_terminal when there is none.
uint16_t run_before_start(Dialog& box);

#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/key_event.h"

// The device behind the console grid. Exactly one is linked into a binary: the POSIX
// terminal in the program, the memory device in the tests.
namespace term {

struct Frame {
    const Cell* cells; // rows * cols cells, row by row
    int cols;
    int rows;
    int cursor_row;
    int cursor_col;
    int cursor_size; // 0 hidden, below 50 underline, 50 and above block
};

// Why the terminal cannot be edited on (it cannot place the cursor), or null when it can
// or when there is no terminal at all. Asked before anything is drawn.
const char* refusal();
// Whether the mouse is asked for at the next take-over (on unless switched off).
void use_mouse(bool on);
// Whether characters above 0x7F are typed (the character pane's encoding has them) rather
// than taken as the Alt keys that xterm's eight-bit meta sends.
void type_eight_bit(bool on);
// Raw mode and the alternate screen; false when there is no terminal to take.
bool take_over();
// Gives the terminal back exactly as it was found. Safe to call any number of times.
void give_back();
// The suspend key: gives the terminal back, stops as a job stops, and takes the terminal
// over again when continued (the next frame repaints it all). False where the system has
// no job control; the key is then the character it types.
bool suspend();
// The real window's size in cells.
void window_size(int* cols, int* rows);
// Ask the terminal for another size; the device must not depend on it being granted.
void request_size(int cols, int rows);
// Mirror the grid; only what changed since the last frame is sent.
void present(const Frame& frame);
// True when the device must be given a frame although the grid has not changed (after a
// resize or a resume, which repaint the whole screen).
bool wants_frame();
// True once after the real window changed size while the terminal was taken over, so the
// page can be laid out again for it.
bool window_changed();
// Key events that have arrived, without blocking; returns how many were stored.
int read_events(KeyEvent* out, int max);
// Block until input may be there (or the time-out in ms passes; -1 waits for ever).
void wait_input(int timeout_ms);
// Wake a waiting wait_input; safe to call from a signal handler.
void wake();
// Text for the terminal's normal screen, written at its cursor in its own colours.
void write_text(const char* text, size_t length);

enum class ClipboardResult {
    sent,
    // The terminal is known to drop the clipboard sequence.
    unsupported,
    failed,
};
// Puts text on the system clipboard: through the terminal (OSC 52) on POSIX, on the
// Windows clipboard in the console program.
ClipboardResult set_clipboard(const char* text, size_t length);

} // namespace term

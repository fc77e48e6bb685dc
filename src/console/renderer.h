#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal.h"

// Turns frames of the console grid into the bytes a terminal needs to show them.
namespace render {

struct Caps {
    bool utf8 = true;
    bool truecolor = false;
    bool sync_output = false;
    bool cursor_shape = true; // DECSCUSR is understood (not on the Linux console)
    int colours = 16;         // below 16 the bright colours are shown as normal ones
    bool scroll = false;      // rows may be moved with a scroll region and line delete/insert
    // The terminal's real size: cells past it are clipped, except that the grid's last row
    // (the status bar) is shown on the terminal's last row when the grid is taller.
    int term_cols = 80;
    int term_rows = 25;
};

// Where the terminal's cursor is and the colours it writes with.
struct Pen {
    int row = -1; // -1 when unknown
    int col = -1;
    int fg = -1; // the SGR colours in effect, -1 when unknown
    int bg = -1;
    bool reverse = false; // SGR 7: the terminal shows fg as the background and bg as the text
};

// What the terminal shows after the bytes of the last frame; a fresh State means the
// next frame is painted whole.
struct State {
    bool valid = false;
    int cols = 0;
    int rows = 0;
    std::vector<Cell> cells;
    Caps caps;
    Pen pen;
    int shape = -1; // the DECSCUSR style sent, -1 when unknown
    int visible = -1;

    void forget() { *this = State{}; }
};

// Appends to out the bytes that turn what state describes into frame, and updates state.
// Nothing is appended when nothing changed.
void frame(State& state, const term::Frame& frame, const Caps& caps, std::string& out);

} // namespace render

#pragma once

#include <string>

#include "console/posix_keys.h"

// The modes a terminal is put in at take-over and the bytes that undo exactly those at
// give-back. Pure: the device writes what it returns.
namespace term_modes {

// What terminfo says the terminal can do; the defaults stand for a terminal it does not know.
struct Capabilities {
    int colours = 16;
    bool alternate_screen = true;
    bool cursor_addressing = true;
    bool keypad_mode = true;    // keypad transmit mode (smkx) exists
    bool linux_console = false; // parses no sequence it does not know, and no DECSCUSR
    bool multiplexer = false;   // tmux: offers modifyOtherKeys but answers no mode query
    bool scroll_region = false; // a scroll region (csr) with line insert and delete
    bool st = false;            // st: CSI P is its Del
    bool rxvt = false;          // rxvt: Shift+F1 and Shift+F2 come as F11 and F12
    // GNU screen: its alternate screen is off by default, so the page is cleared at the end.
    bool clear_at_end = false;
    bool set_selection = false; // names the clipboard sequence, OSC 52 (Ms)
    bool mouse = false;         // SGR mouse reports of the left button's drags and the wheel
};

// What the terminal's name ($TERM) and the multiplexers' variables ($TMUX, $STY) tell.
void read_names(Capabilities* caps, const char* term, const char* tmux, const char* sty);

class Modes {
  public:
    // Starts a take-over: the modes set at once, the queries whose answers decide the rest,
    // and a device attributes query that every terminal answers last.
    std::string take_over(const Capabilities& caps);
    // Acts on the answers that have arrived: returns what to send for them (once each).
    std::string answers(const posix_keys::Decoder& decoder);
    // Undoes what was set, and only that; the first byte cancels a cut-off sequence.
    std::string give_back() const;
    // The terminal reported synchronized output, so frames may use it.
    bool sync_output() const { return sync; }

  private:
    Capabilities caps;
    bool keypad_set = false;
    bool keypad_was_set = false; // reported set before the take-over
    bool meta_escape_set = false;
    bool modify_keys_set = false;
    bool kitty_pushed = false;
    bool paste_set = false;
    bool sync = false;
    bool meta_seen = false;
    bool kitty_seen = false;
    bool modify_keys_decided = false;
};

} // namespace term_modes

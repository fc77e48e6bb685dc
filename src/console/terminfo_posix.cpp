#include "console/terminfo.h"

// curses.h and term.h define macros with common names; they are kept to this file.
#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace {

bool has_string(const char* name) {
    char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

} // namespace

term_modes::Capabilities read_terminfo(const char* term_name, int fd) {
    term_modes::Capabilities caps;
    term_modes::read_names(&caps, term_name, std::getenv("TMUX"), std::getenv("STY"));
    if (!term_name || !*term_name) return caps;
    int error = 0;
    if (setupterm(term_name, fd, &error) != OK) return caps;
    int colours = tigetnum("colors");
    // Absent (-1) or cancelled: a terminal without colour; SGR colours are ignored there.
    caps.colours = colours >= 0 ? colours : 0;
    caps.alternate_screen = has_string("smcup");
    caps.cursor_addressing = has_string("cup") && tigetflag("hc") <= 0;
    caps.keypad_mode = has_string("smkx");
    caps.scroll_region = has_string("csr") && (has_string("dl") || has_string("dl1")) &&
                         (has_string("il") || has_string("il1"));
    caps.set_selection = has_string("Ms");
    del_curterm(cur_term);
    return caps;
}

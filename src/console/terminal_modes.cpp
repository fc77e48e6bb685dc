#include "console/terminal_modes.h"

#include <cstring>

namespace term_modes {

namespace {

// DECRQM answers: 1 set, 2 reset, 3 always set, 4 always reset; 0 and no answer: unknown.
bool known(int report) {
    return report >= 1 && report <= 4;
}

// modifyOtherKeys level 2: Ctrl+Enter, Ctrl+M, Ctrl+digits and Alt+keys arrive as keys
// of their own (xterm, tmux).
constexpr char modify_other_keys[] = "\x1b[>4;2m";

bool set(const char* value) {
    return value && *value;
}

bool named(const char* term, const char* name) {
    const size_t n = std::strlen(name);
    return term && std::strncmp(term, name, n) == 0 && (term[n] == 0 || term[n] == '-');
}

} // namespace

void read_names(Capabilities* caps, const char* term, const char* tmux, const char* sty) {
    caps->linux_console = term && std::strncmp(term, "linux", 5) == 0;
    caps->multiplexer = set(tmux) || (term && std::strncmp(term, "tmux", 4) == 0);
    caps->st = named(term, "st") || named(term, "stterm");
    caps->rxvt = term && std::strncmp(term, "rxvt", 4) == 0;
    caps->clear_at_end = set(sty) || (term && std::strncmp(term, "screen", 6) == 0 && !set(tmux));
}

std::string Modes::take_over(const Capabilities& c) {
    *this = Modes{};
    caps = c;
    std::string text;
    if (caps.alternate_screen) text += "\x1b[?1049h";
    // The Linux console prints the final byte of sequences it does not parse.
    if (!caps.linux_console) {
        // Asked before anything is set, so the answers tell the state the shell left.
        text += "\x1b[?1$p\x1b[?1036$p\x1b[?2026$p\x1b[?u";
        // Bracketed paste: a paste arrives between markers, so the hex pane can take a pasted
        // dump's separators and 0x prefixes for what they are.
        text += "\x1b[?2004h";
        paste_set = true;
        if (caps.multiplexer) {
            text += modify_other_keys;
            modify_keys_set = true;
        }
    }
    if (caps.keypad_mode) {
        text += "\x1b[?1h\x1b=";
        keypad_set = true;
    }
    if (caps.mouse) text += "\x1b[?1002h\x1b[?1006h";
    text += "\x1b[c";
    return text;
}

std::string Modes::answers(const posix_keys::Decoder& decoder) {
    std::string text;
    if (!sync) sync = known(decoder.sync_output_report()) && decoder.sync_output_report() <= 3;
    int keypad = decoder.mode_report(1);
    if (keypad == 1 || keypad == 3) keypad_was_set = true;
    // Alt+letter as ESC and the letter: xterm sends an 8-bit character without it.
    if (!meta_seen && known(decoder.mode_report(1036))) {
        meta_seen = true;
        if (decoder.mode_report(1036) == 2) {
            text += "\x1b[?1036h";
            meta_escape_set = true;
        }
    }
    // The kitty keyboard protocol where the terminal answered its query: Esc is a key of
    // its own at once, and Alt+key never collides with it.
    if (!kitty_seen && decoder.kitty_flags_report() >= 0) {
        kitty_seen = true;
        text += "\x1b[>1u";
        kitty_pushed = true;
    }
    // Asked for only where the terminal answers mode queries, as xterm does: one that does
    // not may not parse the request either. With the kitty protocol it is not needed.
    if (!modify_keys_decided && decoder.attributes_seen()) {
        modify_keys_decided = true;
        bool answers_queries = decoder.mode_report(1) >= 0 || decoder.mode_report(1036) >= 0 ||
                               decoder.mode_report(2026) >= 0;
        if (!modify_keys_set && !kitty_pushed && answers_queries && !caps.linux_console) {
            text += modify_other_keys;
            modify_keys_set = true;
        }
    }
    return text;
}

std::string Modes::give_back() const {
    std::string text = "\x18";
    if (sync) text += "\x1b[?2026l";
    text += "\x1b[0m";
    if (!caps.linux_console) text += "\x1b[0 q";
    text += "\x1b[?25h";
    if (caps.mouse) text += "\x1b[?1006l\x1b[?1002l";
    // The kitty stack belongs to the screen it was pushed on: popped before leaving it.
    if (kitty_pushed) text += "\x1b[<u";
    if (meta_escape_set) text += "\x1b[?1036l";
    if (paste_set) text += "\x1b[?2004l";
    // Back to the value the terminal's own settings give.
    if (modify_keys_set) text += "\x1b[>4m";
    if (keypad_set && !keypad_was_set) text += "\x1b[?1l\x1b>";
    // Cleared first where the alternate screen may be ignored (screen's altscreen off);
    // where it is not, the clear is on the alternate screen and the shell's comes back.
    if (!caps.alternate_screen || caps.clear_at_end) text += "\x1b[H\x1b[2J";
    if (caps.alternate_screen) text += "\x1b[?1049l";
    return text;
}

} // namespace term_modes

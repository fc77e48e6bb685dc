/*
 * Builds the terminal sequence that sets the clipboard, and judges from the terminal's name
 * whether it is known not to work.
 */
#include "console/osc52.h"

#include <cstdint>
#include <cstring>
#include <span>

#include "util/base64.h"

namespace osc52 {

std::string sequence(std::string_view text, bool in_tmux) {
    const std::string plain =
        "\x1b]52;c;" +
        base64(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) + "\a";
    if (!in_tmux) return plain;
    // tmux passes this wrapped copy on to the outer terminal; each ESC inside must be doubled to
    // get through.
    std::string wrapped = "\x1bPtmux;";
    for (char c : plain) {
        if (c == '\x1b') wrapped += '\x1b';
        wrapped += c;
    }
    return plain + wrapped + "\x1b\\";
}

// set_selection overrides the name. Names match by prefix, so vt100-am counts as vt100.
bool known_unsupported(const char* term_name, bool set_selection) {
    if (set_selection) return false;
    if (!term_name || !*term_name) return true;
    static const char* const prefixes[] = {"linux", "cons25", "vt52", "vt100", "vt102",
                                           "vt220", "vt320",  "dumb", "sun",   "pcansi"};
    for (const char* p : prefixes)
        if (std::strncmp(term_name, p, std::strlen(p)) == 0) return true;
    return false;
}

} // namespace osc52

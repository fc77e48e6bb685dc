#pragma once

#include <string>
#include <string_view>

// The terminal's clipboard protocol: ESC ] 52 ; c ; base64 BEL sets the system clipboard.
namespace osc52 {

// The sequence that puts text on the clipboard. Inside tmux it is sent twice: as it is, which
// tmux takes itself with set-clipboard on, and wrapped in tmux's passthrough (ESC P tmux;
// with each ESC doubled), which reaches the outer terminal where allow-passthrough is on.
std::string sequence(std::string_view text, bool in_tmux);

// Terminals known to drop the sequence without a trace: the Linux and BSD consoles, the
// hardware VTs, dumb. set_selection: terminfo names the sequence (Ms), which outweighs the name.
bool known_unsupported(const char* term_name, bool set_selection);

} // namespace osc52

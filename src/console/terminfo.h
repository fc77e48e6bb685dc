#pragma once

#include "console/terminal_modes.h"

// Reads the terminal's description from terminfo once. A terminal terminfo does not know
// gets the defaults of Capabilities. Never used for output.
term_modes::Capabilities read_terminfo(const char* term_name, int fd);

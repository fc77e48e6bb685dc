#pragma once

#include <cstdio>

// The clipboard name offered at the start was not given by the user: it is never reached
// through a link.
bool clip_named_by_user(const char* name);
// Opens a clipboard file for the mode given, through a link only where that is safe.
FILE* open_clip_name(const char* name, const char* mode);
// For a write that waits on a FIFO or a device: the user pressed Esc.
bool esc_pressed();

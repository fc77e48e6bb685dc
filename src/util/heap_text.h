#pragma once

#include <cstddef>

// The first length bytes of text, ended by a 0, in a new malloc'd buffer with room for extra
// bytes more; null when there is no memory.
char* heap_copy(const char* text, size_t length, size_t extra = 0);

/*
 * Adds the ending 0 itself, so text needs just length readable bytes and no terminator.
 */
#include "util/heap_text.h"

#include <cstdlib>
#include <cstring>

char* heap_copy(const char* text, size_t length, size_t extra) {
    char* copy = static_cast<char*>(std::malloc(length + extra + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

#pragma once

#include <cstddef>
#include <cstring>

namespace platform {

// A text that the handler of an ending signal reads: a fixed buffer, as a handler may not
// allocate.
template <size_t Size> struct HandlerText {
    char text[Size] = {};
    size_t length = 0;
    bool present = false;

    // A copy of s (null: none), cut to what fits.
    void Set(const char* s) {
        size_t n = s ? std::strlen(s) : 0;
        if (n >= Size) n = Size - 1;
        if (n) std::memcpy(text, s, n);
        text[n] = 0;
        length = n;
        present = s != nullptr;
    }
};

} // namespace platform

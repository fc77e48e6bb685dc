#include <cstddef>
#include <cstdint>
#include <cstring>

#include "editor/hexedit.h"

// Any text of location characters parses without reading or writing out of bounds, a
// percentage never lands past the end of the file, and 0x before hex digits reads as a
// trailing h after them does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static HexEdit editor;
    file_offset assumed = 0;
    std::memcpy(&assumed, data, 8);
    editor.Doc().AssumeSize(assumed);
    data += 8;
    size -= 8;
    char text[64];
    size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, n);
    text[n] = 0;
    const bool percent = n > 0 && std::strlen(text) == n && text[n - 1] == '%';
    file_offset offset = 0;
    if (editor.ParseLocation(text, &offset) && percent && offset > editor.Doc().Size())
        __builtin_trap();
    if (n >= 2 && std::strlen(text) == n && text[0] == '0' && text[1] == 'x' &&
        !std::strpbrk(text + 2, "h%")) {
        char prefixed[64], suffixed[66];
        std::memcpy(prefixed, data, n);
        prefixed[n] = 0;
        std::memcpy(suffixed, prefixed + 2, n - 2);
        suffixed[n - 2] = 'h';
        suffixed[n - 1] = 0;
        file_offset a = 1, b = 2;
        const int ra = editor.ParseLocation(prefixed, &a);
        const int rb = editor.ParseLocation(suffixed, &b);
        if (ra != rb || (ra && a != b)) __builtin_trap();
    }
    return 0;
}

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "editor/hexedit.h"

// Any text of location characters parses without reading or writing out of bounds, and
// a percentage never lands past the end of the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    static HexEdit editor;
    file_offset size = 0;
    std::memcpy(&size, data, 8);
    editor.Doc().AssumeSize(size);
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
    return 0;
}

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/console.h"
#include "console/keyboard.h"
#include "editor/find_bytes.h"
#include "editor/hexedit.h"

namespace {

keyboard kb;

constexpr uint16_t esc_key = 27;

inline uint8_t fold_byte(uint8_t c) {
    return static_cast<uint8_t>(c - (static_cast<uint8_t>(c - 'a') < 26 ? 0x20 : 0));
}

bool has_letter(const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (fold_byte(bytes[i]) >= 'A' && fold_byte(bytes[i]) <= 'Z') return true;
    return false;
}

} // namespace

void fold_ascii(uint8_t* bytes, size_t count) {
    // Sixteen bytes at a time through the compiler's vector types; the tail by byte.
    typedef uint8_t v16 __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        v16 v;
        std::memcpy(&v, bytes + i, 16);
        v16 lower = (v16)((v - (uint8_t)'a') < (uint8_t)26);
        v -= lower & (uint8_t)0x20;
        std::memcpy(bytes + i, &v, 16);
    }
    for (; i < count; ++i) bytes[i] = fold_byte(bytes[i]);
}

ptrdiff_t find_bytes(uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
                     bool fold) {
    if (length == 0 || length > 36 || hay_length < length) return -1;
    uint8_t folded[36];
    if (fold && has_letter(needle, length)) {
        for (size_t i = 0; i < length; ++i) folded[i] = fold_byte(needle[i]);
        fold_ascii(hay, hay_length);
        needle = folded;
    }
    const void* hit = memmem(hay, hay_length, needle, length);
    return hit ? static_cast<const uint8_t*>(hit) - hay : -1;
}

int HexEdit::FindString(file_offset* offset, FILE* stream) {
    uint8_t* block = static_cast<uint8_t*>(std::malloc(chunk_size));
    if (!block) return -2;
    EraseCursor();
    const time_t started = std::time(nullptr);
    const bool overlay = changes.Count() != 0;
    const size_t length = search_len;
    // The byte under the cursor is never a candidate.
    size_t first = 1;
    int result = 1;
    bool boxed = false;
    while (length != 0) {
        if (!boxed && std::time(nullptr) > started + 1) {
            con_dim_screen();
            OpenProgress("Searching...");
            boxed = true;
        }
        if (fseeko(stream, static_cast<off_t>(*offset), SEEK_SET) != 0) break;
        if (boxed) UpdateProgress(Percent(*offset < file_size ? *offset : file_size, file_size));
        const size_t n = std::fread(block, 1, chunk_size, stream);
        if (overlay && n != 0) ApplyChanges(block, *offset, static_cast<uint32_t>(n));
        if (n < length) break;
        const ptrdiff_t hit =
            find_bytes(block + first, n - first, search_text, length, ignore_case);
        if (hit >= 0) {
            *offset += static_cast<file_offset>(first + static_cast<size_t>(hit));
            result = 0;
            break;
        }
        // A short read is the end of the file: nothing further to look at.
        if (n < chunk_size) break;
        *offset += static_cast<file_offset>(n - length + 1);
        first = 0;
        if (kb.poll() && kb.get_key() == esc_key) break;
    }
    std::free(block);
    if (boxed) {
        CloseProgress();
        con_undim_screen();
    }
    DrawCursor();
    return result;
}

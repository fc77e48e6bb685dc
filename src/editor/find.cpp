#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/console.h"
#include "console/keyboard.h"
#include "editor/find_bytes.h"
#include "editor/hexedit.h"
#include "platform/file_io.h"
#include "platform/sparse.h"

namespace {

keyboard kb;

constexpr uint16_t esc_key = 27;

} // namespace

int HexEdit::FindString(file_offset* offset, FILE* stream) {
    uint8_t* block = static_cast<uint8_t*>(std::malloc(chunk_size));
    if (!block) return -2;
    EraseCursor();
    const time_t started = std::time(nullptr);
    const bool overlay = changes.Count() != 0;
    size_t length = search_len;
    // The byte under the cursor is never a candidate.
    size_t first = 1;
    int result = 1;
    bool boxed = false;
    // The blocks are read past the stream's buffer, straight from the file: a seek first
    // hands anything still buffered for writing to the file.
    if (fseeko(stream, 0, SEEK_CUR) != 0) length = 0;
    // One matcher for the whole search, so that what it learns about the data carries over.
    Matcher matcher(search_text, length, ignore_case);
    // A hole holds only zeros, so a string with another byte cannot lie wholly inside one.
    bool skip_holes = false;
    for (size_t i = 0; i < length; ++i) skip_holes = skip_holes || search_text[i] != 0;
    SourceHoles holes(skip_holes ? stream : nullptr);
    while (length != 0) {
        if (skip_holes) {
            const file_offset from = *offset + first;
            const file_offset hole = holes.At(from);
            if (hole >= length && !(overlay && ChangesIn(from, hole))) {
                *offset = from + hole - length + 1;
                first = 0;
            }
        }
        if (!boxed && std::time(nullptr) > started + 1) {
            con_dim_screen();
            OpenProgress("Searching...");
            boxed = true;
        }
        if (boxed) UpdateProgress(Percent(*offset < file_size ? *offset : file_size, file_size));
        const size_t n = platform::read_at(stream, block, chunk_size, *offset);
        if (overlay && n != 0) ApplyChanges(block, *offset, static_cast<uint32_t>(n));
        if (n < length) break;
        const ptrdiff_t hit = matcher.Find(block + first, n - first);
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

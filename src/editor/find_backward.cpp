#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "console/console.h"
#include "console/keyboard.h"
#include "editor/find_bytes.h"
#include "editor/hexedit.h"
#include "editor/read_at.h"
#include "platform/sparse.h"

namespace {

keyboard kb;

constexpr uint16_t esc_key = 27;

// The last index at which the string lies wholly inside hay, or -1: the forward matcher,
// run on from each hit.
ptrdiff_t find_last(Matcher& matcher, const uint8_t* hay, size_t n, size_t length) {
    ptrdiff_t last = -1;
    size_t from = 0;
    while (from + length <= n) {
        const ptrdiff_t hit = matcher.Find(hay + from, n - from);
        if (hit < 0) break;
        last = static_cast<ptrdiff_t>(from) + hit;
        from = static_cast<size_t>(last) + 1;
    }
    return last;
}

} // namespace

// Blocks are read from the cursor towards the start, each ending with the string of the
// highest start not yet tried, so neighbours overlap by the string's length less one.
int HexEdit::FindStringBackward(file_offset* offset, FILE* stream) {
    uint8_t* block = static_cast<uint8_t*>(std::malloc(chunk_size));
    if (!block) return -2;
    EraseCursor();
    const time_t started = std::time(nullptr);
    const bool overlay = changes.Count() != 0;
    const size_t length = search_len;
    const file_offset from = *offset;
    int result = 1;
    bool boxed = false;
    const bool any =
        length != 0 && from != 0 && file_size >= length && fseeko(stream, 0, SEEK_CUR) == 0;
    const int fd = fileno(stream);
    Matcher matcher(search_text, length, ignore_case);
    // The highest start still to try.
    file_offset last = any ? std::min<file_offset>(from - 1, file_size - length) : 0;
    // A hole holds only zeros, so a string with another byte cannot lie wholly inside one.
    bool skip_holes = false;
    for (size_t i = 0; i < length; ++i) skip_holes = skip_holes || search_text[i] != 0;
    SourceHoles holes(any && skip_holes ? stream : nullptr);
    while (any) {
        if (skip_holes) {
            const file_offset end = last + length;
            file_offset hole = holes.HoleStart(end);
            // From just past the last pending change in it: that byte may be the string's.
            if (overlay && hole != end) hole = PastLastChange(hole, end);
            // Starts from hole on lie wholly inside it.
            if (end - hole >= length) {
                if (hole == 0) break;
                last = hole - 1;
            }
        }
        if (!boxed && std::time(nullptr) > started + 1) {
            con_dim_screen();
            OpenProgress("Searching...");
            boxed = true;
        }
        if (boxed) UpdateProgress(Percent(from - last, from));
        const file_offset end = last + length;
        const file_offset low = end > chunk_size ? end - chunk_size : 0;
        const size_t want = static_cast<size_t>(end - low);
        const size_t n = read_at(fd, block, want, low);
        // The file is shorter than it was: nothing sound to compare.
        if (n < want) break;
        if (overlay) ApplyChanges(block, low, static_cast<uint32_t>(n));
        const ptrdiff_t hit = find_last(matcher, block, n, length);
        if (hit >= 0) {
            *offset = low + static_cast<file_offset>(hit);
            result = 0;
            break;
        }
        if (low == 0) break;
        last = low - 1;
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

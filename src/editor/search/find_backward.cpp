#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "console/console.h"
#include "console/keyboard.h"
#include "editor/hexedit.h"
#include "editor/search/find_bytes.h"
#include "platform/file_io.h"
#include "platform/mapped.h"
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

struct MappedBlock {
    Matcher* matcher;
    const uint8_t* hay;
    size_t n;
    size_t length;
    ptrdiff_t hit = -1;

    static void Scan(void* self) {
        MappedBlock* b = static_cast<MappedBlock*>(self);
        b->hit = find_last(*b->matcher, b->hay, b->n, b->length);
    }
};

// Whether the bytes are all zero, read where a page may have gone.
struct ZeroCheck {
    const uint8_t* bytes;
    size_t n;
    bool zero = true;

    static void Scan(void* self) {
        ZeroCheck* z = static_cast<ZeroCheck*>(self);
        for (size_t i = 0; i < z->n && z->zero; ++i) z->zero = z->bytes[i] == 0;
    }
};

} // namespace

// Blocks are taken from the cursor towards the start, each ending with the string of the
// highest start not yet tried, so neighbours overlap by the string's length less one. They
// are scanned in place in a mapping that reaches down from the block, as the forward search
// maps upwards; a block holding a pending change is read into the buffer, changes laid over.
int HexEdit::FindStringBackward(file_offset* offset, FILE* stream) {
    uint8_t* block = static_cast<uint8_t*>(std::malloc(chunk_size));
    if (!block) return -2;
    view.EndDigit();
    const time_t started = clock();
    const bool overlay = doc.ChangeCount() != 0;
    const size_t length = search_len;
    const file_offset from = *offset;
    int result = 1;
    bool boxed = false;
    const bool any =
        length != 0 && from != 0 && doc.Size() >= length && fseeko(stream, 0, SEEK_CUR) == 0;
    uint8_t mask[36];
    SearchMask(mask);
    Matcher matcher(search_text, mask, length, case_fold(encoding, ignore_case));
    MappedFile mapped(any && search_window != 0 ? fileno(stream) : -1, search_window);
    MappedScanGuard guard;
    const uint8_t* span = nullptr;
    file_offset span_from = 0;
    file_offset span_to = 0;
    bool shrank = false;
    // The highest start still to try.
    file_offset last = any ? std::min<file_offset>(from - 1, doc.Size() - length) : 0;
    // A hole holds only zeros, so a string with another byte cannot lie wholly inside one.
    bool skip_holes = false;
    for (size_t i = 0; i < length; ++i) skip_holes = skip_holes || (search_text[i] & mask[i]) != 0;
    SourceHoles holes(any && skip_holes ? stream : nullptr);
    // The mapping holds [span_from, span_to) and reaches down from the block's end.
    auto map_down_to = [&](file_offset low, file_offset end) {
        if (!mapped.Usable() || (span && low >= span_from && end <= span_to)) return;
        span_from = end > search_window ? end - search_window : 0;
        size_t got = 0;
        span = mapped.View(span_from, static_cast<size_t>(end - span_from), &got);
        span_to = span_from + got;
    };
    while (any) {
        if (skip_holes) {
            const file_offset end = last + length;
            // A hole reads as zeros: where the file's bytes just below end are not all zero,
            // no hole ends there, and the system need not be asked.
            map_down_to(end - length, end);
            bool maybe = true;
            if (span && end <= span_to) {
                ZeroCheck check{span + (end - length - span_from), length};
                if (!guard.Scan(check.bytes, length, ZeroCheck::Scan, &check)) {
                    shrank = true;
                    break;
                }
                maybe = check.zero;
            }
            file_offset hole = maybe ? holes.HoleStart(end) : end;
            // From just past the last pending change in it: that byte may be the string's.
            if (overlay && hole != end) hole = doc.PastLastChange(hole, end);
            // Starts from hole on lie wholly inside it.
            if (end - hole >= length) {
                if (hole == 0) break;
                last = hole - 1;
            }
        }
        SearchProgress(started, &boxed, Percent(from - last, from));
        const file_offset end = last + length;
        const file_offset low = end > chunk_size ? end - chunk_size : 0;
        const size_t want = static_cast<size_t>(end - low);
        map_down_to(low, end);
        ptrdiff_t hit = -1;
        if (span && end <= span_to && !(overlay && doc.NextChange(low) < end)) {
            MappedBlock scan{&matcher, span + (low - span_from), want, length};
            if (!guard.Scan(scan.hay, want, MappedBlock::Scan, &scan)) {
                // The file lost pages under the search: nothing sound is left to compare.
                shrank = true;
                break;
            }
            hit = scan.hit;
        } else {
            const size_t n = platform::read_at(stream, block, want, low);
            if (n < want) {
                // The file is shorter than it was.
                shrank = true;
                break;
            }
            if (overlay) doc.ApplyChanges(block, low, n);
            hit = find_last(matcher, block, n, length);
        }
        if (hit >= 0) {
            *offset = low + static_cast<file_offset>(hit);
            result = 0;
            break;
        }
        if (low == 0) break;
        last = low - 1;
        if (kb.poll() && kb.get_key() == esc_key) break;
    }
    return EndSearch(block, boxed, shrank, stream, result);
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// One block of the search read in place from a mapping. The block is scanned where it
// lies, and a hit there counts only if no pending change touches it; the candidates that
// hold a change are tried on small copies of the bytes around it, changes laid over.
struct MappedStep {
    Matcher* matcher;
    const PendingChanges* changes; // null: none pending
    uint8_t* patch;                // chunk_size bytes
    const uint8_t* hay;
    file_offset base;
    size_t n;
    size_t first;
    size_t length;
    ptrdiff_t hit = -1;

    // The block offset of the change at p, if one lies in the block.
    bool ChangeAt(PendingChanges::Position p, size_t* at, uint8_t* new_byte) const {
        uint64_t offset = 0;
        if (!changes || !changes->At(p, &offset, new_byte) || offset >= base + n) return false;
        *at = static_cast<size_t>(offset - base);
        return true;
    }

    bool Touched(size_t at) const {
        size_t c = 0;
        uint8_t new_byte = 0;
        return ChangeAt(changes->Seek(base + at), &c, &new_byte) && c < at + length;
    }

    // The first hit in the block's own bytes that no change touches.
    ptrdiff_t UntouchedHit() const {
        for (size_t from = first; from + length <= n;) {
            const ptrdiff_t h = matcher->Find(hay + from, n - from);
            if (h < 0) return -1;
            const size_t at = from + static_cast<size_t>(h);
            if (!changes || !Touched(at)) return static_cast<ptrdiff_t>(at);
            from = at + 1;
        }
        return -1;
    }

    void Run() {
        hit = UntouchedHit();
        if (!changes) return;
        const size_t limit = hit >= 0 ? static_cast<size_t>(hit) : n;
        PendingChanges::Position next = changes->Seek(base + first);
        size_t c = 0, later = 0;
        uint8_t new_byte = 0;
        // Candidates before pos have been tried.
        size_t pos = first;
        while (ChangeAt(next, &c, &new_byte)) {
            if (c + 1 >= pos + length) pos = c + 1 - length;
            if (pos >= limit || pos + length > n) return;
            // The candidates that hold this change, and those of changes close behind it.
            size_t end = std::min(n, c + length);
            PendingChanges::Position after = next;
            changes->Advance(&after);
            // A candidate that holds a byte the string does not hold cannot match.
            bool possible = matcher->Holds(new_byte);
            while (end < n && ChangeAt(after, &later, &new_byte) && later < end &&
                   later + length - pos <= chunk_size) {
                end = std::min(n, later + length);
                possible = possible || matcher->Holds(new_byte);
                changes->Advance(&after);
            }
            if (!possible) {
                if (end == n) return;
                pos = end - length + 1;
                next = after;
                continue;
            }
            std::memcpy(patch, hay + pos, end - pos);
            // Every change inside the copy, also one the copy stopped short of taking whole.
            for (PendingChanges::Position p = next; ChangeAt(p, &later, &new_byte) && later < end;
                 changes->Advance(&p))
                patch[later - pos] = new_byte;
            const ptrdiff_t h = matcher->Find(patch, end - pos);
            if (h >= 0) {
                const size_t at = pos + static_cast<size_t>(h);
                if (at < limit) hit = static_cast<ptrdiff_t>(at);
                return;
            }
            pos = end - length + 1;
            next = after;
        }
    }

    static void Scan(void* self) { static_cast<MappedStep*>(self)->Run(); }
};

} // namespace

int HexEdit::FindString(file_offset* offset, FILE* stream) {
    return ScanString(offset, stream, nullptr);
}

// With hits, every hit from the offset on (the offset's own too) goes into the list, and the
// result is 0 when there was one; Esc keeps those found so far.
int HexEdit::ScanString(file_offset* offset, FILE* stream, HitList* hits) {
    uint8_t* block = static_cast<uint8_t*>(std::malloc(chunk_size));
    if (!block) return -2;
    view.EndDigit();
    const time_t started = clock();
    const bool overlay = doc.ChangeCount() != 0;
    size_t length = search_len;
    // The byte under the cursor is never a candidate.
    size_t first = hits ? 0 : 1;
    int result = 1;
    // Between blocks Esc is looked for; within one, every so many hits.
    uint64_t next_look = hits ? hits->Count() + 4096 : 0;
    bool stopped = false;
    auto collect = [&](size_t at) {
        hits->Add(*offset + at);
        result = 0;
        if (hits->Count() < next_look) return false;
        next_look = hits->Count() + 4096;
        stopped = kb.poll() && kb.get_key() == esc_key;
        return stopped;
    };
    bool boxed = false;
    // The blocks are read past the stream's buffer, straight from the file: a seek first
    // hands anything still buffered for writing to the file.
    if (fseeko(stream, 0, SEEK_CUR) != 0) length = 0;
    // One matcher for the whole search, so that what it learns about the data carries over.
    uint8_t mask[36];
    SearchMask(mask);
    Matcher matcher(search_text, mask, length, case_fold(encoding, ignore_case));
    // A hole holds only zeros, so a string with another byte cannot lie wholly inside one.
    bool skip_holes = false;
    for (size_t i = 0; i < length; ++i) skip_holes = skip_holes || (search_text[i] & mask[i]) != 0;
    SourceHoles holes(skip_holes ? stream : nullptr);
    // The file's own pages where they can be mapped, else blocks read into the buffer.
    MappedFile mapped(length != 0 && search_window != 0 ? fileno(stream) : -1, search_window);
    MappedScanGuard guard;
    bool shrank = false;
    while (length != 0) {
        if (skip_holes) {
            const file_offset from = *offset + first;
            // Up to the first pending change in it: that byte may be the string's.
            const file_offset hole = doc.UnchangedPart(from, holes.At(from));
            if (hole >= length) {
                *offset = from + hole - length + 1;
                first = 0;
            }
        }
        SearchProgress(started, &boxed,
                       Percent(*offset < doc.Size() ? *offset : doc.Size(), doc.Size()));
        size_t n = 0;
        const uint8_t* view = mapped.View(*offset, chunk_size, &n);
        ptrdiff_t hit = -1;
        if (view) {
            if (n < length) break;
            MappedStep step{
                &matcher, overlay ? &doc.Changes() : nullptr, block, view, *offset, n, first,
                length};
            for (;;) {
                if (!guard.Scan(view, n, MappedStep::Scan, &step)) {
                    // The file lost pages under the search: it ends where they went.
                    shrank = true;
                    break;
                }
                hit = step.hit;
                if (!hits || hit < 0) break;
                hit = -1;
                step.first = static_cast<size_t>(step.hit) + 1;
                step.hit = -1;
                if (collect(step.first - 1) || step.first + length > n) break;
            }
            if (shrank) break;
        } else {
            n = platform::read_at(stream, block, chunk_size, *offset);
            // A read that stops short of the end the editor knows: the file is shorter now.
            if (n < chunk_size && *offset + n < doc.Size()) shrank = true;
            if (overlay && n != 0) doc.ApplyChanges(block, *offset, n);
            if (n < length) break;
            for (size_t from = first; from + length <= n;) {
                hit = matcher.Find(block + from, n - from);
                if (hit >= 0) hit += static_cast<ptrdiff_t>(from);
                if (!hits || hit < 0) break;
                from = static_cast<size_t>(hit) + 1;
                hit = -1;
                if (collect(from - 1)) break;
            }
        }
        if (stopped) break;
        if (hit >= 0) {
            *offset += static_cast<file_offset>(hit);
            result = 0;
            break;
        }
        // A short read is the end of the file: nothing further to look at.
        if (n < chunk_size) break;
        *offset += static_cast<file_offset>(n - length + 1);
        first = 0;
        if (kb.poll() && kb.get_key() == esc_key) {
            stopped = true;
            break;
        }
    }
    if (hits) hits_stopped = stopped;
    return EndSearch(block, boxed, shrank, stream, result);
}

void HexEdit::SearchProgress(time_t started, bool* boxed, uint32_t percent) {
    if (!*boxed && clock() > started + 1) {
        DimPage();
        OpenProgress("Searching...");
        *boxed = true;
    }
    if (*boxed) UpdateProgress(percent);
}

int HexEdit::EndSearch(uint8_t* block, bool boxed, bool shrank, FILE* stream, int result) {
    std::free(block);
    if (boxed) {
        CloseProgress();
        UndimPage();
    }
    if (shrank && stream == doc.Stream()) MeasureFileAgain();
    return result;
}

void HexEdit::MeasureFileAgain() {
    if (!doc.MeasureAgain()) return;
    view.KeepInFile(doc.Size());
    ReloadPage();
}

#include "editor/document/chunk_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "editor/hexedit.h"
#include "platform/file_io.h"
#include "platform/files.h"

namespace {

// Enough to keep the disk busy, little enough that the flush at the end finds it done.
constexpr uint64_t writeback_step = 8u << 20;

} // namespace

ChunkCopy::ChunkCopy(Document& document, DocumentHost& owner, bool poll)
    : doc(document), host(owner),
      buffer(static_cast<uint8_t*>(owner.Alloc(static_cast<int32_t>(buffer_size)))),
      poll_keys(poll) {}

ChunkCopy::~ChunkCopy() {
    std::free(buffer);
}

void ChunkCopy::Fail(CopyResult why) {
    // A later failure (the clean-up after the first) must not hide why the copy stopped.
    if (result == CopyResult::done || result == CopyResult::canceled) doc.NoteError(errno);
    result = why;
}

void ChunkCopy::WriteBack(FILE* destination) {
    written_back = destination;
    sent_back = 0;
}

void ChunkCopy::Passed(FILE* destination, uint64_t end) {
    if (destination != written_back || end < sent_back + writeback_step) return;
    // Its pages stay cached: dropping them behind the copy (with or without waiting for the
    // disk) made the copy up to twice as slow, and a work file is read again next.
    platform::start_writeback(destination, sent_back, end - sent_back);
    sent_back = end;
}

void ChunkCopy::Progress(uint64_t done, uint64_t total) {
    if (!host.ProgressShown()) return;
    const uint32_t percent = HexEdit::Percent(std::min(done, total), total);
    if (percent == shown) return;
    shown = percent;
    host.UpdateProgress(percent);
    // A copy that looks for keys presents the frame then; one that does not, now and then.
    if (!poll_keys) con_present_while_busy();
}

bool ChunkCopy::PollDue() {
    if (!poll_keys) return false;
    now = host.Milliseconds();
    return !polled || now - last_poll >= poll_interval;
}

void ChunkCopy::Poll() {
    polled = true;
    unpolled = false;
    last_poll = now;
    // Keys other than Esc are taken and dropped, so the editor never sees them later.
    if (keys.poll() && keys.get_key() == key::esc) result = CopyResult::canceled;
}

void ChunkCopy::Begin(Ends* e, FILE* destination, ChunkSink sink, void* context, uint64_t base,
                      uint64_t total) {
    *e = Ends{destination, sink, context, false, 0, 0, base, total, 0};
    if (sink || !destination) return;
    sparse.Begin(destination);
    const off_t at = platform::is_regular_file(destination) ? ftello(destination) : -1;
    e->positioned = at >= 0;
    e->destination_at = at >= 0 ? static_cast<uint64_t>(at) : 0;
}

void ChunkCopy::End(Ends* e) {
    if (e->sink || !e->destination) return;
    if (e->positioned) fseeko(e->destination, static_cast<off_t>(e->destination_at), SEEK_SET);
    if (!sparse.Finish(e->destination, e->destination_at) && result != CopyResult::read_failed)
        Fail(CopyResult::write_failed);
}

void ChunkCopy::SkipZeros(Ends* e, uint64_t count) {
    e->destination_at += count;
    sparse.Skipped();
    Passed(e->destination, e->destination_at);
}

bool ChunkCopy::Put(Ends* e, const uint8_t* bytes, uint32_t count, file_offset source_offset) {
    if (e->sink) return e->sink(e->context, source_offset, bytes, count) == 0;
    if (!e->positioned) {
        sparse.Wrote();
        // An unbuffered stream of our own kind (a FIFO's) may take the bytes and only set
        // its error.
        return std::fwrite(bytes, 1, count, e->destination) == count &&
               !std::ferror(e->destination);
    }
    // Runs of chunks that hold data are written; all-zero chunks past the old end skipped.
    uint32_t from = 0;
    while (from < count) {
        uint32_t to = from;
        bool zeros = false;
        if (sparse.Skippable(e->destination_at)) {
            for (; to < count; to = std::min(count, to + chunk_size)) {
                const uint32_t next = std::min(count, to + chunk_size);
                const bool zero = all_zero(bytes + to, next - to);
                if (to == from) zeros = zero;
                if (zero != zeros) break;
            }
        } else {
            to = count;
        }
        if (zeros) {
            SkipZeros(e, to - from);
        } else {
            sparse.Wrote();
            if (!platform::write_at(e->destination, bytes + from, to - from, e->destination_at))
                return false;
            e->destination_at += to - from;
            Passed(e->destination, e->destination_at);
        }
        from = to;
    }
    return true;
}

bool ChunkCopy::Move(Ends* e, uint32_t n) {
    const file_offset source_offset = e->source_at - n;
    uint32_t from = 0;
    for (uint32_t at = 0; at < n;) {
        const uint32_t end = std::min(n, at + chunk_size);
        const bool poll = PollDue();
        at = end;
        if (!poll && end != n) continue;
        if (!Put(e, buffer + from, end - from, source_offset + from)) {
            e->done += end;
            moved += end;
            Fail(CopyResult::write_failed);
            return false;
        }
        for (uint32_t c = from; c < end;) {
            c = std::min(end, c + chunk_size);
            Progress(e->base + e->done + c, e->total);
        }
        from = end;
        if (poll) {
            Poll();
        } else {
            unpolled = poll_keys;
        }
        if (result != CopyResult::done) {
            e->done += end;
            moved += end;
            return false;
        }
    }
    e->done += n;
    moved += n;
    return true;
}

uint64_t ChunkCopy::Phase(FILE* source, FILE* destination, uint64_t length, uint64_t base,
                          uint64_t total, bool overlay, ChunkSink sink, void* context) {
    Ends e;
    Begin(&e, destination, sink, context, base, total);
    // A stream with no position (a FIFO's) is read in order.
    const off_t start = ftello(source);
    e.source_at = start < 0 ? 0 : static_cast<uint64_t>(start);
    SourceHoles holes(source);
    platform::advise_sequential(source);
    uint64_t dropped = e.source_at;
    while (result == CopyResult::done && e.done < length) {
        uint32_t request = static_cast<uint32_t>(std::min<uint64_t>(length - e.done, buffer_size));
        const file_offset offset = e.source_at;
        const file_offset hole = holes.At(offset);
        size_t n;
        int read_error = 0;
        if (hole != 0) {
            // A hole reads as zeros; where the destination can keep it a hole too, it is
            // passed over whole instead of chunk by chunk.
            uint64_t span = std::min<uint64_t>(hole, length - e.done);
            // Pending changes in the hole are laid over zeros read chunk by chunk.
            if (overlay) span = doc.UnchangedPart(offset, span);
            if (span != 0 && !sink && e.positioned && sparse.Skippable(e.destination_at)) {
                e.source_at += span;
                SkipZeros(&e, span);
                e.done += span;
                moved += span;
                Progress(base + e.done, total);
                if (PollDue())
                    Poll();
                else
                    unpolled = poll_keys;
                continue;
            }
            n = static_cast<size_t>(std::min<uint64_t>(span != 0 ? span : hole, request));
            std::memset(buffer, 0, n);
            request = static_cast<uint32_t>(n);
        } else {
            // Only chunks that start in this stretch of data: one that starts in the hole
            // after it is passed over as a hole.
            const uint64_t data_left = holes.DataEnd() - offset;
            if (data_left < request) {
                const uint64_t chunks = (data_left + chunk_size - 1) / chunk_size;
                request = static_cast<uint32_t>(
                    std::min<uint64_t>(request, chunks * static_cast<uint64_t>(chunk_size)));
            }
            errno = 0;
            if (start >= 0) {
                n = platform::read_at(source, buffer, request, offset);
                if (n < request) read_error = errno;
            } else {
                n = std::fread(buffer, 1, request, source);
                if (n < request && std::ferror(source)) read_error = errno != 0 ? errno : EIO;
            }
        }
        e.source_at += n;
        if (n == 0) {
            if (read_error != 0) {
                errno = read_error;
                Fail(CopyResult::read_failed);
            }
            break;
        }
        if (overlay) doc.ApplyChanges(buffer, offset, n);
        if (!Move(&e, static_cast<uint32_t>(n))) break;
        if (source == dropped_source && e.source_at - dropped >= writeback_step) {
            platform::drop_cached(source, dropped, e.source_at - dropped);
            dropped = e.source_at;
        }
        if (n < request) {
            if (read_error != 0) {
                errno = read_error;
                Fail(CopyResult::read_failed);
            }
            break;
        }
    }
    // The last chunk of a phase is always followed by a look at the keys.
    if (unpolled && result == CopyResult::done) Poll();
    if (start >= 0) fseeko(source, static_cast<off_t>(e.source_at), SEEK_SET);
    End(&e);
    return e.done;
}

uint64_t ChunkCopy::Zeros(FILE* destination, uint64_t count, uint64_t base, uint64_t total) {
    Ends e;
    Begin(&e, destination, nullptr, nullptr, base, total);
    if (result == CopyResult::done && count != 0 && e.positioned &&
        sparse.Skippable(e.destination_at)) {
        SkipZeros(&e, count);
        e.done = count;
        moved += count;
        Progress(base + count, total);
        if (PollDue())
            Poll();
        else
            unpolled = poll_keys;
    }
    if (e.done < count) std::memset(buffer, 0, buffer_size);
    while (result == CopyResult::done && e.done < count) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count - e.done, buffer_size));
        if (!Move(&e, n)) break;
    }
    if (unpolled && result == CopyResult::done) Poll();
    End(&e);
    return e.done;
}

FILE* unbuffered(FILE* stream) {
    if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

FILE* open_stream(const char* name, const char* mode) {
    return unbuffered(std::fopen(name, mode));
}

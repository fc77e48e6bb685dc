#include "editor/document/chunk_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "editor/hexedit.h"
#include "platform/files.h"

namespace {

// Enough to keep the disk busy, little enough that the flush at the end finds it done.
constexpr uint64_t writeback_step = 8u << 20;

} // namespace

ChunkCopy::ChunkCopy(Document& document, DocumentHost& owner, bool poll)
    : doc(document), host(owner),
      buffer(static_cast<uint8_t*>(owner.Alloc(static_cast<int32_t>(chunk_size)))),
      poll_keys(poll) {}

ChunkCopy::~ChunkCopy() {
    std::free(buffer);
}

bool ChunkCopy::Deliver(FILE* destination, ChunkSink sink, void* context, file_offset offset,
                        uint32_t count) {
    if (sink) return sink(context, offset, buffer, count) == 0;
    if (sparse.Skippable(destination) && all_zero(buffer, count)) {
        if (!sparse.Skip(destination, count)) return false;
        Passed(destination, count);
        return true;
    }
    sparse.Wrote();
    return Write(destination, count);
}

bool ChunkCopy::Write(FILE* destination, uint32_t count) {
    // An unbuffered stream of our own kind (a FIFO's) may take the bytes and only set its
    // error.
    if (std::fwrite(buffer, 1, count, destination) != count || std::ferror(destination))
        return false;
    Passed(destination, count);
    return true;
}

void ChunkCopy::Passed(FILE* destination, uint64_t count) {
    if (destination != written_back) return;
    written += count;
    if (written - sent_back >= writeback_step) {
        platform::start_writeback(destination, sent_back, written - sent_back);
        sent_back = written;
    }
}

void ChunkCopy::Fail(CopyResult why) {
    // A later failure (the clean-up after the first) must not hide why the copy stopped.
    if (result == CopyResult::done || result == CopyResult::canceled) doc.NoteError(errno);
    result = why;
}

void ChunkCopy::WriteBack(FILE* destination) {
    written_back = destination;
    written = 0;
    sent_back = 0;
}

void ChunkCopy::Step(uint64_t done, uint64_t total) {
    if (host.ProgressShown()) host.UpdateProgress(HexEdit::Percent(std::min(done, total), total));
    if (!poll_keys) {
        // Nothing else presents the frame while a copy runs without reading keys; a frame
        // for every chunk would mostly go unseen.
        con_present_while_busy();
        return;
    }
    // Keys other than Esc are taken and dropped, so the editor never sees them later.
    if (keys.poll() && keys.get_key() == key::esc) result = CopyResult::canceled;
}

bool ChunkCopy::SkipZeros(FILE* destination, uint64_t count, uint64_t* done, uint64_t base,
                          uint64_t total) {
    if (!sparse.Skip(destination, count)) {
        Fail(CopyResult::write_failed);
        return false;
    }
    Passed(destination, count);
    *done += count;
    moved += count;
    Step(base + *done, total);
    return true;
}

uint64_t ChunkCopy::Phase(FILE* source, FILE* destination, uint64_t length, uint64_t base,
                          uint64_t total, bool overlay, ChunkSink sink, void* context) {
    uint64_t done = 0;
    SourceHoles holes(source);
    if (!sink) sparse.Begin(destination);
    while (result == CopyResult::done && done < length) {
        uint32_t request = static_cast<uint32_t>(std::min<uint64_t>(length - done, chunk_size));
        const off_t position = ftello(source);
        const file_offset offset = static_cast<file_offset>(position < 0 ? 0 : position);
        const file_offset hole = position < 0 ? 0 : holes.At(offset);
        size_t n;
        if (hole != 0) {
            // A hole reads as zeros; where the destination can keep it a hole too, it is
            // passed over whole instead of chunk by chunk.
            uint64_t span = std::min<uint64_t>(hole, length - done);
            // Pending changes in the hole are laid over zeros read chunk by chunk.
            if (overlay) span = doc.UnchangedPart(offset, span);
            if (span != 0 && !sink && sparse.Skippable(destination)) {
                if (fseeko(source, static_cast<off_t>(offset + span), SEEK_SET) != 0) {
                    Fail(CopyResult::read_failed);
                    break;
                }
                if (!SkipZeros(destination, span, &done, base, total)) break;
                continue;
            }
            n = static_cast<size_t>(std::min<uint64_t>(span != 0 ? span : hole, request));
            std::memset(buffer, 0, n);
            if (fseeko(source, static_cast<off_t>(offset + n), SEEK_SET) != 0) {
                Fail(CopyResult::read_failed);
                break;
            }
            request = static_cast<uint32_t>(n);
        } else {
            n = std::fread(buffer, 1, request, source);
        }
        if (n == 0) {
            if (std::ferror(source)) Fail(CopyResult::read_failed);
            break;
        }
        if (overlay) doc.ApplyChanges(buffer, offset, n);
        done += n;
        moved += n;
        if (!Deliver(destination, sink, context, offset, static_cast<uint32_t>(n))) {
            Fail(CopyResult::write_failed);
            break;
        }
        Step(base + done, total);
        if (n < request) {
            if (std::ferror(source)) Fail(CopyResult::read_failed);
            break;
        }
    }
    if (!sink && !sparse.Finish(destination) && result != CopyResult::read_failed)
        Fail(CopyResult::write_failed);
    return done;
}

uint64_t ChunkCopy::Zeros(FILE* destination, uint64_t count, uint64_t base, uint64_t total) {
    std::memset(buffer, 0, chunk_size);
    uint64_t done = 0;
    sparse.Begin(destination);
    if (result == CopyResult::done && count != 0 && sparse.Skippable(destination))
        SkipZeros(destination, count, &done, base, total);
    while (result == CopyResult::done && done < count) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count - done, chunk_size));
        if (!Write(destination, n)) {
            Fail(CopyResult::write_failed);
            break;
        }
        done += n;
        moved += n;
        Step(base + done, total);
    }
    if (!sparse.Finish(destination) && result == CopyResult::done) Fail(CopyResult::write_failed);
    return done;
}

FILE* unbuffered(FILE* stream) {
    if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

FILE* open_stream(const char* name, const char* mode) {
    return unbuffered(std::fopen(name, mode));
}

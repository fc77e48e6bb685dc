/*
 * Copies bytes from a stream to a file or a sink through one heap buffer of chunk_size bytes.
 * Phase reads a chunk, may lay the editor's changes over it and passes it to Deliver; Zeros writes
 * a cleared buffer instead. Both loop only while result is copy_done, so a failure or an Esc in
 * one call makes the later ones copy nothing. Step follows each delivered chunk to show progress
 * and poll for Esc.
 */
#include "editor/chunk_copy.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

// Enough to keep the disk busy, little enough that the flush at the end finds it done.
constexpr uint64_t writeback_step = 8u << 20;

} // namespace

ChunkCopy::ChunkCopy(HexEdit& editor, bool poll)
    : ed(editor), buffer(static_cast<uint8_t*>(editor.Alloc(static_cast<int32_t>(chunk_size)))),
      poll_keys(poll) {}

ChunkCopy::~ChunkCopy() {
    std::free(buffer);
}

bool ChunkCopy::Deliver(FILE* destination, ChunkSink sink, void* context, file_offset offset,
                        uint32_t count) {
    // A sink takes the chunk in place of the destination and returns 0 to go on.
    if (sink) return sink(context, offset, buffer, count) == 0;
    return Write(destination, count);
}

bool ChunkCopy::Write(FILE* destination, uint32_t count) {
    if (std::fwrite(buffer, 1, count, destination) != count) {
        ed.last_error = errno;
        return false;
    }
    if (destination == written_back) {
        written += count;
        // With writes of 3 MiB, the third brings written to 9 MiB and sends bytes 0 to 9 MiB; the
        // next range goes out at 18 MiB.
        if (written - sent_back >= writeback_step) {
            platform::start_writeback(fileno(destination), sent_back, written - sent_back);
            sent_back = written;
        }
    }
    return true;
}

// The counters serve as file offsets, so call this before the first byte goes to destination.
void ChunkCopy::WriteBack(FILE* destination) {
    written_back = destination;
    written = 0;
    sent_back = 0;
}

void ChunkCopy::Step(uint64_t done, uint64_t total) {
    if (ed.progress) {
        uint64_t shown = std::min(done, total);
        ed.UpdateProgress(
            HexEdit::Percent(static_cast<uint32_t>(shown), static_cast<uint32_t>(total)));
    }
    if (!poll_keys) {
        // Nothing else presents the frame while a copy runs without reading keys.
        con_present();
        return;
    }
    // Keys other than Esc are taken and dropped, so the editor never sees them later.
    if (keys.poll() && keys.get_key() == key::esc) result = copy_canceled;
}

uint64_t ChunkCopy::Phase(FILE* source, FILE* destination, uint64_t length, uint64_t base,
                          uint64_t total, bool overlay, ChunkSink sink, void* context) {
    uint64_t done = 0;
    while (result == copy_done && done < length) {
        uint32_t request = static_cast<uint32_t>(std::min<uint64_t>(length - done, chunk_size));
        // Only the overlay and the formatters need to know where the chunk came from.
        off_t position = (overlay || sink) ? ftello(source) : 0;
        size_t n = std::fread(buffer, 1, request, source);
        // A source that ends early is no error: result stays copy_done and only the returned count
        // is short.
        if (n == 0) {
            if (std::ferror(source)) {
                result = copy_read_failed;
                ed.last_error = errno;
            }
            break;
        }
        // A source that cannot tell its position counts from offset 0.
        const file_offset offset = static_cast<file_offset>(position < 0 ? 0 : position);
        if (overlay) ed.ApplyChanges(buffer, offset, static_cast<uint32_t>(n));
        done += n;
        moved += n;
        if (!Deliver(destination, sink, context, offset, static_cast<uint32_t>(n))) {
            result = copy_write_failed;
            break;
        }
        Step(base + done, total);
        if (n < request) {
            if (std::ferror(source)) result = copy_read_failed;
            break;
        }
    }
    return done;
}

uint64_t ChunkCopy::Zeros(FILE* destination, uint64_t count, uint64_t base, uint64_t total) {
    std::memset(buffer, 0, chunk_size);
    uint64_t done = 0;
    while (result == copy_done && done < count) {
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count - done, chunk_size));
        if (!Write(destination, n)) {
            result = copy_write_failed;
            break;
        }
        done += n;
        moved += n;
        Step(base + done, total);
    }
    return done;
}

FILE* unbuffered(FILE* stream) {
    // setvbuf has to come before any other operation on the stream.
    if (stream) std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

FILE* open_stream(const char* name, const char* mode) {
    return unbuffered(std::fopen(name, mode));
}

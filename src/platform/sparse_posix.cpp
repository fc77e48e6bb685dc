/*
 * Finds a source's holes with lseek probes on the stream's descriptor, and uses ftruncate to give
 * a destination that ends in skipped zeros its length. SourceHoles remembers the last data range,
 * so a query inside it needs no system call; a failed probe sets fd to -1, and from then on the
 * source counts as all data. SparseWriter needs Begin before a phase and Finish after it.
 */
#include "platform/sparse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool all_zero(const uint8_t* bytes, size_t count) {
    // Each byte is compared with its neighbour, so a zero first byte proves the rest: of four
    // bytes, 0..2 are matched against 1..3.
    return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

SourceHoles::SourceHoles(FILE* source) : stream(source) {
    struct stat st;
    if (source && fstat(fileno(source), &st) == 0 && S_ISREG(st.st_mode)) fd = fileno(source);
}

uint64_t SourceHoles::At(uint64_t offset) {
    if (fd < 0 || (offset >= data_from && offset < data_to)) return 0;
    uint64_t hole = 0;
    const off_t data = lseek(fd, static_cast<off_t>(offset), SEEK_DATA);
    if (data < 0) {
        struct stat st;
        // No data after offset: the rest of the file is a hole.
        if (errno == ENXIO && fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > offset)
            hole = static_cast<uint64_t>(st.st_size) - offset;
        else if (errno != ENXIO)
            fd = -1;
    } else if (static_cast<uint64_t>(data) > offset) {
        hole = static_cast<uint64_t>(data) - offset;
    } else {
        // The end of the file counts as a hole, so data that runs up to it still gets a bound.
        const off_t end = lseek(fd, static_cast<off_t>(offset), SEEK_HOLE);
        if (end < 0) {
            fd = -1;
        } else {
            data_from = offset;
            data_to = static_cast<uint64_t>(end);
        }
    }
    // The probes moved the descriptor under the stream.
    fseeko(stream, static_cast<off_t>(offset), SEEK_SET);
    return hole;
}

uint64_t SourceHoles::HoleStart(uint64_t end) {
    if (fd < 0 || end == 0) return end;
    const off_t was = ftello(stream);
    // Back from end in growing steps until some data lies between the step and end.
    uint64_t span = 1u << 16;
    uint64_t from = 0;
    for (;;) {
        from = end > span ? end - span : 0;
        const off_t data = lseek(fd, static_cast<off_t>(from), SEEK_DATA);
        if (data < 0 && errno != ENXIO) {
            fd = -1;
            from = end;
            break;
        }
        if (data >= 0 && static_cast<uint64_t>(data) < end) break;
        if (from == 0) break;
        span = span > UINT64_MAX / 2 ? UINT64_MAX : span * 2;
    }
    // Then forward over that step's extents to the end of the last one below end.
    uint64_t start = from == end ? end : 0;
    // With data in the first 100 KiB and end at 1 MiB, the steps back reach 0; this loop then sets
    // start to 100 KiB and stops, as no more data lies below end.
    for (off_t at = static_cast<off_t>(from); fd >= 0 && start != end;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0 || static_cast<uint64_t>(data) >= end) break;
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            fd = -1;
            start = end;
        } else {
            // An extent that reaches end or passes it makes start equal end, which stops the loop.
            start = std::min<uint64_t>(static_cast<uint64_t>(hole), end);
            at = hole;
        }
    }
    if (was >= 0) fseeko(stream, was, SEEK_SET);
    return start;
}

void SparseWriter::Begin(FILE* destination) {
    struct stat st;
    // Without the flush, fstat would miss bytes still buffered and zero_from would be too low.
    regular = destination && std::fflush(destination) == 0 &&
              fstat(fileno(destination), &st) == 0 && S_ISREG(st.st_mode);
    zero_from = regular ? static_cast<uint64_t>(st.st_size) : UINT64_MAX;
    extended = false;
}

bool SparseWriter::Finish(FILE* destination, uint64_t end) {
    if (!extended) return true;
    extended = false;
    struct stat st;
    if (end > static_cast<uint64_t>(INT64_MAX) || fstat(fileno(destination), &st) != 0)
        return false;
    // ftruncate would cut a file that is already longer than end.
    if (static_cast<uint64_t>(st.st_size) >= end) return true;
    int rc;
    do rc = ftruncate(fileno(destination), static_cast<off_t>(end));
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

#include "platform/sparse.h"

#include <cstring>

// Windows files are sparse only when asked to be: holes are neither looked for here nor
// made, and every zero byte is copied as it is.

bool all_zero(const uint8_t* bytes, size_t count) {
    return count == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0);
}

SourceHoles::SourceHoles(FILE* source) : stream(source) {}

uint64_t SourceHoles::At(uint64_t) {
    return 0;
}

uint64_t SourceHoles::HoleStart(uint64_t end) {
    return end;
}

void SparseWriter::Begin(FILE*) {
    regular = false;
    zero_from = UINT64_MAX;
    extended = false;
}

bool SparseWriter::Finish(FILE*, uint64_t) {
    return true;
}

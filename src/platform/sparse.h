#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Copies that keep holes: the source's holes are found with SEEK_DATA and SEEK_HOLE, and
// zeros bound for a file past its old end become a hole there too.

// Whether count bytes are all zero.
bool all_zero(const uint8_t* bytes, size_t count);

// Where the holes of a regular file lie. Streams that are not regular files, and systems
// without SEEK_DATA, have none.
class SourceHoles {
  public:
    explicit SourceHoles(FILE* source);
    // The length of the hole that starts at offset, 0 when data is there. Leaves the
    // stream positioned at offset.
    uint64_t At(uint64_t offset);
    // Where the hole that ends at end begins: end itself when the byte before end is data,
    // 0 when nothing but a hole lies before it. Leaves the stream where it was.
    uint64_t HoleStart(uint64_t end);
    // After At(offset) found data there: where that data ends; UINT64_MAX when not known.
    uint64_t DataEnd() const { return data_to > data_from ? data_to : UINT64_MAX; }

  private:
    FILE* stream;
    int fd = -1;
    // [data_from, data_to) is known to be data.
    uint64_t data_from = 0;
    uint64_t data_to = 0;
};

// Leaves holes in a destination where it may: only past the size the file had when the
// phase began, so bytes already there are always overwritten, never skipped. The caller
// keeps the destination's position and writes at it.
class SparseWriter {
  public:
    // Notes the destination's size; streams that are not regular files are never skipped in.
    void Begin(FILE* destination);
    // Whether zeros bound for position may be passed over.
    bool Skippable(uint64_t position) const { return regular && position >= zero_from; }
    // Zeros were passed over instead of written: the size must come from Finish.
    void Skipped() { extended = true; }
    // A write follows: the size will come from it.
    void Wrote() { extended = false; }
    // Gives the file its full size (end) when the phase ended on skipped zeros; false on
    // failure.
    bool Finish(FILE* destination, uint64_t end);

  private:
    bool regular = false;
    uint64_t zero_from = UINT64_MAX;
    bool extended = false;
};

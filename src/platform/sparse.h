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

  private:
    FILE* stream;
    int fd = -1;
    // [data_from, data_to) is known to be data.
    uint64_t data_from = 0;
    uint64_t data_to = 0;
};

// Leaves holes in a destination where it may: only past the size the file had when the
// phase began, so bytes already there are always overwritten, never skipped.
class SparseWriter {
  public:
    // Notes the destination's size; streams that are not regular files are never skipped in.
    void Begin(FILE* destination);
    bool Skippable(FILE* destination) const;
    // Moves past count zero bytes instead of writing them; false when the seek failed.
    bool Skip(FILE* destination, uint64_t count);
    // A write follows: the size will come from it.
    void Wrote() { extended = false; }
    // Gives the file its full size when the phase ended on skipped zeros; false on failure.
    bool Finish(FILE* destination);

  private:
    bool regular = false;
    uint64_t zero_from = UINT64_MAX;
    bool extended = false;
};

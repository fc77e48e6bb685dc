#pragma once

#include <cstddef>
#include <cstdint>

// One pending change to a byte of the file: the byte in the file and the byte as edited.
struct ChangeRecord {
    uint64_t offset;
    uint8_t old_byte;
    uint8_t new_byte;
};

// The pending changes, one record per offset, sorted by offset in chunks. Overlaying a
// block costs a lookup and the changes inside it, and finding the record of an offset costs
// a lookup, however many changes are pending. Memory is taken with malloc: a record that
// cannot be stored is refused, and the store stays as it was.
class PendingChanges {
  public:
    PendingChanges() = default;
    ~PendingChanges();
    PendingChanges(const PendingChanges&) = delete;
    PendingChanges& operator=(const PendingChanges&) = delete;

    // The record of offset, or null. Valid until the next change to the store.
    const ChangeRecord* Find(uint64_t offset) const;
    // A record for an offset that has none; false when memory ran out.
    bool Insert(const ChangeRecord& record);
    void Erase(uint64_t offset);
    void SetNewByte(uint64_t offset, uint8_t new_byte);
    // Drops every record below offset.
    void EraseBefore(uint64_t offset);
    void Clear();

    // Stores the new byte of every change in [offset, offset + count) into buffer.
    void Overlay(uint8_t* buffer, uint64_t offset, size_t count) const;
    // The first change at or after offset: true with its record, or false.
    bool NextAt(uint64_t offset, ChangeRecord* record) const;
    size_t Count() const { return size; }

    // Walking the changes in offset order from a point, without a lookup per change.
    struct Position {
        size_t chunk;
        uint32_t entry;
    };
    Position Seek(uint64_t offset) const;
    // The change at p: false when p is past the last one.
    bool At(Position p, uint64_t* offset, uint8_t* new_byte) const;
    void Advance(Position* p) const;

  private:
    static constexpr uint32_t chunk_entries = 128;
    struct Chunk {
        uint32_t count;
        ChangeRecord entries[chunk_entries];
    };
    // Chunk c and the position in it of the first entry at or after offset; c == used when
    // every entry lies before offset.
    void Locate(uint64_t offset, size_t* c, uint32_t* p) const;
    bool InsertChunk(size_t at, Chunk* chunk);
    void RemoveChunk(size_t at);
    // Locate, reusing the place the last Find found when it asked for this offset.
    void LocateAgain(uint64_t offset, size_t* c, uint32_t* p) const;

    // Keeps lasts[c], the offset of chunk c's last entry, after chunk c changed.
    void Touch(size_t c) { lasts[c] = chunks[c]->entries[chunks[c]->count - 1].offset; }

    Chunk** chunks = nullptr;
    // Beside the chunks, so that finding a chunk reads one small array.
    uint64_t* lasts = nullptr;
    size_t used = 0;
    size_t capacity = 0;
    size_t size = 0;
    // Where the last Find looked: the editor finds a record and then changes it.
    mutable bool hint = false;
    mutable uint64_t hint_offset = 0;
    mutable size_t hint_chunk = 0;
    mutable uint32_t hint_entry = 0;
};

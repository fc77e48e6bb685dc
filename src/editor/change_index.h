#pragma once

#include <cstddef>
#include <cstdint>

#include "util/linklist.h"

// The pending changes sorted by offset, kept beside the change list (which stays in the
// order of first change). Overlaying a block then costs a lookup and the changes inside it,
// and finding the record of an offset costs a lookup, however many changes are pending.
//
// The list is the truth. The editor's own edits update the index as they change the list
// and then Adopt it; any other change to the list (a save removing records, a discard
// clearing it) shows in the list's version, and the next Sync builds the index again.
class ChangeIndex {
  public:
    // Offsets are 64-bit so that the index serves any width the editor uses.
    struct Entry {
        uint64_t offset;
        LinkList::Node* node;
        uint8_t new_byte;
    };

    ChangeIndex() = default;
    ~ChangeIndex();
    ChangeIndex(const ChangeIndex&) = delete;
    ChangeIndex& operator=(const ChangeIndex&) = delete;

    // Brings the index up to date with the list; false when memory ran out, and the caller
    // then walks the list itself. read_record gives a record's offset and new byte.
    using RecordReader = void (*)(const LinkList::Node* node, uint64_t* offset, uint8_t* new_byte);
    bool Sync(const LinkList& list, RecordReader read_record);
    // After the caller changed the list and mirrored that change here.
    void Adopt(const LinkList& list) { version = list.Version(); }

    // The node of the record at offset, or null.
    LinkList::Node* Find(uint64_t offset) const;
    // false when memory ran out; the index is then left stale and will be built again.
    bool Insert(uint64_t offset, LinkList::Node* node, uint8_t new_byte);
    void Erase(uint64_t offset);
    void SetNewByte(uint64_t offset, uint8_t new_byte);

    // Stores the new byte of every change in [offset, offset + count) into buffer.
    void Overlay(uint8_t* buffer, uint64_t offset, size_t count) const;
    // The first change at or after offset: true with its offset and new byte, or false.
    bool NextAt(uint64_t offset, uint64_t* at, uint8_t* new_byte) const;
    size_t Size() const { return size; }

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
        Entry entries[chunk_entries];
    };
    // Chunk c and the position in it of the first entry at or after offset; c == used when
    // every entry lies before offset.
    void Locate(uint64_t offset, size_t* c, uint32_t* p) const;
    bool InsertChunk(size_t at, Chunk* chunk);
    void RemoveChunk(size_t at);
    void Reset();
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
    // The list version the index matches; none before the first Sync.
    uint64_t version = UINT64_MAX;
};

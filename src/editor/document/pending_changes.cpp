/*
 * Keeps the edited bytes as sorted records in an array of chunks, with the last offset of each
 * chunk in a parallel array. A lookup searches that array for the chunk, then the chunk for the
 * entry, and the other operations build on this pair of positions. Between calls no chunk is empty
 * and each lasts value matches its chunk, which is what lets Locate return a usable entry without
 * further checks. Find leaves its position as a hint for the change that follows it, and changes
 * to the layout discard that hint.
 */
#include "editor/document/pending_changes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

PendingChanges::~PendingChanges() {
    Clear();
    std::free(chunks);
    std::free(lasts);
}

// Frees the chunks but keeps the two arrays and their capacity for reuse; the destructor releases
// those afterwards.
void PendingChanges::Clear() {
    hint = false;
    for (size_t c = 0; c < used; ++c) std::free(chunks[c]);
    used = 0;
    size = 0;
}

void PendingChanges::Locate(uint64_t offset, size_t* c, uint32_t* p) const {
    // The first chunk whose last entry is at or after offset.
    size_t lo = 0, hi = used;
    // With lasts 10, 50 and 90, offset 51 ends at chunk 2 and offset 50 at chunk 1; offset 91 ends
    // at used, meaning no such entry.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (lasts[mid] < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    *c = lo;
    *p = 0;
    if (lo == used) return;
    // The chosen chunk ends at or after offset, so this search always stops on a real entry, never
    // at count.
    const ChangeRecord* e = chunks[lo]->entries;
    *p = static_cast<uint32_t>(
        std::lower_bound(e, e + chunks[lo]->count, offset,
                         [](const ChangeRecord& a, uint64_t o) { return a.offset < o; }) -
        e);
}

// Takes ownership of chunk only on success; on false the caller still has to free it.
bool PendingChanges::InsertChunk(size_t at, Chunk* chunk) {
    if (used == capacity) {
        const size_t grown = capacity ? capacity * 2 : 16;
        Chunk** bigger = static_cast<Chunk**>(std::realloc(chunks, grown * sizeof(Chunk*)));
        if (!bigger) return false;
        chunks = bigger;
        uint64_t* longer = static_cast<uint64_t*>(std::realloc(lasts, grown * sizeof(uint64_t)));
        if (!longer) return false;
        lasts = longer;
        // Raised only when both arrays have grown. If the second realloc fails, chunks is merely
        // larger than capacity says, and the next call grows again.
        capacity = grown;
    }
    std::memmove(chunks + at + 1, chunks + at, (used - at) * sizeof(Chunk*));
    std::memmove(lasts + at + 1, lasts + at, (used - at) * sizeof(uint64_t));
    chunks[at] = chunk;
    // A placeholder: the caller must fill the chunk and call Touch before the next lookup.
    lasts[at] = 0;
    ++used;
    return true;
}

void PendingChanges::RemoveChunk(size_t at) {
    std::free(chunks[at]);
    std::memmove(chunks + at, chunks + at + 1, (used - at - 1) * sizeof(Chunk*));
    std::memmove(lasts + at, lasts + at + 1, (used - at - 1) * sizeof(uint64_t));
    --used;
}

void PendingChanges::LocateAgain(uint64_t offset, size_t* c, uint32_t* p) const {
    if (hint && hint_offset == offset) {
        *c = hint_chunk;
        *p = hint_entry;
    } else {
        Locate(offset, c, p);
    }
    // The hint serves once, because the caller is about to change the store and may shift the
    // entries it points at.
    hint = false;
}

const ChangeRecord* PendingChanges::Find(uint64_t offset) const {
    size_t c;
    uint32_t p;
    Locate(offset, &c, &p);
    // Set even when there is no record: the position is then where Insert would put one.
    hint = true;
    hint_offset = offset;
    hint_chunk = c;
    hint_entry = p;
    if (c == used || chunks[c]->entries[p].offset != offset) return nullptr;
    return &chunks[c]->entries[p];
}

bool PendingChanges::Insert(const ChangeRecord& record) {
    if (used == 0) {
        hint = false;
        Chunk* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
        if (!chunk || !InsertChunk(0, chunk)) {
            std::free(chunk);
            return false;
        }
        chunk->count = 1;
        chunk->entries[0] = record;
        Touch(0);
        size = 1;
        return true;
    }
    size_t c;
    uint32_t p;
    LocateAgain(record.offset, &c, &p);
    if (c == used) {
        // Past every entry: the end of the last chunk.
        c = used - 1;
        p = chunks[c]->count;
    }
    Chunk* chunk = chunks[c];
    // A full chunk is split before anything moves, so a failed allocation leaves the records as
    // they were.
    if (chunk->count == chunk_entries) {
        Chunk* upper = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
        if (!upper || !InsertChunk(c + 1, upper)) {
            std::free(upper);
            return false;
        }
        const uint32_t half = chunk_entries / 2;
        upper->count = chunk_entries - half;
        std::memcpy(upper->entries, chunk->entries + half, upper->count * sizeof(ChangeRecord));
        chunk->count = half;
        Touch(c);
        Touch(c + 1);
        // For 128 entries half is 64: position 100 becomes 36 in the upper chunk, while position
        // 64 stays as the end of the lower one, just before the upper's first entry.
        if (p > half) {
            chunk = upper;
            p -= half;
            ++c;
        }
    }
    std::memmove(chunk->entries + p + 1, chunk->entries + p,
                 (chunk->count - p) * sizeof(ChangeRecord));
    chunk->entries[p] = record;
    ++chunk->count;
    Touch(c);
    ++size;
    return true;
}

void PendingChanges::Erase(uint64_t offset) {
    size_t c;
    uint32_t p;
    LocateAgain(offset, &c, &p);
    if (c == used || chunks[c]->entries[p].offset != offset) return;
    Chunk* chunk = chunks[c];
    std::memmove(chunk->entries + p, chunk->entries + p + 1,
                 (chunk->count - p - 1) * sizeof(ChangeRecord));
    --size;
    // An emptied chunk has to go, since Touch reads the entry at count - 1.
    if (--chunk->count == 0)
        RemoveChunk(c);
    else
        Touch(c);
}

void PendingChanges::SetNewByte(uint64_t offset, uint8_t new_byte) {
    size_t c;
    uint32_t p;
    LocateAgain(offset, &c, &p);
    if (c != used && chunks[c]->entries[p].offset == offset)
        chunks[c]->entries[p].new_byte = new_byte;
}

// Whole chunks below offset are freed first, then the leading p entries of the chunk that
// straddles it. That chunk keeps its last entry, so its lasts value stays right without Touch.
void PendingChanges::EraseBefore(uint64_t offset) {
    hint = false;
    size_t c;
    uint32_t p;
    Locate(offset, &c, &p);
    size_t dropped = 0;
    for (size_t i = 0; i < c; ++i) {
        dropped += chunks[i]->count;
        std::free(chunks[i]);
    }
    std::memmove(chunks, chunks + c, (used - c) * sizeof(Chunk*));
    std::memmove(lasts, lasts + c, (used - c) * sizeof(uint64_t));
    used -= c;
    if (used != 0 && p != 0) {
        Chunk* first = chunks[0];
        std::memmove(first->entries, first->entries + p, (first->count - p) * sizeof(ChangeRecord));
        first->count -= p;
        dropped += p;
    }
    size -= dropped;
}

void PendingChanges::Overlay(uint8_t* buffer, uint64_t offset, size_t count) const {
    size_t c;
    uint32_t p;
    Locate(offset, &c, &p);
    const uint64_t end = offset + count;
    // Only the first chunk starts at the located entry; later ones start at 0. For a block at
    // offset 100, a change at 103 lands in buffer[3].
    for (; c < used; ++c, p = 0) {
        const Chunk* chunk = chunks[c];
        for (; p < chunk->count; ++p) {
            const ChangeRecord& e = chunk->entries[p];
            if (e.offset >= end) return;
            buffer[e.offset - offset] = e.new_byte;
        }
    }
}

bool PendingChanges::NextAt(uint64_t offset, ChangeRecord* record) const {
    size_t c;
    uint32_t p;
    Locate(offset, &c, &p);
    if (c == used) return false;
    *record = chunks[c]->entries[p];
    return true;
}

PendingChanges::Position PendingChanges::Seek(uint64_t offset) const {
    Position p{0, 0};
    Locate(offset, &p.chunk, &p.entry);
    return p;
}

bool PendingChanges::At(Position p, uint64_t* offset, uint8_t* new_byte) const {
    if (p.chunk >= used) return false;
    *offset = chunks[p.chunk]->entries[p.entry].offset;
    *new_byte = chunks[p.chunk]->entries[p.entry].new_byte;
    return true;
}

// Stepping off the last entry gives chunk == used, where At returns false and further calls do
// nothing. A Position is a bare pair of indexes, so inserting or erasing during a walk can make it
// point at another record.
void PendingChanges::Advance(Position* p) const {
    if (p->chunk >= used) return;
    if (++p->entry == chunks[p->chunk]->count) {
        ++p->chunk;
        p->entry = 0;
    }
}

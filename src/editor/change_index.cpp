/*
 * Keeps the changes in sorted chunks of up to 128 entries, with each chunk's last offset in a
 * parallel array. Locate finds a place by two binary searches, one over those offsets and one
 * inside the chunk. Insert splits a full chunk and Erase drops an emptied one, so a chunk in use
 * is never left empty, and Locate, Touch and Advance depend on that. Insert, Erase and SetNewByte
 * mark the index stale, so without an Adopt afterwards the next Sync rebuilds it.
 */
#include "editor/change_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Rebuilt chunks are left a quarter empty, so that the next edits seldom split one.
constexpr uint32_t rebuilt_fill = 96;

} // namespace

ChangeIndex::~ChangeIndex() {
    Reset();
    std::free(chunks);
    std::free(lasts);
}

// Frees the chunks but keeps both arrays and their capacity for the next build; only the
// destructor frees those. The hint goes too, as it names a place in a chunk.
void ChangeIndex::Reset() {
    hint = false;
    for (size_t c = 0; c < used; ++c) std::free(chunks[c]);
    used = 0;
    size = 0;
}

bool ChangeIndex::Sync(const LinkList& list, RecordReader read_record) {
    if (version == list.Version()) return true;
    Reset();
    const size_t n = static_cast<size_t>(list.Count());
    if (n == 0) {
        version = list.Version();
        return true;
    }
    Entry* all = static_cast<Entry*>(std::malloc(n * sizeof(Entry)));
    // The version still differs from the list's, so the next Sync tries again.
    if (!all) return false;
    size_t k = 0;
    // The bound on k keeps the writes inside the allocation, and k rather than n is then the
    // number of entries read.
    for (const LinkList::Node* node = list.FirstNode(); node && k < n; node = node->next, ++k) {
        all[k].node = const_cast<LinkList::Node*>(node);
        read_record(node, &all[k].offset, &all[k].new_byte);
    }
    // Stable, so that of two records for one offset the later in the list wins.
    std::stable_sort(all, all + k,
                     [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
    bool ok = true;
    Chunk* chunk = nullptr;
    for (size_t i = 0; i < k && ok; ++i) {
        // Skips an entry when the next has the same offset: of 5, 5, 9 the second 5 and the 9 are
        // kept.
        if (i + 1 < k && all[i + 1].offset == all[i].offset) continue;
        if (!chunk || chunk->count == rebuilt_fill) {
            chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
            ok = chunk && InsertChunk(used, chunk);
            if (!ok) {
                // A chunk that InsertChunk did not take belongs to no array, so Reset would miss
                // it. If malloc failed, this frees null, which does nothing.
                std::free(chunk);
                break;
            }
            chunk->count = 0;
        }
        chunk->entries[chunk->count++] = all[i];
        ++size;
    }
    std::free(all);
    if (!ok) {
        Reset();
        return false;
    }
    // InsertChunk left each last offset at 0. The version is set only after these are right, so a
    // failed build never counts as current.
    for (size_t c = 0; c < used; ++c) Touch(c);
    version = list.Version();
    return true;
}

void ChangeIndex::Locate(uint64_t offset, size_t* c, uint32_t* p) const {
    // The first chunk whose last entry is at or after offset.
    size_t lo = 0, hi = used;
    // With last offsets 10, 20, 30 and offset 15, the search settles on chunk 1, the first whose
    // last is not below 15.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (lasts[mid] < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    *c = lo;
    *p = 0;
    // In any other case the chunk's last entry is at or after offset, so p is below its count and
    // callers may read entries[p] unchecked.
    if (lo == used) return;
    const Entry* e = chunks[lo]->entries;
    *p = static_cast<uint32_t>(
        std::lower_bound(e, e + chunks[lo]->count, offset,
                         [](const Entry& a, uint64_t o) { return a.offset < o; }) -
        e);
}

bool ChangeIndex::InsertChunk(size_t at, Chunk* chunk) {
    if (used == capacity) {
        const size_t grown = capacity ? capacity * 2 : 16;
        Chunk** bigger = static_cast<Chunk**>(std::realloc(chunks, grown * sizeof(Chunk*)));
        if (!bigger) return false;
        // Stored at once, since realloc may have freed the old block. If the second realloc fails,
        // capacity keeps its old value and the next call grows both again.
        chunks = bigger;
        uint64_t* longer = static_cast<uint64_t*>(std::realloc(lasts, grown * sizeof(uint64_t)));
        if (!longer) return false;
        lasts = longer;
        capacity = grown;
    }
    std::memmove(chunks + at + 1, chunks + at, (used - at) * sizeof(Chunk*));
    std::memmove(lasts + at + 1, lasts + at, (used - at) * sizeof(uint64_t));
    chunks[at] = chunk;
    // Only a placeholder: the caller must fill the chunk and call Touch before the next Locate.
    lasts[at] = 0;
    ++used;
    return true;
}

void ChangeIndex::RemoveChunk(size_t at) {
    std::free(chunks[at]);
    std::memmove(chunks + at, chunks + at + 1, (used - at - 1) * sizeof(Chunk*));
    std::memmove(lasts + at, lasts + at + 1, (used - at - 1) * sizeof(uint64_t));
    --used;
}

void ChangeIndex::LocateAgain(uint64_t offset, size_t* c, uint32_t* p) const {
    if (hint && hint_offset == offset) {
        *c = hint_chunk;
        *p = hint_entry;
    } else {
        Locate(offset, c, p);
    }
    // Used once only, because the change that follows may move entries or chunks.
    hint = false;
}

LinkList::Node* ChangeIndex::Find(uint64_t offset) const {
    size_t c;
    uint32_t p;
    Locate(offset, &c, &p);
    // Set on a miss as well: the place found is then where Insert puts the new record.
    hint = true;
    hint_offset = offset;
    hint_chunk = c;
    hint_entry = p;
    if (c == used || chunks[c]->entries[p].offset != offset) return nullptr;
    return chunks[c]->entries[p].node;
}

// Does not look for an entry already at offset, so the caller must know there is none; a second
// would go in before the first.
bool ChangeIndex::Insert(uint64_t offset, LinkList::Node* node, uint8_t new_byte) {
    // Stale until the caller adopts the list, also when this fails half way.
    version = UINT64_MAX;
    if (used == 0) {
        hint = false;
        Chunk* chunk = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
        if (!chunk || !InsertChunk(0, chunk)) {
            std::free(chunk);
            return false;
        }
        chunk->count = 1;
        chunk->entries[0] = Entry{offset, node, new_byte};
        Touch(0);
        size = 1;
        return true;
    }
    size_t c;
    uint32_t p;
    LocateAgain(offset, &c, &p);
    if (c == used) {
        // Past every entry: the end of the last chunk.
        c = used - 1;
        p = chunks[c]->count;
    }
    Chunk* chunk = chunks[c];
    // InsertChunk may move the array of pointers but not the chunks themselves, so chunk stays
    // valid across the split.
    if (chunk->count == chunk_entries) {
        Chunk* upper = static_cast<Chunk*>(std::malloc(sizeof(Chunk)));
        if (!upper || !InsertChunk(c + 1, upper)) {
            std::free(upper);
            return false;
        }
        const uint32_t half = chunk_entries / 2;
        upper->count = chunk_entries - half;
        std::memcpy(upper->entries, chunk->entries + half, upper->count * sizeof(Entry));
        chunk->count = half;
        Touch(c);
        Touch(c + 1);
        // Both halves hold 64 entries. A p of 100 becomes 36 in the upper one, while 64 stays in
        // the lower as an append, which keeps the order too.
        if (p > half) {
            chunk = upper;
            p -= half;
            ++c;
        }
    }
    std::memmove(chunk->entries + p + 1, chunk->entries + p, (chunk->count - p) * sizeof(Entry));
    chunk->entries[p] = Entry{offset, node, new_byte};
    ++chunk->count;
    Touch(c);
    ++size;
    return true;
}

void ChangeIndex::Erase(uint64_t offset) {
    version = UINT64_MAX;
    size_t c;
    uint32_t p;
    LocateAgain(offset, &c, &p);
    if (c == used || chunks[c]->entries[p].offset != offset) return;
    Chunk* chunk = chunks[c];
    std::memmove(chunk->entries + p, chunk->entries + p + 1,
                 (chunk->count - p - 1) * sizeof(Entry));
    --size;
    // Touch reads the entry at count - 1, so an empty chunk has to be removed instead.
    if (--chunk->count == 0)
        RemoveChunk(c);
    else
        Touch(c);
}

void ChangeIndex::SetNewByte(uint64_t offset, uint8_t new_byte) {
    version = UINT64_MAX;
    size_t c;
    uint32_t p;
    LocateAgain(offset, &c, &p);
    if (c != used && chunks[c]->entries[p].offset == offset)
        chunks[c]->entries[p].new_byte = new_byte;
}

void ChangeIndex::Overlay(uint8_t* buffer, uint64_t offset, size_t count) const {
    size_t c;
    uint32_t p;
    Locate(offset, &c, &p);
    const uint64_t end = offset + count;
    // Only the first chunk starts part way in; later ones start at entry 0.
    for (; c < used; ++c, p = 0) {
        const Chunk* chunk = chunks[c];
        for (; p < chunk->count; ++p) {
            const Entry& e = chunk->entries[p];
            if (e.offset >= end) return;
            // The buffer starts at offset: for a block at 100, a change at 103 goes to buffer[3].
            buffer[e.offset - offset] = e.new_byte;
        }
    }
}

bool ChangeIndex::NextAt(uint64_t offset, uint64_t* at, uint8_t* new_byte) const {
    size_t c;
    uint32_t p;
    Locate(offset, &c, &p);
    if (c == used) return false;
    *at = chunks[c]->entries[p].offset;
    *new_byte = chunks[c]->entries[p].new_byte;
    return true;
}

// The position is a chunk and entry index, so it holds only until the index next changes. Past the
// last change it is chunk used, entry 0, which At refuses.
ChangeIndex::Position ChangeIndex::Seek(uint64_t offset) const {
    Position p{0, 0};
    Locate(offset, &p.chunk, &p.entry);
    return p;
}

bool ChangeIndex::At(Position p, uint64_t* offset, uint8_t* new_byte) const {
    if (p.chunk >= used) return false;
    *offset = chunks[p.chunk]->entries[p.entry].offset;
    *new_byte = chunks[p.chunk]->entries[p.entry].new_byte;
    return true;
}

void ChangeIndex::Advance(Position* p) const {
    if (p->chunk >= used) return;
    // Steps to the next chunk as soon as this one is used up, so the position is always on an
    // entry or past them all.
    if (++p->entry == chunks[p->chunk]->count) {
        ++p->chunk;
        p->entry = 0;
    }
}

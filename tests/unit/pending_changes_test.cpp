#include "editor/document/pending_changes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

struct Bytes {
    uint8_t old_byte;
    uint8_t new_byte;
};

// Every way of reading the store agrees with the model of offset -> (old, new).
void expect_matches(const PendingChanges& changes, const std::map<uint64_t, Bytes>& model,
                    uint64_t span) {
    ASSERT_EQ(changes.Count(), model.size());
    std::vector<uint8_t> seen(span, 0xEE), want(span, 0xEE);
    changes.Overlay(seen.data(), 0, span);
    for (const auto& [offset, bytes] : model) want[offset] = bytes.new_byte;
    ASSERT_EQ(seen, want);
    // A window that starts and ends between changes.
    std::vector<uint8_t> part(span / 3, 0xEE);
    changes.Overlay(part.data(), span / 3, part.size());
    EXPECT_EQ(0, std::memcmp(part.data(), want.data() + span / 3, part.size()));
    uint64_t at = 0;
    ChangeRecord record{};
    auto it = model.begin();
    while (changes.NextAt(at, &record)) {
        ASSERT_NE(it, model.end());
        EXPECT_EQ(record.offset, it->first);
        EXPECT_EQ(record.old_byte, it->second.old_byte);
        EXPECT_EQ(record.new_byte, it->second.new_byte);
        at = record.offset + 1;
        ++it;
    }
    EXPECT_EQ(it, model.end());
    // The walk in offset order sees the same changes.
    it = model.begin();
    uint64_t offset = 0;
    uint8_t new_byte = 0;
    for (PendingChanges::Position p = changes.Seek(0); changes.At(p, &offset, &new_byte);
         changes.Advance(&p), ++it) {
        ASSERT_NE(it, model.end());
        EXPECT_EQ(offset, it->first);
        EXPECT_EQ(new_byte, it->second.new_byte);
    }
    EXPECT_EQ(it, model.end());
}

} // namespace

// Edits as the document makes them, thousands of them so that chunks split and empty,
// against a plain map.
TEST(PendingChanges, FollowsEditsAcrossChunkSplits) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const uint64_t span = 5000;
        PendingChanges changes;
        std::map<uint64_t, Bytes> model;
        for (int step = 0; step < 20000; ++step) {
            const uint64_t offset = random() % span;
            const uint8_t byte = static_cast<uint8_t>(random());
            const ChangeRecord* found = changes.Find(offset);
            ASSERT_EQ(found != nullptr, model.count(offset) == 1);
            if (!found) {
                const uint8_t old_byte = static_cast<uint8_t>(byte ^ 0x5A);
                ASSERT_TRUE(changes.Insert(ChangeRecord{offset, old_byte, byte}));
                model[offset] = Bytes{old_byte, byte};
            } else if (random() % 3 == 0) {
                changes.Erase(offset);
                model.erase(offset);
            } else {
                // The record keeps the old byte of the first change.
                EXPECT_EQ(found->old_byte, model[offset].old_byte);
                changes.SetNewByte(offset, byte);
                model[offset].new_byte = byte;
            }
            if (step % 2500 == 0) expect_matches(changes, model, span);
        }
        expect_matches(changes, model, span);
    }
}

// A save drops the records it wrote, all below a point; a discard drops them all.
TEST(PendingChanges, EraseBeforeAndClear) {
    PendingChanges changes;
    std::map<uint64_t, Bytes> model;
    for (uint64_t o = 0; o < 1000; ++o) {
        const ChangeRecord r{(o * 7919) % 3000, 0, static_cast<uint8_t>(o | 1)};
        if (changes.Find(r.offset)) continue;
        ASSERT_TRUE(changes.Insert(r));
        model[r.offset] = Bytes{0, r.new_byte};
    }
    expect_matches(changes, model, 3000);

    // Cases: inside a chunk, on a chunk's first entry, below every record, past them all.
    for (uint64_t cut : {1234u, 0u, 1500u, 1501u, 2999u, 5000u}) {
        SCOPED_TRACE(cut);
        changes.EraseBefore(cut);
        model.erase(model.begin(), model.lower_bound(cut));
        expect_matches(changes, model, 3000);
    }
    EXPECT_EQ(changes.Count(), 0u);
    ASSERT_TRUE(changes.Insert(ChangeRecord{7, 1, 2}));
    ASSERT_NE(changes.Find(7), nullptr);
    changes.Clear();
    EXPECT_EQ(changes.Find(7), nullptr);
    expect_matches(changes, {}, 3000);
}

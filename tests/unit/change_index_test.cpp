#include "editor/change_index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

struct Rec {
    uint64_t offset;
    uint8_t new_byte;
};

void read_rec(const LinkList::Node* node, uint64_t* offset, uint8_t* new_byte) {
    Rec r;
    std::memcpy(&r, node->data, sizeof r);
    *offset = r.offset;
    *new_byte = r.new_byte;
}

// Every way of reading the index agrees with the model of offset -> new byte.
void expect_matches(const ChangeIndex& index, const std::map<uint64_t, uint8_t>& model,
                    uint64_t span) {
    ASSERT_EQ(index.Size(), model.size());
    std::vector<uint8_t> seen(span, 0xEE), want(span, 0xEE);
    index.Overlay(seen.data(), 0, span);
    for (const auto& [offset, byte] : model) want[offset] = byte;
    ASSERT_EQ(seen, want);
    // A window that starts and ends between changes.
    std::vector<uint8_t> part(span / 3, 0xEE);
    index.Overlay(part.data(), span / 3, part.size());
    EXPECT_EQ(0, std::memcmp(part.data(), want.data() + span / 3, part.size()));
    uint64_t at = 0, offset = 0;
    uint8_t byte = 0;
    auto it = model.begin();
    while (index.NextAt(at, &offset, &byte)) {
        ASSERT_NE(it, model.end());
        EXPECT_EQ(offset, it->first);
        EXPECT_EQ(byte, it->second);
        at = offset + 1;
        ++it;
    }
    EXPECT_EQ(it, model.end());
}

} // namespace

// Edits mirrored into the index as the editor does, thousands of them so that chunks split
// and empty, against a plain map.
TEST(ChangeIndex, FollowsMirroredEditsAcrossChunkSplits) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const uint64_t span = 5000;
        LinkList list;
        ChangeIndex index;
        std::map<uint64_t, uint8_t> model;
        ASSERT_TRUE(index.Sync(list, read_rec));
        for (int step = 0; step < 20000; ++step) {
            const uint64_t offset = random() % span;
            const uint8_t byte = static_cast<uint8_t>(random());
            LinkList::Node* node = index.Find(offset);
            ASSERT_EQ(node != nullptr, model.count(offset) == 1);
            if (!node) {
                Rec r{offset, byte};
                ASSERT_EQ(list.AddNew(&r, sizeof r), 0);
                ASSERT_TRUE(index.Insert(offset, list.CurrentNode(), byte));
                model[offset] = byte;
            } else if (random() % 3 == 0) {
                list.SetCurrent(node);
                list.RemoveCurrent();
                index.Erase(offset);
                model.erase(offset);
            } else {
                list.SetCurrent(node);
                Rec r{offset, byte};
                list.ReplaceCurrent(&r);
                index.SetNewByte(offset, byte);
                model[offset] = byte;
            }
            index.Adopt(list);
            if (step % 2500 == 0) expect_matches(index, model, span);
        }
        expect_matches(index, model, span);
        ASSERT_EQ(static_cast<size_t>(list.Count()), model.size());
    }
}

// Changes made to the list behind the index's back are picked up by the next Sync.
TEST(ChangeIndex, RebuildsAfterTheListChangedBehindIt) {
    LinkList list;
    ChangeIndex index;
    std::map<uint64_t, uint8_t> model;
    for (uint64_t o = 0; o < 1000; ++o) {
        Rec r{(o * 7919) % 3000, static_cast<uint8_t>(o)};
        list.Add(&r, sizeof r);
        model[r.offset] = r.new_byte;
    }
    ASSERT_TRUE(index.Sync(list, read_rec));
    expect_matches(index, model, 3000);

    // A save removes records from the front.
    for (int i = 0; i < 400; ++i) {
        list.First();
        Rec r;
        list.CopyCurrent(&r);
        model.erase(r.offset);
        list.RemoveCurrent();
    }
    ASSERT_TRUE(index.Sync(list, read_rec));
    expect_matches(index, model, 3000);
    list.First();
    EXPECT_EQ(index.Find(reinterpret_cast<Rec*>(list.Current())->offset), list.CurrentNode());

    // Two records for one offset: the later one wins, as when the list is walked in order.
    Rec again{(999 * 7919) % 3000, 0xAB};
    list.Add(&again, sizeof again);
    model[again.offset] = 0xAB;
    ASSERT_TRUE(index.Sync(list, read_rec));
    expect_matches(index, model, 3000);

    // A discard clears it.
    list.Clear();
    ASSERT_TRUE(index.Sync(list, read_rec));
    expect_matches(index, {}, 3000);
    EXPECT_EQ(index.Find(again.offset), nullptr);
}

/*
 * Scenario tests of listing every match of a search: Alt+A scans the file, keeps the offsets in a
 * HitList, colours the matches on the page and opens a box to choose one. A typical test opens a
 * byte buffer, sets a search, queues the keys the boxes will want and only then presses Alt+A,
 * because the box runs inside that key press. The checks read the stored hits, the cursor and the
 * recorded frames. Some tests call ScanAll directly to scan without the list box, and the last
 * exercises HitList alone.
 */
#include <string>

#include "console/keyboard.h"
#include "scenario/search_helpers.h"

namespace {

constexpr uint8_t hit_colour = 0x30;

class FindAll : public SearchTest {
  protected:
    // The attribute of byte pos of the page in the hex pane and in the character pane.
    std::pair<uint8_t, uint8_t> Colours(int pos) const {
        const memdev::Frame f = Screen();
        // A byte takes three cells in the hex pane and one in the character pane. With 20 bytes to
        // a row, byte 0x41 (65) is row 3, column 5, so it starts 15 cells into the hex pane and 5
        // into the other. pos counts from the top of the page, so it equals a file offset only
        // while the page starts at 0.
        const int per_row = ed->view.BytesPerRow();
        const int row = pos / per_row, col = pos % per_row;
        return {f.at(row, ed->view.HexColumn() + 3 * col).attr,
                f.at(row, ed->view.CharColumn() + col).attr};
    }
    // Reads up to Stored(), not Count(): past the list's capacity the count goes on while nothing
    // more can be read back.
    std::vector<uint64_t> Offsets() const {
        std::vector<uint64_t> v;
        for (size_t i = 0; i < ed->Hits().Stored(); ++i) v.push_back(ed->Hits().At(i));
        return v;
    }
};

TEST_F(FindAll, ListsEveryHitAndGoesToTheChosenOne) {
    // "aa" three times overlapping at 0x20, once at 0x90, once at the end of the file.
    std::vector<uint8_t> b = with(with(std::vector<uint8_t>(256, '.'), 0x20, "aaaa"), 0x90, "aa");
    b[254] = b[255] = 'a';
    ASSERT_EQ(Open(b), 0);
    SetString("aa");
    ed->GotoOffset(0x50);
    // The list opens at 0x90, the first hit from the cursor at 0x50, so one Down reaches 254 and
    // Enter goes there.
    Answer({key::down, key::enter});
    Press(key::alt_a);
    EXPECT_EQ(Offsets(), (std::vector<uint64_t>{0x20, 0x21, 0x22, 0x90, 254}));
    EXPECT_TRUE(ed->HitsShown());
    const memdev::Frame* box = memdev::find_frame("All Hits");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("5 hits"));
    EXPECT_TRUE(box->contains("               90h              144"));
    EXPECT_TRUE(box->contains("               feh              254"));
    EXPECT_EQ(ed->CursorOffset(), 254u) << "the list opens on the first hit after the cursor";

    // The visible hits in their colour, the cursor's byte in its own.
    EXPECT_EQ(Colours(0x20), std::make_pair(hit_colour, hit_colour));
    // The last overlapping hit, at 0x22, covers 0x22 and 0x23, so the colour must end before 0x24.
    EXPECT_EQ(Colours(0x23).first, hit_colour);
    EXPECT_NE(Colours(0x24).first, hit_colour);
    EXPECT_EQ(Colours(0x91).first, hit_colour);
    EXPECT_NE(Colours(254).first, hit_colour) << "the cursor";
    EXPECT_EQ(Colours(255).first, hit_colour);

    Press(key::esc);
    EXPECT_NE(Colours(0x20).first, hit_colour);
    EXPECT_EQ(Screen().at(24, 0).ch, ' ') << "Esc took the colours, and did not ask to leave";
    EXPECT_EQ(memdev::find_frame("Exit"), nullptr);
}

TEST_F(FindAll, AnEditTakesTheColours) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(256, '.'), 0x40, "key")), 0);
    SetString("key");
    Answer({key::esc});
    Press(key::alt_a);
    EXPECT_EQ(Colours(0x41).first, hit_colour);
    // Two hex digits make one changed byte, and that is enough to drop the colours of all hits.
    Keys({'4', '1'});
    EXPECT_NE(Colours(0x41).first, hit_colour);
    EXPECT_FALSE(ed->HitsShown());
}

// With an offset column before the hex, the colours stay on the hits' own cells.
TEST_F(FindAll, EveryLayoutColoursTheHitsCells) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(256, '.'), 0x40, "key")), 0);
    SetString("key");
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        Answer({key::esc});
        Press(key::alt_a);
        EXPECT_EQ(Colours(0x41), std::make_pair(hit_colour, hit_colour));
        EXPECT_NE(Colours(0x43).first, hit_colour);
        // Colours() asks the view for its columns, so the same checks hold after each change of
        // layout; the next round scans again.
        ed->NextLayout();
        ed->Render();
    }
}

TEST_F(FindAll, WithoutAStringTheSearchBoxOpens) {
    ASSERT_EQ(Open(with(std::vector<uint8_t>(4096, 0), 3000, "MZ")), 0);
    // 4d 5a are the bytes of "MZ". The first Enter accepts the search box, the second takes the
    // only hit in the list.
    Answer({'4', 'd', '5', 'a', key::enter, key::enter});
    Press(key::alt_a);
    EXPECT_NE(memdev::find_frame("Search For:"), nullptr);
    EXPECT_EQ(Offsets(), (std::vector<uint64_t>{3000}));
    EXPECT_EQ(ed->CursorOffset(), 3000u);
}

TEST_F(FindAll, NoHitIsStringNotFound) {
    ASSERT_EQ(Open(std::vector<uint8_t>(300, 1)), 0);
    SetString("zz");
    Answer({key::enter});
    Press(key::alt_a);
    EXPECT_TRUE(NotFoundShown());
    EXPECT_EQ(memdev::find_frame("All Hits"), nullptr);
    EXPECT_FALSE(ed->HitsShown());
}

// Hits across block and mapping edges, in pending changes, and masked: the mapped file and
// the read blocks agree.
TEST_F(FindAll, MappedAndReadBlocksFindTheSame) {
    std::vector<uint8_t> b(300000, 'W');
    for (size_t at : {0u, 64996u, 65010u, 129994u, 200000u, 299996u})
        std::memcpy(b.data() + at, "WXYZ", 4);
    // The same edits and search run with a window larger than the 300000-byte file, with one that
    // covers it only in several pieces, and with 0.
    for (uint64_t window : {uint64_t{64} << 20, uint64_t{131072}, uint64_t{0}}) {
        SCOPED_TRACE(window);
        ASSERT_EQ(Open(b), 0);
        ed->search_window = window;
        ed->GotoOffset(100000);
        Keys({'5', '8'}); // X at 100000
        ed->GotoOffset(200001);
        Keys({'0', '0'}); // unmakes the hit at 200000
        // A mask byte of 0 asks for an exact match and 0xFF accepts any value, so the pattern is
        // W, X, anything, Z.
        ed->SetSearchMask(std::vector<uint8_t>{'W', 'X', 0, 'Z'},
                          std::vector<uint8_t>{0, 0, 0xFF, 0});
        ed->GotoOffset(100002);
        Keys({'5', 'a'}); // ... and Z at 100003
        ed->ScanAll();
        // 99999 is a hit made only of pending changes and old bytes: W was there, X was typed at
        // 100000, 100001 is masked and Z was typed at 100002. 299996 ends exactly at the end of
        // the file.
        EXPECT_EQ(Offsets(), (std::vector<uint64_t>{0, 64996, 65010, 99999, 129994, 299996}));
    }
}

TEST_F(FindAll, EscStopsALongRunWithTheHitsSoFar) {
    ASSERT_EQ(Open(std::vector<uint8_t>(400000, 'q')), 0);
    SetString("q");
    // Esc for the run, Esc for the box.
    Answer({key::esc, key::esc});
    Press(key::alt_a);
    EXPECT_GT(ed->Hits().Count(), 0u);
    EXPECT_LT(ed->Hits().Count(), 400000u);
    const memdev::Frame* box = memdev::find_frame("All Hits");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Stopped by Esc: " + std::to_string(ed->Hits().Count()) + " hits"));
}

TEST_F(FindAll, PastTheListsRoomTheHitsAreCounted) {
    const size_t n = HitList::capacity + 100;
    ASSERT_EQ(Open(std::vector<uint8_t>(n, 0x42)), 0);
    SetString("B");
    ed->ScanAll();
    // Queued after ScanAll has returned, so the scan, which watches for Esc while it runs, cannot
    // take these keys from the box.
    Answer({key::end, key::enter});
    ed->HitsBox();
    EXPECT_EQ(ed->Hits().Count(), n);
    EXPECT_EQ(ed->Hits().Stored(), HitList::capacity);
    EXPECT_NE(memdev::find_frame("2000100 hits, the first 2000000 listed"), nullptr);
    EXPECT_EQ(ed->CursorOffset(), HitList::capacity - 1) << "End chose the last one listed";
    // For 2000000 entries 16 MiB is a little over eight bytes each.
    EXPECT_LT(ed->Hits().Bytes(), size_t{16} << 20);
}

TEST(HitList, KeepsOffsetsPastFourGiB) {
    HitList list;
    // Offsets on both sides of the 32-bit limit, then a jump from 0x1... to 0x3... that leaves out
    // a whole 4 GiB range.
    const uint64_t offsets[] = {5, 0xFFFFFFFF, 0x100000000, 0x100000007, 0x300000001};
    for (uint64_t o : offsets) list.Add(o);
    ASSERT_EQ(list.Stored(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(list.At(i), offsets[i]);
    // FirstFrom gives the index of the first entry not below its argument, 6 giving index 1
    // (0xFFFFFFFF), and Stored() when there is none.
    EXPECT_EQ(list.FirstFrom(0), 0u);
    EXPECT_EQ(list.FirstFrom(6), 1u);
    EXPECT_EQ(list.FirstFrom(0x100000001), 3u);
    EXPECT_EQ(list.FirstFrom(0x300000002), 5u);
}

} // namespace

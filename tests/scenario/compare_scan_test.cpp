#include <algorithm>
#include <ctime>
#include <filesystem>
#include <random>
#include <set>
#include <system_error>
#include <vector>

#include "console/keyboard.h"
#include "support/editor_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* none_line = "No more differences";

class CompareScan : public EditorTest {
  protected:
    // The edited file and the one it is compared with, both in the test's folder.
    void OpenBoth(const Bytes& edited, const Bytes& compared) {
        other = dir->file("other.bin");
        write_file(other, compared);
        ASSERT_EQ(Open(edited), 0);
        ASSERT_TRUE(ed->StartComparison(other.c_str()));
    }
    // F6 (Shift+F6 backward) that must find nothing: the box is answered and the cursor stays.
    void ExpectNone(uint16_t code) {
        const file_offset at = ed->CursorOffset();
        memdev::clear_frames();
        Answer({key::enter});
        Press(code);
        const memdev::Frame* box = memdev::find_frame(none_line);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->contains("Compare"));
        EXPECT_EQ(ed->CursorOffset(), at);
        EXPECT_FALSE(Screen().contains(none_line)) << "the box is gone after Enter";
    }
    void TypeHex(file_offset at, uint16_t high, uint16_t low) {
        ed->GotoOffset(at);
        Keys({high, low});
    }

    std::string other;
};

// Isolated differences at odd offsets, in a file of random bytes: no two make one run.
TEST_F(CompareScan, F6StepsThroughTenThousandScatteredDifferencesInOrderAndShiftF6Back) {
    std::mt19937 random(2026);
    Bytes first(400000);
    for (uint8_t& b : first) b = static_cast<uint8_t>(random());
    std::set<file_offset> picked;
    while (picked.size() < 10000) picked.insert(2 * (random() % (first.size() / 2)) + 1);
    Bytes second = first;
    for (file_offset at : picked)
        second[at] = static_cast<uint8_t>(second[at] ^ (1 + random() % 255));
    const std::vector<file_offset> want(picked.begin(), picked.end());
    OpenBoth(first, second);

    for (size_t k = 0; k < want.size(); ++k) {
        Press(key::f6);
        ASSERT_EQ(ed->CursorOffset(), want[k]) << "difference " << k;
    }
    ExpectNone(key::f6);
    for (size_t k = want.size() - 1; k-- > 0;) {
        Press(key::shift_f6);
        ASSERT_EQ(ed->CursorOffset(), want[k]) << "difference " << k;
    }
    ExpectNone(key::shift_f6);
    EXPECT_EQ(Disk(), first) << "only read";
    EXPECT_EQ(read_file(other), second);
}

// The edited file's pending changes are what is compared: an edit makes a difference, and
// one that gives a byte the compared file's value takes one away.
TEST_F(CompareScan, PendingChangesAreCompared) {
    Bytes second(3000, 0x00);
    second[2000] = 0x41;
    OpenBoth(Bytes(3000, 0x00), second);
    Press(key::f6);
    EXPECT_EQ(ed->CursorOffset(), 2000u);

    TypeHex(2000, '4', '1');
    ASSERT_EQ(ed->Doc().ChangeCount(), 1u);
    ed->GotoOffset(0);
    ExpectNone(key::f6);

    TypeHex(1200, '7', 'f');
    ed->GotoOffset(0);
    Press(key::f6);
    EXPECT_EQ(ed->CursorOffset(), 1200u) << "the typed byte";
    ExpectNone(key::f6);
    ed->GotoOffset(2999);
    Press(key::shift_f6);
    EXPECT_EQ(ed->CursorOffset(), 1200u);

    TypeHex(1200, '0', '0');
    EXPECT_EQ(ed->Doc().ChangeCount(), 1u) << "the byte holds its file value again";
    ed->GotoOffset(0);
    ExpectNone(key::f6);
    EXPECT_EQ(Disk(), Bytes(3000, 0x00)) << "nothing saved";
}

// Where the lengths differ, the shorter file's end is a stop of its own, also right after
// differing bytes; past the edited file's last byte it is the end position.
TEST_F(CompareScan, TheEndOfTheShorterFileIsADifference) {
    struct Case {
        const char* name;
        size_t edited;
        size_t compared;
        std::vector<file_offset> forward;
        // From the edited file's end position.
        std::vector<file_offset> backward;
    };
    const Case cases[] = {
        {"the edited file is longer", 1000, 600, {100, 600}, {600, 100}},
        {"the compared file is longer", 600, 1000, {100, 600}, {100}},
        // The cursor starts on the only difference.
        {"the compared file is empty", 600, 0, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes edited(c.edited, 0x20), compared(c.compared, 0x20);
        // A run of differing bytes up to the shorter end.
        for (size_t i = 100; i < std::min(c.edited, c.compared); ++i) edited[i] = 0x21;
        OpenBoth(edited, compared);
        for (file_offset stop : c.forward) {
            Press(key::f6);
            EXPECT_EQ(ed->CursorOffset(), stop);
        }
        ExpectNone(key::f6);
        ed->GotoOffset(c.edited);
        for (file_offset stop : c.backward) {
            Press(key::shift_f6);
            EXPECT_EQ(ed->CursorOffset(), stop);
        }
        ExpectNone(key::shift_f6);
        ed->RestoreConsole();
    }
}

TEST_F(CompareScan, WithoutAComparedFileF6SaysSo) {
    ASSERT_EQ(Open(Bytes(100, 1)), 0);
    ed->GotoOffset(40);
    for (uint16_t code : {uint16_t{key::f6}, uint16_t{key::shift_f6}}) {
        memdev::clear_frames();
        Answer({key::enter});
        Press(code);
        EXPECT_NE(memdev::find_frame("No file is being compared"), nullptr);
        EXPECT_EQ(ed->CursorOffset(), 40u);
    }
    // Closed again, it is the same.
    write_file(dir->file("other.bin"), Bytes(100, 2));
    ASSERT_TRUE(ed->StartComparison(dir->file("other.bin").c_str()));
    ed->EndComparison();
    memdev::clear_frames();
    Answer({key::enter});
    Press(key::f6);
    EXPECT_NE(memdev::find_frame("No file is being compared"), nullptr);
}

// As after F4: a block marked with Shift ends, and the cursor goes to the difference.
TEST_F(CompareScan, AMarkedBlockEndsAtF6) {
    Bytes second(500, 0);
    second[300] = 1;
    OpenBoth(Bytes(500, 0), second);
    Press(key::right, control_flag::shift);
    Press(key::right, control_flag::shift);
    ASSERT_TRUE(ed->view.Marking());
    Press(key::f6);
    EXPECT_FALSE(ed->view.Marking());
    EXPECT_EQ(ed->CursorOffset(), 300u);
    Press(key::right, control_flag::shift);
    EXPECT_TRUE(ed->view.Marking());
    EXPECT_EQ(ed->view.BlockStart(), 300u) << "a new block starts where F6 left the cursor";
}

// Another program cuts a file short while it is compared: the read that fails is told with
// the file's name, and the cursor stays.
TEST_F(CompareScan, AFileCutShortUnderTheComparisonIsTold) {
    for (bool edited_file : {false, true}) {
        SCOPED_TRACE(edited_file ? "the edited file" : "the compared file");
        Bytes second(200000, 7);
        second[150000] = 8;
        OpenBoth(Bytes(200000, 7), second);
        ed->GotoOffset(10);
        // Short of the first block read, before any look for a key.
        std::error_code error;
        std::filesystem::resize_file(edited_file ? path : other, 30000, error);
        // A system that keeps an open file from being cut short has no such fault to show.
        if (error) GTEST_SKIP() << "the file could not be cut short: " << error.message();
        memdev::clear_frames();
        Answer({key::enter});
        Press(key::f6);
        const memdev::Frame* box = memdev::find_frame("Unable to read this file");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->contains(edited_file ? "data.bin" : "other.bin"));
        EXPECT_EQ(ed->CursorOffset(), 10u);
        if (edited_file) {
            EXPECT_EQ(ed->Doc().Size(), 30000u) << "measured again";
        }
        ed->RestoreConsole();
    }
}

// A clock that moves on by a second at every look: the box shows at the second block.
int ticks = 0;
std::time_t ticking_clock() {
    return 1000 + ticks++;
}

bool esc_queued = false;
void esc_once_boxed(void*) {
    if (!esc_queued && memdev::grid().contains("Comparing...")) {
        memdev::queue_key(key::esc);
        esc_queued = true;
    }
}

// A long scan shows the progress box; Esc there stops it where it was.
TEST_F(CompareScan, ALongScanShowsItsBoxAndEscStopsIt) {
    constexpr size_t size = size_t{8} << 20;
    Bytes second(size, 0x33);
    second[size - 1] = 0x34;
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc ? "Esc in the box" : "to the end");
        OpenBoth(Bytes(size, 0x33), second);
        ticks = 0;
        ed->clock = ticking_clock;
        esc_queued = false;
        if (esc) memdev::on_input_check(esc_once_boxed, nullptr);
        memdev::clear_frames();
        Press(key::f6);
        const memdev::Frame* box = memdev::find_frame("Comparing...");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->contains("%"));
        EXPECT_FALSE(Screen().contains("Comparing...")) << "the box is gone at the end";
        EXPECT_EQ(ed->CursorOffset(), esc ? 0u : size - 1);
        EXPECT_EQ(esc_queued, esc);
        EXPECT_EQ(memdev::find_frame(none_line), nullptr) << "a stop is no answer";
        EXPECT_EQ(memdev::pending(), 0u) << "the Esc was taken";
        memdev::on_input_check(nullptr, nullptr);
        ed->RestoreConsole();
    }
}

} // namespace

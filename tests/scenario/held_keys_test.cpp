// Keys that are already waiting are handled before the page is drawn again: on the
// scripted clock of the memory device, which frames the program presents for a burst of
// keys, a held key, a pasted answer in a box and a storm of size changes.
#include "support/editor_fixture.h"

#include <string>

#include "console/keyboard.h"

namespace {

class HeldKeys : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_EQ(Open(pattern_bytes(200000)), 0);
        memdev::pace_frames(16, 16);
        // The page at rest, presented before the keys come.
        ed->Render();
        the_keyboard().poll();
        rest = memdev::frames().back();
        memdev::clear_frames();
        start = memdev::clock_ms();
    }

    // The main loop's turns, each taking turn_ms on the clock, for the keys queued and
    // one turn more, which presents what they left and then waits until a key typed a
    // while later; that key is handled too.
    void RunKeys(int keys, int turn_ms) {
        for (int i = 0; i < keys; ++i) {
            memdev::advance_clock(turn_ms);
            ASSERT_EQ(ed->Turn(), DispatchResult::go_on);
        }
        memdev::schedule_key(memdev::clock_ms() + 1000, key::home);
        ASSERT_EQ(ed->Turn(), DispatchResult::go_on); // presents, then waits for Home
        ASSERT_EQ(memdev::scheduled(), 0u);
        before_home = Presented();
        ASSERT_EQ(ed->Turn(), DispatchResult::go_on); // Home
    }

    // The offset the status row of a frame shows.
    static long Offset(const memdev::Frame& f) { return std::stol(f.text(f.rows - 1, 4, 12)); }

    // The frame a full repaint of the state now would show.
    memdev::Frame Drawn() {
        ed->Render();
        return memdev::grid();
    }

    // The frames presented since the page at rest, but for that page sent again unchanged
    // (which the terminal is sent no byte for).
    std::vector<memdev::Frame> Presented() const {
        std::vector<memdev::Frame> shown;
        for (const memdev::Frame& f : memdev::frames())
            if (!(shown.empty() && Same(f, rest))) shown.push_back(f);
        return shown;
    }
    static bool Same(const memdev::Frame& a, const memdev::Frame& b) {
        if (a.cols != b.cols || a.rows != b.rows || a.cursor_row != b.cursor_row ||
            a.cursor_col != b.cursor_col || a.cursor_size != b.cursor_size)
            return false;
        for (int r = 0; r < a.rows; ++r)
            for (int c = 0; c < a.cols; ++c)
                if (a.at(r, c).ch != b.at(r, c).ch || a.at(r, c).attr != b.at(r, c).attr)
                    return false;
        return true;
    }

    memdev::Frame rest;
    uint64_t start = 0;
    std::vector<memdev::Frame> before_home;
};

TEST_F(HeldKeys, ABurstOfPageDownsPresentsOnlyTheLastPage) {
    for (int i = 0; i < 100; ++i) memdev::queue_key(key::page_down);
    RunKeys(100, 0);
    ASSERT_EQ(before_home.size(), 1u) << "one frame for the hundred keys";
    // A page down moves the page by all its rows but one.
    EXPECT_EQ(ed->CursorOffset(), 100u * 460u);
    EXPECT_EQ(Offset(before_home[0]), 100 * 460);
}

TEST_F(HeldKeys, AHeldKeyStillShowsMovementEverySixteenMilliseconds) {
    for (int i = 0; i < 100; ++i) memdev::queue_key(key::page_down);
    RunKeys(100, 3);
    // A change waits at most 16 ms from the turn after the last frame, and the turn it
    // falls due in.
    ASSERT_GE(before_home.size(), 100u * 3u / 22u);
    ASSERT_LE(before_home.size(), 100u * 3u / 16u + 2u);
    uint64_t last = start;
    long offset = 0;
    for (const memdev::Frame& f : before_home) {
        EXPECT_LE(f.presented_at - last, 16u + 2u * 3u);
        EXPECT_GT(Offset(f), offset) << "every frame shows a later page";
        EXPECT_EQ(Offset(f) % 460, 0);
        last = f.presented_at;
        offset = Offset(f);
    }
    EXPECT_EQ(offset, 100 * 460) << "the last frame shows where the keys ended";
}

TEST_F(HeldKeys, KeysTypedOneByOneAreEachShown) {
    for (int i = 0; i < 5; ++i) {
        memdev::schedule_key(memdev::clock_ms() + 40u * static_cast<unsigned>(i) + 40u,
                             key::page_down);
    }
    // Each key comes after the frame before it was presented.
    for (int i = 0; i < 10; ++i) ASSERT_EQ(ed->Turn(), DispatchResult::go_on);
    RunKeys(0, 0);
    const std::vector<memdev::Frame> shown = before_home;
    ASSERT_EQ(shown.size(), 5u);
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(Offset(shown[i]), static_cast<long>(460 * (i + 1)));
}

TEST_F(HeldKeys, TheFramePresentedIsTheOneAFullRepaintDraws) {
    for (uint16_t k : {key::right, key::down, key::page_down, key::tab, key::end})
        memdev::queue_key(k);
    RunKeys(5, 0);
    ASSERT_EQ(before_home.size(), 1u);
    memdev::schedule_key(memdev::clock_ms() + 1000, key::home);
    ed->Turn(); // nothing waits: Home's page goes out
    ASSERT_FALSE(memdev::frames().empty());
    const memdev::Frame shown = memdev::frames().back();
    const memdev::Frame drawn = Drawn();
    EXPECT_EQ(shown.text(24), drawn.text(24));
    for (int r = 0; r < drawn.rows; ++r) EXPECT_EQ(shown.text(r), drawn.text(r)) << r;
    EXPECT_EQ(shown.cursor_row, drawn.cursor_row);
    EXPECT_EQ(shown.cursor_col, drawn.cursor_col);
}

TEST_F(HeldKeys, AnAnswerPastedIntoABoxShowsNoneOfItsSteps) {
    memdev::queue_key(key::f2);
    memdev::queue_text("5000");
    memdev::queue_key(key::enter);
    RunKeys(1, 0);
    EXPECT_EQ(ed->CursorOffset(), 5000u - 5000u % 20u);
    EXPECT_EQ(memdev::find_frame("Location:"), nullptr);
    ASSERT_EQ(before_home.size(), 1u);
    EXPECT_EQ(Offset(before_home[0]), 5000);
}

TEST_F(HeldKeys, AnAnswerTypedIntoABoxShowsTheBox) {
    memdev::queue_key(key::f2);
    memdev::schedule_key(memdev::clock_ms() + 1000, key::esc);
    ed->Turn(); // the box waits for the answer: it is shown
    ASSERT_NE(memdev::find_frame("Location:"), nullptr);
}

TEST_F(HeldKeys, AStormOfSizeChangesPresentsOnceTheSizeHasSettled) {
    memdev::schedule_resize(start + 5, 81, 25);
    memdev::schedule_resize(start + 10, 90, 27);
    memdev::schedule_resize(start + 15, 100, 30);
    memdev::schedule_key(start + 500, key::right);
    while (memdev::scheduled() > 0) ASSERT_EQ(ed->Turn(), DispatchResult::go_on);
    const std::vector<memdev::Frame> shown = Presented();
    ASSERT_EQ(shown.size(), 1u) << "no frame for the sizes it passed through";
    const memdev::Frame& f = shown[0];
    EXPECT_EQ(f.cols, 100);
    EXPECT_EQ(f.rows, 30);
    EXPECT_EQ(f.presented_at, start + 15 + 16) << "once the size stayed for 16 ms";
}

TEST_F(HeldKeys, WithoutPacingEveryFrameIsPresented) {
    memdev::pace_frames(0, 0);
    for (int i = 0; i < 10; ++i) memdev::queue_key(key::page_down);
    RunKeys(10, 0);
    ASSERT_EQ(before_home.size(), 10u);
}

} // namespace

#include "scenario/search_helpers.h"

#include <ctime>
#include <vector>

#include "console/keyboard.h"

namespace {

// A clock driven by the work itself: each look for a key without waiting (between two
// blocks) moves it on by hundredths of a second, so a test says how long a block takes.
int checks = 0;
int hundredths_per_check = 0;

std::time_t block_clock() {
    return 1000 + checks * hundredths_per_check / 100;
}

class ProgressClock : public SearchTest {
  protected:
    void UseClock(int hundredths) {
        checks = 0;
        hundredths_per_check = hundredths;
        memdev::on_input_check([](void*) { ++checks; }, nullptr);
        ed->clock = block_clock;
    }
};

// Twenty blocks to search, the string at the end: the search runs through them all.
constexpr size_t long_size = 20 * 65000;
std::vector<uint8_t> long_file() {
    return with(std::vector<uint8_t>(long_size, '.'), long_size - 10, "END");
}

// The box shows once the operation has run past a second, whole seconds as the clock tells
// them, and not before; the search goes on underneath it to the same end.
TEST_F(ProgressClock, TheSearchBoxShowsOnlyPastOneSecond) {
    // The clock counts every look for a key; the search makes one a block, 21 in all.
    struct Case {
        const char* name;
        int hundredths;
        bool boxed;
    };
    const Case cases[] = {
        {"a clock that stands still", 0, false},
        {"the clock moves on by one second", 7, false},
        {"four seconds in all", 20, true},
        {"a second a block", 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(long_file()), 0);
        UseClock(c.hundredths);
        SetString("END");
        memdev::clear_frames();
        Press(key::f4);
        EXPECT_EQ(ed->CursorOffset(), long_size - 10);
        const memdev::Frame* box = memdev::find_frame("Searching...");
        EXPECT_EQ(box != nullptr, c.boxed);
        if (box) {
            EXPECT_TRUE(box->contains("%")) << "the box shows how far the search got";
        }
        EXPECT_FALSE(Screen().contains("Searching...")) << "the box is gone at the end";
        EXPECT_FALSE(NotFoundShown());
        ed->RestoreConsole();
    }
}

// A replace of every hit has the same box, with its own title.
TEST_F(ProgressClock, ReplacingAllShowsItsBoxPastOneSecond) {
    for (bool late : {false, true}) {
        SCOPED_TRACE(late ? "past a second" : "within a second");
        ASSERT_EQ(
            Open(with(with(std::vector<uint8_t>(long_size, '.'), 10, "ab"), long_size - 10, "ab")),
            0);
        UseClock(late ? 20 : 4);
        memdev::clear_frames();
        // Both strings typed as characters, then All at the first hit.
        Answer({key::tab, 'a', 'b', key::enter, 'c', 'd', key::enter, 'A'});
        Press(key::alt_r);
        EXPECT_EQ(memdev::find_frame("Replacing...") != nullptr, late);
        EXPECT_EQ(ed->Doc().ChangeCount(), 4u) << "both hits replaced";
        ed->RestoreConsole();
    }
}

} // namespace

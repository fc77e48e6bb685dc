#include "support/editor_fixture.h"

#include <string>

#include "console/keyboard.h"

// A window below the editor's minimum: the grid stays 50x20 and the terminal shows its
// top-left 48x4. Every box must be there, and its keys act as it shows them.
namespace {

constexpr int window_cols = 48, window_rows = 4;
static_assert(window_rows < 20 && window_cols < 50, "below the editor's minimum");

using SmallWindow = EditorTest;

bool seen_in(const memdev::Frame& f, const std::string& text) {
    return memdev::on_window(f).contains(text);
}

// The last frame holding the text where the window shows it.
const memdev::Frame* seen_frame(const std::string& text) {
    const auto& frames = memdev::frames();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (seen_in(*it, text)) return &*it;
    return nullptr;
}

TEST_F(SmallWindow, ThePastePromptAndItsFailureAreOnTheWindow) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes, window_cols, window_rows), 0);
    ASSERT_EQ(con_rows(), 20);
    // The default name, which does not exist: the prompt, then the failure box.
    Answer({key::enter, key::enter});
    Press(key::ctrl_v);
    const memdev::Frame* prompt = seen_frame("Select Paste File");
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(seen_in(*prompt, "File: Nibla32.clp"));
    EXPECT_TRUE(seen_in(*prompt, "Enter"));
    EXPECT_TRUE(seen_in(*prompt, "Cancel"));
    EXPECT_EQ(memdev::on_window(*prompt).cursor_row, 1);
    const memdev::Frame* failure = seen_frame("Block Paste");
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(seen_in(*failure, "Unable to read this paste file"));
    EXPECT_TRUE(seen_in(*failure, "OK"));
    EXPECT_EQ(memdev::pending(), 0u);
    EXPECT_EQ(Disk(), bytes);
    EXPECT_TRUE(work_files_in(dir->path()).empty());

    // Esc cancels the prompt as it says: no failure box follows.
    memdev::clear_frames();
    Answer({key::esc});
    Press(key::ctrl_v);
    EXPECT_NE(seen_frame("Select Paste File"), nullptr);
    EXPECT_EQ(memdev::find_frame("Block Paste"), nullptr);
    EXPECT_EQ(memdev::pending(), 0u);
}

TEST_F(SmallWindow, LeavingWithAChangeAsksOnTheWindowAndEscStays) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0), window_cols, window_rows), 0);
    Keys({'4', '1'});
    Answer({key::esc});
    EXPECT_EQ(Press(key::alt_x), 0);
    // Four rows: the title and the three buttons, which say it all.
    const memdev::Frame* ask = seen_frame("Confirm Save");
    ASSERT_NE(ask, nullptr);
    for (const char* button : {"Yes, save changes", "No, discard changes", "Cancel"})
        EXPECT_TRUE(seen_in(*ask, button)) << button;
    EXPECT_EQ(ed->Doc().ChangeCount(), 1);
    EXPECT_EQ(memdev::pending(), 0u);
    // The page comes back whole: the top row holds the change again.
    EXPECT_EQ(Screen().text(0, 0, 5), "41 00");
}

} // namespace

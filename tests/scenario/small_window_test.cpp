#include "support/editor_fixture.h"

#include <string>
#include <utility>
#include <vector>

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

// The search boxes draw their strings themselves, through the box: a squeezed box keeps the
// character row of each string after its title, and the cursor on it, where the hex rows
// are left out.
TEST_F(SmallWindow, TheSearchBoxesShowWhatIsTyped) {
    struct Case {
        const char* name;
        uint16_t command;
        std::vector<uint16_t> keys;
        // What the window shows, by row: its text from column, and the cursor.
        std::vector<std::pair<int, std::string>> rows;
        int column;
        int cursor_row, cursor_col;
    };
    const Case cases[] = {
        // 40 columns from column 4; the buttons Tab and Alt C follow, Alt C with its answer.
        {"search, characters", key::f3, {key::tab, 'A', 'B'}, {{0, "Search"}, {1, "AB "}}, 7, 1, 9},
        // Hex digits show in the character row as the byte they make.
        {"search, hex", key::f3, {'4', '1', '4'}, {{1, "A"}}, 7, 1, 8},
        {"search, hex then characters",
         key::f3,
         {'4', '1', key::tab, 'B'},
         {{1, "AB"}, {3, "Alt C"}},
         7,
         1,
         9},
        // 49 columns from column 0: both strings, the one typed into holding the cursor.
        {"replace",
         key::alt_r,
         {key::tab, 'C', 'D', key::enter, 'E', 'F'},
         {{0, " Replace"}, {1, "   CD "}, {2, "   EF "}},
         0,
         2,
         5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(pattern_bytes(100), window_cols, window_rows), 0);
        ed->SetIgnoreCase(false);
        memdev::clear_frames();
        for (uint16_t k : c.keys) memdev::queue_key(k);
        memdev::queue_key(key::esc);
        Press(c.command);
        // The last frame of the box: the one it waited in for Esc.
        const memdev::Frame* last = seen_frame(c.command == key::f3 ? " Search " : " Replace ");
        ASSERT_NE(last, nullptr);
        const memdev::Frame w = memdev::on_window(*last);
        for (const auto& [row, text] : c.rows) {
            const int at = row == 0 || text.rfind("Alt", 0) == 0 ? -1 : c.column;
            if (at < 0) {
                EXPECT_NE(w.text(row).find(text), std::string::npos) << row << ": " << w.text(row);
            } else {
                EXPECT_EQ(w.text(row, at, static_cast<int>(text.size())), text) << w.text(row);
            }
        }
        EXPECT_EQ(w.cursor_row, c.cursor_row);
        EXPECT_EQ(w.cursor_col, c.cursor_col);
        // The case answer is drawn over its button where the window shows it: Yes, not the
        // button's own "No".
        for (int r = 0; r < w.rows; ++r) {
            if (w.text(r).find("Alt C") == std::string::npos) continue;
            EXPECT_NE(w.text(r).find("Case Sensitive?: Ye"), std::string::npos) << w.text(r);
        }
        ed->RestoreConsole();
        ed.reset();
    }
}

} // namespace

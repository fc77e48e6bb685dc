
#include <filesystem>
#include <fstream>

#include "scenario/fileops_helpers.h"

namespace {

namespace fs = std::filesystem;
using fileops::answer_count;
using fileops::answer_name;

constexpr const char* changed_line = "This file changed since its bookmarks were set";

class BookmarkTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        state = dir->file("state");
        // The state folder of each system, here in the test's folder.
#ifdef _WIN32
        state_env = std::make_unique<ScopedEnv>("LOCALAPPDATA", state.c_str());
#else
        state_env = std::make_unique<ScopedEnv>("XDG_STATE_HOME", state.c_str());
#endif
    }
    void TearDown() override {
        EditorTest::TearDown();
        state_env.reset();
    }
    // Alt+B at offset, the note typed into the box, Enter.
    void Mark(file_offset offset, const std::string& note) {
        ed->GotoOffset(offset);
        memdev::queue_text(note.c_str());
        memdev::queue_key(key::enter);
        Press(key::alt_b);
    }
    int Reopen() {
        ed->RestoreConsole();
        return OpenExisting("data.bin");
    }
    std::vector<file_offset> Offsets() const {
        std::vector<file_offset> offsets;
        for (const Bookmark& b : ed->Marks().All()) offsets.push_back(b.offset);
        return offsets;
    }
    std::vector<std::string> StoreFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : fs::directory_iterator(state + "/nibla32", error))
            names.push_back(e.path().filename().string());
        return names;
    }

    std::string state;
    std::unique_ptr<ScopedEnv> state_env;
};

// The modification time in the file system's own ticks (nanoseconds here, 100 ns on
// Windows): any touch of the file moves it.
int64_t modified_ns(const std::string& path) {
    std::error_code error;
    const auto when = std::filesystem::last_write_time(path, error);
    if (error) return -1;
    return static_cast<int64_t>(when.time_since_epoch().count());
}

TEST_F(BookmarkTest, TenBookmarksSurviveLeavingAndReopeningAndLeaveTheFileAlone) {
    const auto bytes = pattern_bytes(5000);
    ASSERT_EQ(Open(bytes), 0);
    // An mtime well in the past: a store that touched the file could not keep it.
    const fs::file_time_type past = fs::last_write_time(path) - std::chrono::hours(100);
    fs::last_write_time(path, past);
    const int64_t before = modified_ns(path);
    // "n0".."n9"; written out rather than summed, which g++ 12 warns of wrongly (-Wrestrict).
    const auto note_of = [](int i) { return std::string{'n', static_cast<char>('0' + i)}; };
    for (int i = 0; i < 10; ++i) Mark(static_cast<file_offset>(i * 321 + 50), note_of(i));
    EXPECT_EQ(Disk(), bytes);
    EXPECT_EQ(modified_ns(path), before);
    const auto stored = StoreFiles();
    ASSERT_EQ(stored.size(), 1u) << "one store, no staged file left";
    EXPECT_NE(stored[0].find(".bookmarks"), std::string::npos);
    EXPECT_TRUE(work_files_in(dir->path()).empty());

    ASSERT_EQ(Reopen(), 0);
    ASSERT_EQ(ed->Marks().All().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ed->Marks().All()[static_cast<size_t>(i)].offset,
                  static_cast<file_offset>(i * 321 + 50));
        EXPECT_EQ(ed->Marks().All()[static_cast<size_t>(i)].note, note_of(i));
    }
    EXPECT_EQ(memdev::find_frame(changed_line), nullptr);
    EXPECT_EQ(Disk(), bytes);
    EXPECT_EQ(modified_ns(path), before);
}

TEST_F(BookmarkTest, ABookmarkedByteIsMarkedAndStillShown) {
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    const memdev::Frame plain = Screen();
    // Offset 50: row 2, byte 10 of 20.
    Mark(50, "");
    ASSERT_NE(ed->Marks().Find(50), nullptr);
    ed->GotoOffset(0);
    Press(key::home);
    const memdev::Frame shown = Screen();
    EXPECT_EQ(shown.text(2, 30, 2), plain.text(2, 30, 2));
    EXPECT_EQ(shown.at(2, 30).attr, bookmark_attr(plain.at(2, 30).attr));
    EXPECT_EQ(shown.at(2, 70).ch, plain.at(2, 70).ch);
    EXPECT_EQ(shown.at(2, 70).attr, bookmark_attr(plain.at(2, 70).attr));
    EXPECT_NE(shown.at(2, 30).attr, plain.at(2, 30).attr);
    // Its neighbours are as they were.
    EXPECT_EQ(shown.at(2, 27).attr, plain.at(2, 27).attr);
    EXPECT_EQ(shown.at(2, 33).attr, plain.at(2, 33).attr);
}

TEST_F(BookmarkTest, TheyMoveWithAnInsertAndACutAcrossOneRemovesIt) {
    const auto bytes = pattern_bytes(1000);
    ASSERT_EQ(Open(bytes), 0);
    for (file_offset o : {100, 200, 300, 400}) Mark(o, "at " + std::to_string(o));
    ed->GotoOffset(150);
    answer_count("5");
    Press(key::ins);
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{100, 205, 305, 405}));
    // The cut takes 300..310, over the bookmark at 305.
    fileops::mark(*ed, 300, 310);
    answer_name("cut.bin");
    Press(key::ctrl_x);
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{100, 205, 394}));
    Press(key::alt_s);

    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(memdev::find_frame(changed_line), nullptr);
    ASSERT_EQ(Offsets(), (std::vector<file_offset>{100, 205, 394}));
    EXPECT_EQ(ed->Marks().All()[1].note, "at 200");
    EXPECT_EQ(ed->Marks().All()[2].note, "at 400");
    // Each still marks the byte it was set on.
    const auto now = Disk();
    EXPECT_EQ(now[100], bytes[100]);
    EXPECT_EQ(now[205], bytes[200]);
    EXPECT_EQ(now[394], bytes[400]);
}

TEST_F(BookmarkTest, TheyFollowTypedInsertsDeletesAndTheirUndoAndRedo) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    for (file_offset o : {100, 200, 300}) Mark(o, "");
    const uint8_t typed[] = {1, 2, 3, 4};
    ASSERT_TRUE(ed->Doc().InsertBytes(150, typed, sizeof typed));
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{100, 204, 304}));
    ASSERT_TRUE(ed->Doc().Delete(204, 204));
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{100, 303}));
    file_offset at = 0;
    ASSERT_TRUE(ed->Doc().UndoLength(&at));
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{100, 304})) << "a deleted one stays gone";
    ASSERT_TRUE(ed->Doc().UndoLength(&at));
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{100, 300}));
    ASSERT_TRUE(ed->Doc().RedoLength(&at));
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{100, 304}));
}

TEST_F(BookmarkTest, AnUnsavedLengthEditLeavesTheStoreAsTheFileOnDisk) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    Mark(500, "x");
    answer_count("5");
    ed->GotoOffset(10);
    Press(key::ins);
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{505}));
    // Leaving without a save: the file is as it was, and so are its bookmarks.
    ed->Doc().Discard();
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{500}));
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{500}));
}

TEST_F(BookmarkTest, AFileChangedElsewhereIsToldOnceAndKeepsThem) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    Mark(10, "a");
    Mark(999, "b");
    ed->RestoreConsole();
    ASSERT_TRUE(fileops::shrink_elsewhere(path, 600));
    // As OpenExisting, with the Enter for the box that the start shows.
    ed.reset();
    memdev::reset(80, 25);
    ed = std::make_unique<HexEdit>();
    ed->Doc().SetName("data.bin");
    ASSERT_EQ(ed->OpenFile(), OpenResult::opened);
    memdev::queue_key(key::enter);
    ASSERT_EQ(ed->Start(), 0);
    EXPECT_NE(memdev::find_frame(changed_line), nullptr);
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{10, 999}));
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(memdev::find_frame(changed_line), nullptr) << "said once";
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{10, 999}));
}

TEST_F(BookmarkTest, TheBoxEditsAndRemovesAndTheListJumpsAndRemoves) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    Mark(10, "first");
    Mark(700, "second");
    Mark(900, "third");
    // On a bookmarked byte the box shows its note and edits it.
    ed->GotoOffset(10);
    Answer({key::backspace, key::backspace, key::backspace, key::backspace, key::backspace});
    memdev::queue_text("one");
    memdev::queue_key(key::enter);
    Press(key::alt_b);
    EXPECT_NE(memdev::find_frame("first"), nullptr);
    EXPECT_EQ(ed->Marks().Find(10)->note, "one");
    Answer({key::del});
    ed->GotoOffset(900);
    Press(key::alt_b);
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{10, 700}));

    // The list: Down, Enter goes to the second.
    ed->GotoOffset(0);
    Answer({key::down, key::enter});
    Press(key::alt_l);
    EXPECT_EQ(ed->CursorOffset(), 700u);
    const memdev::Frame* list = memdev::find_frame("second");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->contains(" 000002bc  second"));
    // Del removes the selected one and the list stays open; Esc closes it.
    Answer({key::del, key::esc});
    Press(key::alt_l);
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{700}));
    ASSERT_EQ(Reopen(), 0);
    EXPECT_EQ(Offsets(), (std::vector<file_offset>{700}));
}

// The list's rows are the box's own line rows, under its title and a blank row, with a blank
// row before the buttons; in a window narrower than the box they are cut at its edge, never
// carried onto the row below.
TEST_F(BookmarkTest, TheListKeepsItsRowsInsideItsBoxInEveryWindow) {
    struct Window {
        int cols, rows;
    };
    for (const Window w : {Window{80, 25}, Window{50, 20}, Window{40, 12}}) {
        SCOPED_TRACE(std::to_string(w.cols) + "x" + std::to_string(w.rows));
        if (ed) ed->RestoreConsole();
        memdev::reset(w.cols, w.rows);
        std::error_code error;
        fs::remove_all(state, error);
        ASSERT_EQ(Open(pattern_bytes(100), w.cols, w.rows), 0);
        // Twelve, more than the smaller window lists at once.
        for (int i = 0; i < 12; ++i) {
            char note[16];
            std::snprintf(note, sizeof note, "note%02d", i);
            Mark(static_cast<file_offset>(2 * i), note);
        }
        memdev::clear_frames();
        Answer({key::esc});
        Press(key::alt_l);
        const memdev::Frame* seen = memdev::find_frame("note00");
        ASSERT_NE(seen, nullptr);
        // What the window shows of the grid, which is never below 50x20.
        const memdev::Frame window = memdev::on_window(*seen);
        const memdev::Frame* f = &window;
        int title = -1, first = -1, last = -1, enter = -1;
        for (int r = 0; r < f->rows; ++r) {
            const std::string row = f->text(r);
            if (row.find("Bookmarks") != std::string::npos) title = r;
            if (row.find("note") != std::string::npos) {
                if (first < 0) first = r;
                last = r;
            }
            if (row.find("Enter") != std::string::npos) enter = r;
        }
        EXPECT_EQ(first, title + 2);
        ASSERT_GE(enter, 0) << "the Enter button is shown";
        EXPECT_NE(f->text(enter).find("Go"), std::string::npos);
        EXPECT_EQ(enter, last + 2) << "a blank row before the buttons";
        EXPECT_TRUE(f->contains("Remove"));
        EXPECT_TRUE(f->contains("Close"));
    }
}

// The note's field is wider than a 50-column window: what is typed last, and the cursor
// after it, stay in sight; the note keeps every character.
TEST_F(BookmarkTest, TheNoteTypedInANarrowWindowShowsItsEnd) {
    const std::string note = "a long note about this byte, typed to its very end:Z";
    for (const int cols : {80, 50}) {
        SCOPED_TRACE(cols);
        if (ed) ed->RestoreConsole();
        memdev::reset(cols, 25);
        std::error_code error;
        fs::remove_all(state, error);
        ASSERT_EQ(Open(pattern_bytes(100), cols, 25), 0);
        memdev::clear_frames();
        Mark(static_cast<file_offset>(cols), note);
        ASSERT_NE(ed->Marks().Find(static_cast<file_offset>(cols)), nullptr);
        EXPECT_EQ(ed->Marks().Find(static_cast<file_offset>(cols))->note, note);
        const memdev::Frame* typed = memdev::find_frame("end:Z");
        ASSERT_NE(typed, nullptr) << "the last characters typed are shown";
        const std::string row = typed->text(typed->cursor_row);
        EXPECT_EQ(row.find("end:Z") + 5, static_cast<size_t>(typed->cursor_col))
            << "the cursor right after them";
        EXPECT_LT(typed->cursor_col, cols);
        if (cols == 80) {
            const std::string whole = "Note: " + note;
            EXPECT_NE(row.find(whole), std::string::npos) << "all of it";
        }
    }
}

TEST_F(BookmarkTest, AnUnwritableStateFolderLosesTheBookmarksNotTheEdit) {
    // A file where the folder should be: no folder can be made there, not even by root.
    write_file(state, {1});
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    Keys({'4', '2'});
    ed->GotoOffset(20);
    memdev::queue_key(key::enter);
    memdev::queue_key(key::enter);
    Press(key::alt_b);
    EXPECT_NE(memdev::find_frame("Unable to store the bookmarks"), nullptr);
    EXPECT_EQ(ed->Doc().ChangeCount(), 1u);
    Press(key::alt_s);
    EXPECT_EQ(Disk()[0], 0x42);
    EXPECT_EQ(read_file(state), std::vector<uint8_t>{1});
}

TEST_F(BookmarkTest, NoBookmarkNoStore) {
    ASSERT_EQ(Open(pattern_bytes(100)), 0);
    Keys({'4', '2'});
    Press(key::alt_s);
    Answer({key::enter});
    Press(key::alt_l);
    EXPECT_NE(memdev::find_frame("No bookmarks are set"), nullptr);
    EXPECT_FALSE(file_exists(state));
}

} // namespace

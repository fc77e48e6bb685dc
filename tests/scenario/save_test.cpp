/*
 * Drives the editor with key presses and checks what a save, a discard or leaving does to the
 * user's file, the pending changes and the work file. The tests open a file in the fixture's
 * directory, type, cut or paste, then read the file back from disk. Answers for a box are queued
 * before the call that opens it, because that call runs the box to its end.
 */
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "scenario/fileops_helpers.h"

namespace {

using fileops::mark;

using Save = EditorTest;

TEST_F(Save, AltSWritesExactlyTheChangedBytes) {
    const auto bytes = pattern_bytes(1000);
    ASSERT_EQ(Open(bytes), 0);
    Press(key::alt_s);
    EXPECT_EQ(Disk(), bytes) << "nothing to save";

    Keys({'a', 'b'});
    ed->GotoOffset(500);
    Keys({'0', '0'});
    ed->GotoOffset(999);
    Keys({'f', 'e'});
    Press(key::alt_s);
    auto expected = bytes;
    // Two hex digits make one byte, so a and b typed at offset 0 give 0xAB.
    expected[0] = 0xAB;
    expected[500] = 0x00;
    expected[999] = 0xFE;
    EXPECT_EQ(Disk(), expected);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0);
    EXPECT_EQ(Status()[27], ' ');
    EXPECT_EQ(Screen().at(0, 0).attr, 0x17) << "shown in the normal colours again";
}

TEST_F(Save, ASaveThroughAWorkFileLeavesTheWholeFileAndGoesOnWithIt) {
    enum class Path { replaced, in_place, either };
    struct Case {
        const char* name;
        bool second_link;
        bool held_open; // by a reader that shares no deletion
        Path path;
    };
    // One link: the work file takes the name in one step. Two: the file is rewritten in
    // place, so that the other name sees the new content too. A file that another program
    // holds open may refuse the rename (Windows): then it is rewritten in place.
    const Case cases[] = {{"replaced", false, false, Path::replaced},
                          {"two links", true, false, Path::in_place},
                          {"held open", false, true, Path::either}};
    const auto bytes = pattern_bytes(150000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second name comes before the editor opens the file: a link made while it is
        // open changes the file, which a save then refuses to overwrite.
        write_file(dir->file("data.bin"), bytes);
        const std::string other = dir->file("other.bin");
        if (c.second_link) {
            std::filesystem::create_hard_link(dir->file("data.bin"), other);
        }
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        FILE* reader = c.held_open ? std::fopen(path.c_str(), "rb") : nullptr;
        // The identity is taken before the save: a rename puts another file under the name, a
        // rewrite in place keeps this one.
        const platform::FileId before = platform::identify_path(path.c_str());
        mark(*ed, 10, 19);
        Answer({key::enter});
        Press(key::ctrl_x);
        // Changes typed after the cut land where the screen showed them.
        ed->GotoOffset(0);
        Keys({'1', '1'});
        ed->GotoOffset(140000);
        Keys({'2', '2'});
        Press(key::alt_s);
        // The reader stays open through the save, since its hold on the file is what the third
        // case tests.
        if (reader) std::fclose(reader);
        EXPECT_EQ(memdev::find_frame("Unable"), nullptr);
        auto expected = fileops::cut(bytes, 10, 19);
        // Offsets count in the file after the cut, so the changes are laid over the shortened
        // bytes.
        expected[0] = 0x11;
        expected[140000] = 0x22;
        EXPECT_EQ(Disk(), expected);
        EXPECT_EQ(ed->Doc().WorkName()[0], 0);
        EXPECT_TRUE(work_files_in(dir->path()).empty());
        EXPECT_NE(memdev::find_frame("Saving Work File..."), nullptr);
        const platform::FileId after = platform::identify_path(path.c_str());
        if (c.path != Path::either) {
            EXPECT_EQ(platform::same_file(after, before), c.path == Path::in_place);
        }
        if (c.second_link) {
            EXPECT_EQ(read_file(other), expected);
        }
        // The stream is the user's file again, open for update.
        Keys({'3', '3'});
        Press(key::alt_s);
        // Typing 22 at 140000 moved the cursor to 140001 and the save left it there, so 33 lands
        // on the next byte.
        expected[140001] = 0x33;
        EXPECT_EQ(Disk(), expected);
        if (c.second_link) {
            EXPECT_EQ(read_file(other), expected);
        }
        ed->RestoreConsole();
        // The editor lets go of the file before the names are cleared up. A second name left
        // behind could give data.bin two links in the next round, which needs one.
        ed.reset();
        std::remove(other.c_str());
    }
}

TEST_F(Save, ConfirmSaveAnswers) {
    const auto bytes = pattern_bytes(100);
    struct Case {
        uint16_t key;
        int result;
        bool saved;
        int changes_left;
    };
    // Y, y and Enter report Y and save; n reports N and drops the change. Esc reports itself,
    // writes nothing and keeps the change pending, so byte 0 stays in the changed colour 0x9E.
    const Case cases[] = {{'Y', 'Y', true, 0},
                          {'y', 'Y', true, 0},
                          {key::enter, 'Y', true, 0},
                          {'n', 'N', false, 0},
                          {key::esc, key::esc, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_EQ(Open(bytes), 0);
        Keys({'9', '9'});
        Answer({'q', c.key}); // q is not an answer
        EXPECT_EQ(ed->ConfirmSave(), c.result);
        EXPECT_EQ(Disk()[0], c.saved ? 0x99 : bytes[0]);
        EXPECT_EQ(ed->Doc().ChangeCount(), c.changes_left);
        EXPECT_EQ(Screen().at(0, 0).attr, c.changes_left ? 0x9E : 0x17);
        ed->RestoreConsole();
    }
}

TEST_F(Save, DiscardingALongerWorkFileMovesThePageBack) {
    const auto bytes = pattern_bytes(1000);
    ASSERT_EQ(Open(bytes), 0);
    // Ctrl-V takes its bytes from this file: 1000 + 2000 gives the size of 3000 below.
    write_file(dir->file("Nibla32.clp"), pattern_bytes(2000));
    ed->GotoOffset(1000);
    Answer({key::enter});
    Press(key::ctrl_v);
    ASSERT_EQ(ed->Doc().Size(), 3000u);
    ed->GotoOffset(2990);
    Keys({'5', '5'});
    ASSERT_GT(ed->view.Top(), 1000u);
    Answer({'N'});
    EXPECT_EQ(ed->ConfirmSave(), 'N');
    EXPECT_EQ(ed->Doc().Size(), 1000u);
    // Rows hold 20 bytes, so byte 999 lies in the row 980 to 999.
    EXPECT_EQ(ed->view.Top(), 980u) << "the row that holds byte 999";
    EXPECT_LE(ed->CursorOffset(), 1000u) << "the cursor stays inside the file";
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    EXPECT_EQ(Disk(), bytes);
    char shown[3];
    std::snprintf(shown, sizeof shown, "%02x", bytes[980]);
    EXPECT_EQ(Screen().text(0, 0, 2), shown) << "byte 980 of the user's file";
}

TEST_F(Save, DiscardWithoutAWorkFileOnlyDropsTheChanges) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    ed->GotoOffset(3);
    Keys({'e', 'e'});
    Answer({'N'});
    ed->ConfirmSave();
    EXPECT_EQ(Disk(), bytes);
    // A byte takes three columns, two digits and a blank, so offset 3 starts at column 3 * 3 = 9.
    EXPECT_EQ(Screen().text(0, 9, 2), "15");
    EXPECT_EQ(Screen().at(0, 9).attr, 0x17);
    EXPECT_EQ(Status()[27], ' ');
}

TEST_F(Save, LeavingWithAWorkFile) {
    const auto bytes = pattern_bytes(100);
    struct Case {
        uint16_t answer;
        std::vector<uint8_t> on_disk;
    };
    // Y puts the cut content on disk, N leaves the original bytes; with either answer Esc returns
    // -7 and no work file may remain.
    const Case cases[] = {{'Y', fileops::cut(bytes, 0, 9)}, {'N', bytes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_EQ(Open(bytes), 0);
        mark(*ed, 0, 9);
        Answer({key::enter});
        Press(key::ctrl_x);
        Answer({c.answer});
        EXPECT_EQ(Press(key::esc), -7);
        EXPECT_EQ(Disk(), c.on_disk);
        EXPECT_TRUE(work_files_in(dir->path()).empty());
        ed->RestoreConsole();
    }
}

} // namespace

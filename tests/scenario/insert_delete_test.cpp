/*
 * Plays keystrokes into the editor and checks what Alt+D deletes and what Alt+T inserts, against
 * expected bytes built by cut and spliced. Both edits put their result in a work file beside the
 * edited file, which keeps its old bytes until Alt+S. The history holds on to earlier work files
 * so that Alt+Z and Alt+Y can step between them, and a save or a discard removes them. Keys meant
 * for a box are queued before the Press that opens it, so the order of Answer and Press matters.
 */
#include "scenario/fileops_helpers.h"

#include <string>
#include <vector>

namespace {

using fileops::cut;
using fileops::mark;
using fileops::spliced;

class InsertDelete : public EditorTest {
  protected:
    // The bytes as the editor shows them: the file it edits with the changes laid over.
    std::vector<uint8_t> Shown() const {
        // Sized from the document and not from the disk file, because an unsaved insert or delete
        // has already changed the length.
        std::vector<uint8_t> bytes(ed->Doc().Size());
        // data() of an empty vector may be null, so a document without bytes skips the read.
        if (!bytes.empty()) ed->Doc().ShownBytes(0, bytes.data(), bytes.size());
        return bytes;
    }
    void Type(const char* text) { memdev::queue_text(text); }
    // Moves the cursor to offset on an 80-column page (16 bytes a row).
    void To(file_offset offset) { ed->GotoOffset(offset); }
};

TEST_F(InsertDelete, AltDDeletesTheByteUnderTheCursorOrTheBlockWithoutAClipFile) {
    const auto bytes = pattern_bytes(100);
    struct Case {
        bool block;
        // Both ends are deleted: {10, 40} takes 31 of the 100 bytes and leaves 69.
        file_offset first, last;
    };
    // The edges matter here: a block of one byte at the start, a block that runs to the last byte,
    // and the last byte alone. After 90 to 99 are gone the size is 90, so the cursor expected at
    // 90 stands on the new end position.
    for (const Case& c : {Case{false, 3, 3}, Case{true, 10, 40}, Case{true, 90, 99},
                          Case{true, 0, 0}, Case{false, 99, 99}}) {
        SCOPED_TRACE(c.first);
        ASSERT_EQ(Open(bytes), 0);
        if (c.block)
            mark(*ed, c.first, c.last);
        else
            To(c.first);
        Press(key::alt_d);
        EXPECT_EQ(Shown(), cut(bytes, c.first, c.last));
        EXPECT_FALSE(ed->view.Marking());
        EXPECT_EQ(ed->CursorOffset(), c.first);
        EXPECT_FALSE(file_exists(dir->file("Nibla32.clp")));
        Press(key::alt_s);
        EXPECT_EQ(Disk(), cut(bytes, c.first, c.last));
        EXPECT_TRUE(work_files_in(dir->path()).empty());
        ed->RestoreConsole();
    }
}

TEST_F(InsertDelete, AltDAtTheEndPositionDoesNothing) {
    ASSERT_EQ(Open(pattern_bytes(10)), 0);
    // The last byte is at 9; position 10 is one past it and has no byte to delete.
    To(10);
    Press(key::alt_d);
    EXPECT_EQ(ed->Doc().Size(), 10u);
    EXPECT_TRUE(work_files_in(dir->path()).empty());
}

TEST_F(InsertDelete, TheWholeFileAsksFirstAndKeepsItsFirstByte) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    // Both ways of declining must leave the size alone and make no work file.
    for (uint16_t answer : {uint16_t{'N'}, uint16_t{key::esc}}) {
        // This block reaches the end position, while the one marked further down stops at the last
        // byte, 99. The question is expected to guard both forms of "everything".
        mark(*ed, 0, 100);
        Answer({answer});
        Press(key::alt_d);
        EXPECT_NE(memdev::find_frame("Delete the whole file's contents?"), nullptr);
        EXPECT_EQ(ed->Doc().Size(), 100u);
        EXPECT_TRUE(work_files_in(dir->path()).empty());
    }
    // Agreeing removes 99 of the 100 bytes: byte 0 stays because the editor does not let a file
    // become empty.
    mark(*ed, 0, 99);
    Answer({'y'});
    Press(key::alt_d);
    EXPECT_EQ(Shown(), std::vector<uint8_t>{bytes[0]});
    // One byte left: nothing more can go.
    memdev::clear_frames();
    // Enter is for the message box that refuses the deletion.
    Answer({key::enter});
    Press(key::alt_d);
    EXPECT_NE(memdev::find_frame("A file cannot be left empty."), nullptr);
    EXPECT_EQ(ed->Doc().Size(), 1u);
}

TEST_F(InsertDelete, AltTInsertsTypedBytesBeforeTheCursor) {
    const auto bytes = pattern_bytes(100);
    std::string sixty_four_hex;
    std::vector<uint8_t> sixty_four;
    // The text gets 65 bytes, 80 to c0 in hex (130 digits), but the expected vector stops after
    // 64, at 0xBF. The difference is the byte the box must not take.
    for (int i = 0; i < 65; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", i + 0x80);
        sixty_four_hex += hex;
        if (i < 64) sixty_four.push_back(static_cast<uint8_t>(i + 0x80));
    }
    struct Case {
        const char* name;
        file_offset at;
        std::vector<uint16_t> keys;
        std::vector<uint8_t> inserted;
    };
    // In the Backspace case 1, 2, 3 make the byte 12 and a lone digit 3. The first Backspace drops
    // the 3, the second the whole byte 12, so 4 and 5 then form the only byte, 0x45. Tab switches
    // between hex digits and characters, and back again in "both".
    const Case cases[] = {
        {"hex", 5, {'4', '1', 'B', '2'}, {0x41, 0xB2}},
        {"characters after Tab", 0, {key::tab, 'x', 'y'}, {'x', 'y'}},
        {"both", 17, {'0', '0', key::tab, 'Z', key::tab, 'f', 'f'}, {0, 'Z', 0xFF}},
        {"Backspace takes a digit and then a byte",
         3,
         {'1', '2', '3', key::backspace, key::backspace, '4', '5'},
         {0x45}},
        {"a half byte is dropped by Tab", 3, {'1', key::tab, 'a'}, {'a'}},
        {"at the end position: appended", 100, {'0', '1'}, {0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(bytes), 0);
        To(c.at);
        for (uint16_t k : c.keys) memdev::queue_key(k);
        memdev::queue_key(key::enter);
        Press(key::alt_t);
        EXPECT_EQ(Shown(), spliced(bytes, c.at, c.inserted));
        // The cursor keeps its offset and so stands on the first inserted byte. In the append case
        // offset 100 was the end position and now holds the new byte.
        EXPECT_EQ(ed->CursorOffset(), c.at);
        ed->RestoreConsole();
    }
    // Sixty-four bytes fit; a sixty-fifth is not taken.
    ASSERT_EQ(Open(bytes), 0);
    // The last two digits are ignored and not refused, so the Enter after them still accepts the
    // first 64 bytes.
    Type(sixty_four_hex.c_str());
    memdev::queue_key(key::enter);
    Press(key::alt_t);
    EXPECT_EQ(Shown(), spliced(bytes, 0, sixty_four));
}

TEST_F(InsertDelete, AnOddNumberOfHexDigitsIsRefusedInTheBox) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    // Enter on three digits is refused; Esc then leaves the file alone.
    Answer({'4', '1', '4', key::enter, key::esc});
    Press(key::alt_t);
    EXPECT_NE(memdev::find_frame("Type two hex digits for every byte."), nullptr);
    EXPECT_EQ(Shown(), bytes);
    // Nothing typed: nothing inserted.
    Answer({key::enter});
    Press(key::alt_t);
    EXPECT_EQ(Shown(), bytes);
    // Neither the refused digits followed by Esc nor the empty box may have started a copy.
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    // The refused Enter keeps the box: the fourth digit completes the byte.
    Answer({'4', '1', '4', key::enter, '2', key::enter});
    Press(key::alt_t);
    EXPECT_EQ(Shown(), spliced(bytes, 0, {0x41, 0x42}));
}

TEST_F(InsertDelete, EscDuringTheCopyLeavesTheFileAsItWas) {
    // The file has to be longer than one chunk, or the copy would finish without looking for Esc.
    const auto bytes = pattern_bytes(300000);
    for (uint16_t k : {key::alt_t, key::alt_d}) {
        SCOPED_TRACE(k);
        ASSERT_EQ(Open(bytes), 0);
        // A held change from before the command. A finished insert would take it into the copy, so
        // the canceled one must show that it is still held: the count stays 1.
        Keys({'4', '1'});
        if (k == key::alt_t) Answer({'0', '0', key::enter});
        // The copy looks for Esc between chunks.
        Answer({key::esc, key::enter});
        Press(k);
        EXPECT_NE(memdev::find_frame(k == key::alt_t ? "Insert Canceled" : "Delete Canceled"),
                  nullptr);
        EXPECT_EQ(ed->Doc().Size(), 300000u);
        EXPECT_EQ(ed->Doc().ChangeCount(), 1u);
        EXPECT_TRUE(work_files_in(dir->path()).empty());
        ed->RestoreConsole();
    }
}

// Each edit is a step of its own, undone and redone in order, the held changes with them.
TEST_F(InsertDelete, UndoAndRedoStepThroughEveryEditInOrder) {
    const auto bytes = pattern_bytes(200);
    ASSERT_EQ(Open(bytes), 0);
    // states[i] and change_counts[i] describe the document after i edits, with the untouched file
    // at 0. The sizes run 200, 200, 202, 202, 192.
    std::vector<std::vector<uint8_t>> states{Shown()};
    std::vector<size_t> change_counts{0};
    auto note = [&] {
        states.push_back(Shown());
        change_counts.push_back(ed->Doc().ChangeCount());
    };
    Keys({'4', '1'}); // a typed byte at 0
    note();
    To(10);
    Answer({'a', 'a', 'b', 'b', key::enter});
    Press(key::alt_t); // the held change goes into the copy
    note();
    Keys({'c', 'c'}); // over the first inserted byte
    note();
    mark(*ed, 50, 59);
    Press(key::alt_d);
    note();
    // Saving makes the present state the new starting point: undo cannot go behind it, and the
    // work files kept for undo are removed.
    Press(key::alt_s); // the history ends
    EXPECT_EQ(ed->Doc().History().UndoSteps(), 0u);
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    fileops::answer_count("3");
    To(5);
    Press(key::ins);
    ASSERT_EQ(ed->Doc().History().UndoSteps(), 1u);
    // Ins has put its three zeros in a work file only, so the disk must still hold the state that
    // was saved, the last one noted.
    const std::vector<uint8_t> saved = Disk();
    ASSERT_EQ(saved, states.back());
    const std::vector<uint8_t> after_ins = Shown();
    mark(*ed, 0, 1);
    Press(key::alt_d);
    const std::vector<uint8_t> after_delete = Shown();

    Keys({key::alt_z});
    EXPECT_EQ(Shown(), after_ins);
    Keys({key::alt_z});
    EXPECT_EQ(Shown(), saved);
    // An empty work name means the document is back on the file itself.
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
    Keys({key::alt_z}); // nothing before the save
    EXPECT_EQ(Shown(), saved);
    Keys({key::alt_y, key::alt_y});
    EXPECT_EQ(Shown(), after_delete);
    // Only two steps were undone, so a third redo finds nothing and must change nothing.
    Keys({key::alt_y});
    EXPECT_EQ(Shown(), after_delete);
    // Saves from the middle of the history: the insertion is written, the undone deletion is not,
    // and the work file kept for its redo goes too.
    Keys({key::alt_z});
    Press(key::alt_s);
    EXPECT_EQ(Disk(), after_ins);
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    ed->RestoreConsole();

    // The same edits without the save: every step back to the start and forward again.
    ASSERT_EQ(Open(bytes), 0);
    Keys({'4', '1'});
    To(10);
    Answer({'a', 'a', 'b', 'b', key::enter});
    Press(key::alt_t);
    Keys({'c', 'c'});
    mark(*ed, 50, 59);
    Press(key::alt_d);
    // Compares first and undoes afterwards, so the loop ends on state 0, which is checked below
    // it.
    for (size_t i = states.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Shown(), states[i]);
        EXPECT_EQ(ed->Doc().ChangeCount(), change_counts[i]);
        Keys({key::alt_z});
    }
    EXPECT_EQ(Shown(), bytes);
    EXPECT_EQ(ed->Doc().ChangeCount(), 0u);
    for (size_t i = 1; i < states.size(); ++i) {
        SCOPED_TRACE(i);
        Keys({key::alt_y});
        EXPECT_EQ(Shown(), states[i]);
    }
    // A new edit after undoing drops the redo and the files kept for it.
    Keys({key::alt_z, key::alt_z});
    // Two undos lead from state 4 to state 2, just after the insertion. Typing here cuts off the
    // redo, so the Alt+Y that follows has nothing to do. The deletion's work file goes and the
    // insertion's stays, which leaves one.
    Keys({'0', '0'});
    Keys({key::alt_y});
    EXPECT_EQ(work_files_in(dir->path()).size(), 1u);
    ed->Doc().Discard();
    EXPECT_TRUE(work_files_in(dir->path()).empty());
    // Nothing was saved since this Open, so the discard falls back to the original bytes.
    EXPECT_EQ(Disk(), bytes);
}

TEST_F(InsertDelete, TheNewKeysAreOnHelpPage2) {
    ASSERT_EQ(Open(pattern_bytes(10)), 0);
    Answer({key::esc});
    Press(key::shift_f1);
    const memdev::Frame* f = memdev::find_frame("Insert Typed...");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->contains("Delete Bytes"));
}

} // namespace

// After two deletions the first work file is no longer the one being edited, but undo still needs
// it. Copy and cut must refuse it as a target, since writing there would replace the bytes that
// Alt+Z goes back to.
TEST_F(InsertDelete, AFileKeptForUndoIsNeverWrittenAsACopyOrCutFile) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    To(10);
    Press(key::alt_d);
    const std::string kept = ed->Doc().WorkName();
    const std::vector<uint8_t> after_first = Shown();
    To(20);
    Press(key::alt_d);
    ASSERT_NE(kept, ed->Doc().WorkName());
    const std::vector<uint8_t> kept_bytes = read_file(kept);
    // The name as typed: the work files are made in the folder the test runs in.
    const std::string typed = kept.substr(kept.find_last_of('/') + 1);
    ASSERT_LE(typed.size(), 40u);
    for (uint16_t command : {key::ctrl_c, key::ctrl_x}) {
        SCOPED_TRACE(command);
        memdev::clear_frames();
        mark(*ed, 0, 9);
        fileops::answer_name(typed);
        Answer({key::enter});
        Press(command);
        EXPECT_NE(memdev::find_frame("Unable to open this file"), nullptr);
        EXPECT_EQ(read_file(kept), kept_bytes);
        ed->view.Unmark();
    }
    // Undo passes through the kept file, which shows that it is still usable and not merely
    // unchanged.
    Keys({key::alt_z});
    EXPECT_EQ(Shown(), after_first);
    Keys({key::alt_z});
    EXPECT_EQ(Shown(), bytes);
}

/*
 * Opens files by name through HexEdit::OpenFile and checks the result, errno, the boxes drawn and
 * what is left on disk. Prepare sets up an editor that has a name but no open file. Answers for a
 * box have to be queued before OpenFile, which reads them while it runs; Start comes only after a
 * successful open. Failed opens must leave errno for the caller and the terminal released.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "scenario/fileops_helpers.h"

namespace {

class OpenFile : public EditorTest {
  protected:
    // An editor for a name that need not exist; OpenFile is left to the test.
    void Prepare(const std::string& name) {
        memdev::reset();
        // The full path is for the test's own checks, while the editor gets the bare name, so both
        // reach the same file only with the test directory as working directory.
        path = dir->file(name);
        ed = std::make_unique<HexEdit>();
        ed->Doc().SetName(name.c_str());
    }
};

TEST_F(OpenFile, AMissingFileIsCreatedWithTheChosenCount) {
    struct Case {
        std::vector<uint16_t> keys;
        size_t size;
    };
    // The count field starts out as 256: F1 alone accepts it, a typed 1 makes it 2561, and three
    // backspaces empty it for the 7.
    const Case cases[] = {
        {{key::f1}, 256},
        {{key::enter, 'a', '1', key::f1}, 2561}, // Enter and letters do nothing
        {{key::backspace, key::backspace, key::backspace, '7', key::f1}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Prepare("new.bin");
        for (uint16_t k : c.keys) memdev::queue_key(k);
        ASSERT_EQ(ed->OpenFile(), OpenResult::opened);
        EXPECT_EQ(read_file(path), std::vector<uint8_t>(c.size, 0));
        EXPECT_TRUE(work_files_in(dir->path()).empty());
        EXPECT_NE(memdev::find_frame("This file doesn't exist."), nullptr);
        EXPECT_NE(memdev::find_frame("Creating Work File..."), nullptr);
        ASSERT_EQ(ed->Start(), 0);
        EXPECT_EQ(ed->Doc().Size(), c.size);
        EXPECT_EQ(ed->Doc().WorkName()[0], 0);
        // Two hex digits change the first byte to 0x42, and Alt+S writes it, which proves the new
        // file was opened for writing too.
        Keys({'4', '2'});
        Press(key::alt_s);
        EXPECT_EQ(read_file(path)[0], 0x42) << "open for update";
        ed->RestoreConsole();
        ed.reset(); // Windows removes no open file
        // The next case uses the same name and needs it missing again.
        std::remove(path.c_str());
    }
}

TEST_F(OpenFile, NothingIsCreatedWithoutACount) {
    // The box is cancelled, confirmed with an empty count, or confirmed with zero.
    const std::vector<uint16_t> answers[] = {
        {key::esc},
        {key::backspace, key::backspace, key::backspace, key::f1},
        {key::backspace, key::backspace, key::backspace, '0', key::f1},
    };
    for (const auto& keys : answers) {
        Prepare("new.bin");
        for (uint16_t k : keys) memdev::queue_key(k);
        EXPECT_EQ(ed->OpenFile(), OpenResult::failed);
        // The errno of the first failed open has to survive the box and the release of the
        // terminal.
        EXPECT_EQ(errno, ENOENT) << "the caller reports why the file is not there";
        EXPECT_FALSE(file_exists(path));
        EXPECT_FALSE(memdev::taken()) << "the terminal is given back before the error text";
        EXPECT_EQ(memdev::take_over_count(), 1);
    }
}

TEST_F(OpenFile, AFileThatCannotBeCreatedIsNotOpened) {
    Prepare("no/such/dir/new.bin");
    // Accepts the offered count, so the failure comes from creating the file in a directory that
    // isn't there.
    memdev::queue_key(key::f1);
    EXPECT_EQ(ed->OpenFile(), OpenResult::failed);
    EXPECT_EQ(ed->Doc().Stream(), nullptr);
    EXPECT_FALSE(memdev::taken());
}

TEST_F(OpenFile, ADirectoryIsNotOpened) {
    Prepare("folder");
    ASSERT_TRUE(std::filesystem::create_directory(path));
    // Cleared so that EISDIR below can't be left over from an earlier call.
    errno = 0;
    EXPECT_EQ(ed->OpenFile(), OpenResult::failed);
    EXPECT_EQ(errno, EISDIR) << "the caller reports why";
    EXPECT_EQ(ed->Doc().Stream(), nullptr);
    EXPECT_TRUE(memdev::frames().empty()) << "no box is shown for it";
    EXPECT_FALSE(memdev::taken());
    std::filesystem::remove(path);
}

// -r: a file that could be written opens read-only without the alert, every change is
// refused, and a missing one is not made.
TEST_F(OpenFile, AskedForReadOnlyNothingChanges) {
    Prepare("data.bin");
    write_file(path, {1, 2, 3, 4});
    // The wish has to be set before OpenFile, which acts on it.
    ed->Doc().AskReadOnly();
    ASSERT_EQ(ed->OpenFile(), OpenResult::opened);
    EXPECT_TRUE(ed->Doc().ReadOnly());
    EXPECT_TRUE(memdev::frames().empty()) << "no READ ONLY alert: the user asked for it";
    ASSERT_EQ(ed->Start(), 0);
    EXPECT_EQ(Status()[25], 'R');
    // One Enter for each of the two digits, queued ahead because a refused change opens a box that
    // waits for a key. Ins gets its own below.
    Answer({key::enter, key::enter});
    Keys({'4', '2'});
    EXPECT_NE(memdev::find_frame("Unable to change this READ ONLY file."), nullptr);
    Answer({key::enter});
    Press(key::ins);
    Press(key::alt_s);
    ed->RestoreConsole();
    // The editor goes first, so that the file is compared after anything its destruction might
    // write.
    ed.reset();
    EXPECT_EQ(read_file(path), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_TRUE(work_files_in(dir->path()).empty());

    Prepare("missing.bin");
    ed->Doc().AskReadOnly();
    EXPECT_EQ(ed->OpenFile(), OpenResult::failed);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file_exists(path));
    EXPECT_TRUE(memdev::frames().empty()) << "no Create File box";
}

} // namespace

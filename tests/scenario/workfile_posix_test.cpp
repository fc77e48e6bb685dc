/*
 * Drives the making of work files through full, missing and closed directories, which takes POSIX
 * calls for modes, owners and a removed current directory. The fixture supplies a temporary
 * directory that is also the current one, so bare names and full paths reach the same files. The
 * tests change state of the whole process, such as TMPDIR and the current directory, and either
 * put it back or make the change inside a child. Cases in a loop reuse the same names, so each
 * round has to clear the directory for the next.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "scenario/fileops_helpers.h"
#include "scenario/posix_faults.h"

namespace {

using WorkFile = EditorTest;

// 32768 files in one folder take minutes under wine: run where they cost a second.
TEST_F(WorkFile, ANameInUseIsNeverTakenAndEveryFreeNameIsTried) {
    // With every = 16 there are 2048 free names and ten are asked for. With 32768 only n = 5 is
    // free, so the single call has to find ~Nb0005.tmp among 32767 names in use.
    struct Case {
        unsigned every; // names n with n % every == 5 are free
        int makes;
    };
    const Case cases[] = {{16, 10}, {32768, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.every);
        // Every other name exists and holds a byte that must survive.
        std::set<std::string> free_names;
        for (unsigned n = 0; n < 32768; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "~Nb%04x.tmp", n);
            if (n % c.every == 5) {
                free_names.insert(name);
                continue;
            }
            FILE* f = std::fopen(name, "wb");
            ASSERT_NE(f, nullptr);
            std::fputc('k', f);
            std::fclose(f);
        }
        HexEdit editor;
        for (int i = 0; i < c.makes; ++i) {
            const char* made = editor.Doc().MakeWorkFile();
            ASSERT_NE(made, nullptr);
            // erase gives 1 only while the name is still in the set, so a name that was in use and
            // a free name handed out twice both fail here.
            EXPECT_EQ(free_names.erase(made), 1u) << made;
        }
        size_t intact = 0;
        // The listing holds the new files too, but only a file of exactly one 'k' counts as
        // intact. Removing them all leaves an empty directory for the next case. The bare names
        // work because the listed directory is the current one.
        for (const std::string& name : work_files_in(dir->path())) {
            if (read_file(name) == std::vector<uint8_t>{'k'}) ++intact;
            std::remove(name.c_str());
        }
        // 32768 - 2048 = 30720 files for the first case and 32767 for the second.
        EXPECT_EQ(intact, 32768u - 32768u / c.every);
    }
}

TEST_F(WorkFile, WithoutAnyHomeNothingIsMadeAndACutEmptiesNoFile) {
    const auto bytes = pattern_bytes(100);
    ASSERT_EQ(Open(bytes), 0);
    const std::vector<uint8_t> kept = {'k', 'e', 'p', 't'};
    // The cut is later told to write to this existing file, so its four bytes show whether a cut
    // that fails has already emptied its target.
    write_file(dir->file("kept.clp"), kept);
    write_file(dir->file("paste.bin"), {1, 2});
    // A current directory that no longer exists, holding the file, and no temporary one.
    ASSERT_EQ(mkdir("gone", 0700), 0);
    ASSERT_EQ(chdir("gone"), 0);
    // The full path is needed because the process now stands inside the directory, and rmdir does
    // not accept "." as a name.
    ASSERT_EQ(rmdir((dir->path() + "/gone").c_str()), 0);
    const char* tmpdir = std::getenv("TMPDIR");
    // A copy, because setenv may invalidate the text that getenv returned. Afterwards tmpdir is
    // only compared with null.
    const std::string saved_tmpdir = tmpdir ? tmpdir : "";
    setenv("TMPDIR", (dir->path() + "/none").c_str(), 1);
    // A bare name has no directory of its own, so the place beside the file is the removed current
    // directory as well.
    ed->Doc().SetName("data.bin");
    EXPECT_EQ(ed->Doc().MakeWorkFile(), nullptr);

    // Queued before Press, because Press runs the whole command with its boxes, and a box that
    // finds no key counts as a starved script.
    Answer({'7', key::enter, key::enter});
    Press(key::ins);
    // The box is gone from the screen when Press returns, so it is looked up among the recorded
    // frames.
    const memdev::Frame* box = memdev::find_frame("Unable to open this work file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Insert Bytes"));
    EXPECT_TRUE(box->contains("~Nb"));

    // The paste and the cut say why they did nothing.
    memdev::clear_frames();
    fileops::answer_name(dir->file("paste.bin"));
    Answer({key::enter});
    Press(key::ctrl_v);
    box = memdev::find_frame("Unable to open this work file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Block Paste"));
    EXPECT_TRUE(box->contains("~Nb"));
    EXPECT_EQ(ed->Doc().Size(), 100u);

    // Without this the message left by the paste could be found in place of the one from the cut.
    memdev::clear_frames();
    fileops::mark(*ed, 10, 19);
    fileops::answer_name(dir->file("kept.clp"));
    Answer({key::enter});
    Press(key::ctrl_x);
    box = memdev::find_frame("Unable to open this work file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Block Cut"));
    EXPECT_EQ(read_file(dir->file("kept.clp")), kept) << "nothing was cut";
    EXPECT_EQ(ed->Doc().Size(), 100u);
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
    // TMPDIR also decides where the next TempDir is made, so a value left pointing at a missing
    // directory would spoil later tests in this process.
    if (tmpdir)
        setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_EQ(chdir(dir->path().c_str()), 0);
}

// In a current directory the editor may not write to (as nobody when the test runs as root,
// whom modes do not stop): the work files live next to the file, or in $TMPDIR when that
// directory is closed too.
TEST_F(WorkFile, AnUnwritableCurrentDirectoryIsNoObstacle) {
    struct Case {
        const char* name;
        bool file_dir_writable;
    };
    const Case cases[] = {{"beside the file", true}, {"in TMPDIR", false}};
    // Another user must be able to pass through this directory to reach the three below it.
    ASSERT_EQ(chmod(dir->path().c_str(), 0755), 0);
    const bool root = geteuid() == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string closed = dir->file("closed"), files = dir->file("files"),
                          temp = dir->file("temp");
        for (const std::string& d : {closed, files, temp}) {
            ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
        }
        // Set by chmod since the umask can take bits away from the mode given to mkdir. The same
        // goes for the file's 0666 below.
        ASSERT_EQ(chmod(temp.c_str(), 01777), 0);
        const auto bytes = pattern_bytes(1000);
        const std::string name = files + "/data.bin", clip = temp + "/clip.bin";
        write_file(name, bytes);
        ASSERT_EQ(chmod(name.c_str(), 0666), 0);
        // As root the directories belong to root with mode 0755, which already closes them to
        // nobody, so only the writable case needs a new owner. Otherwise the test runs as their
        // owner, and write permission has to be taken away instead.
        if (root && c.file_dir_writable) {
            ASSERT_EQ(chown(files.c_str(), 65534, 65534), 0);
        } else if (!root) {
            ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
            if (!c.file_dir_writable) {
                ASSERT_EQ(chmod(files.c_str(), 0555), 0);
            }
        }
        // The working directory, TMPDIR and user are changed in the child only. Each step returns
        // its own number, so a failure names the step: 6 means the work file was made in the wrong
        // place.
        const int status = fileops::in_child([&] {
            if (chdir(closed.c_str()) != 0 || setenv("TMPDIR", temp.c_str(), 1) != 0) return 2;
            if (root && !fileops::become_nobody()) return 3;
            memdev::reset();
            HexEdit editor;
            editor.Doc().SetName(name.c_str());
            if (editor.OpenFile() == OpenResult::failed || editor.Start() != 0) return 4;
            if (!editor.InsertBytes(0, 5)) return 5;
            const std::string home = c.file_dir_writable ? files : temp;
            // rfind with position 0 can match only at the start, so this asks whether the name
            // begins with the expected directory.
            if (std::string(editor.Doc().WorkName()).rfind(home + "/~Nb", 0) != 0) return 6;
            write_file(clip, {9, 9});
            fileops::answer_name(clip);
            editor.BlockPaste();
            // 1000 bytes, 5 inserted and 2 pasted.
            if (editor.Doc().Size() != 1007) return 7;
            // The mark includes both ends, so 0 to 4 is five bytes and the cut leaves 1007 - 5 =
            // 1002.
            fileops::mark(editor, 0, 4);
            fileops::answer_name(clip);
            editor.BlockCut();
            if (editor.Doc().Size() != 1002) return 8;
            if (editor.Doc().Save() != SaveResult::saved || editor.Doc().WorkName()[0]) return 9;
            editor.RestoreConsole();
            return 0;
        });
        EXPECT_EQ(status, 0);
        // Write permission comes back before the clean-up, since removing a file needs it on the
        // directory.
        for (const std::string& d : {closed, files}) chmod(d.c_str(), 0755);
        // The front of the file goes from five zeros to 9 9 0 0 0 0 0 with the paste, and cutting
        // the first five bytes leaves two zeros before the original data.
        EXPECT_EQ(read_file(name), fileops::spliced(bytes, 0, {0, 0}));
        for (const std::string& d : {closed, files, temp})
            EXPECT_TRUE(work_files_in(d).empty()) << d;
        std::remove(name.c_str());
        std::remove(clip.c_str());
        // rmdir takes only empty directories, and the next case needs the names free for its own
        // mkdir.
        for (const std::string& d : {closed, files, temp}) rmdir(d.c_str());
    }
}

} // namespace

/*
 * Tests what a save or another write leaves behind when something interferes: a second program
 * changing the file, a kill in the middle of a rewrite, a disk that fills up, a symbolic link set
 * by another user, a FIFO that takes no more bytes. Where a second process is needed it is a
 * forked child, often reporting through its exit status, while the parent judges the file's bytes,
 * the boxes drawn and the work files and notes left over. Many names are relative, so the current
 * directory is part of the setup.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/save_notes.h"

#include "scenario/fileops_helpers.h"
#include "scenario/posix_faults.h"

namespace {

using Checks = fileops::ChildChecks;
using fileops::answer_count;
using fileops::in_child;
using fileops::SmallDisk;

constexpr size_t mib = 1024 * 1024;

// What another program does to the file, at the same size, while the editor has it open.
enum class Behind { same_time, older_time, newer_time };

// Rewrites 12 bytes at 100 in place; the modification time is put back, set back further,
// or left newer.
void rewrite_behind(const std::string& name, Behind how) {
    struct stat before {};
    ASSERT_EQ(stat(name.c_str(), &before), 0);
    const int fd = open(name.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "OTHERPROGRAM", 12, 100), 12);
    if (how != Behind::newer_time) {
        // futimens takes the access time first and the modification time second. Setting them
        // moves the change time to now, which a program cannot put back this way, so the file
        // still differs from what the editor saw even with an equal or older modification time.
        struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (how == Behind::older_time) times[1].tv_sec -= 3600;
        ASSERT_EQ(futimens(fd, times), 0);
    }
    ASSERT_EQ(close(fd), 0);
}

class Trust : public EditorTest {};

TEST_F(Trust, ASameSizeChangeBehindTheEditorIsNotOverwritten) {
    const auto bytes = pattern_bytes(5000);
    for (Behind how : {Behind::same_time, Behind::older_time, Behind::newer_time}) {
        for (bool with_work_file : {false, true}) {
            // Tens are the kind of change and ones the work file: 21 is newer_time with a work
            // file.
            SCOPED_TRACE(static_cast<int>(how) * 10 + with_work_file);
            ASSERT_EQ(Open(bytes), 0);
            // Inserting 16 bytes moves the content into a work file; without it the typed byte is
            // a pending change to the file itself. Both ways of saving have to notice the change.
            if (with_work_file) {
                answer_count("16");
                Press(key::ins);
                ASSERT_NE(ed->Doc().WorkName()[0], 0);
            }
            Keys({'4', '1'});
            rewrite_behind(path, how);
            const std::vector<uint8_t> left = Disk();
            memdev::clear_frames();
            Answer({key::enter});
            Press(key::alt_s);
            const memdev::Frame* box =
                memdev::find_frame("This file was changed by another program");
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->contains("data.bin"));
            EXPECT_EQ(Disk(), left) << "the other program's bytes stay";
            EXPECT_EQ(ed->Doc().ChangeCount(), 1) << "the work is kept";
            if (with_work_file) {
                EXPECT_TRUE(file_exists(ed->Doc().WorkName()));
            }
            // The change is still unsaved, so leaving asks about it and N is queued as the answer.
            Answer({'N'});
            EXPECT_EQ(Press(key::alt_x), -7);
            ed->RestoreConsole();
            ed.reset();
            for (const std::string& name : work_files_in(dir->path())) std::remove(name.c_str());
        }
    }
}

TEST_F(Trust, OfTwoEditorsOnOneFileTheSecondSaveIsRefused) {
    const auto bytes = pattern_bytes(5000);
    for (bool second_link : {false, true}) {
        SCOPED_TRACE(second_link);
        // A link made later would itself change the file's change time.
        write_file(dir->file("data.bin"), bytes);
        // With a second name the save has to rewrite the file in place, as a rename would part the
        // two names; without it the work file can be renamed over the file.
        if (second_link) {
            ASSERT_EQ(link("data.bin", "other.bin"), 0);
        }
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        // B inserts; A, another editor, saves 0x41 at 0; then B saves.
        answer_count("1");
        Press(key::ins);
        const int a = in_child([&] {
            Checks check;
            // The child inherits the parent's queued keys and frames; the reset keeps B's from
            // reaching A.
            memdev::reset();
            HexEdit other;
            other.Doc().SetName("data.bin");
            check(other.OpenFile() == OpenResult::opened && other.Start() == 0);
            other.TypeKey(Key{'4'});
            other.TypeKey(Key{'1'});
            check(other.Doc().Save() == SaveResult::saved);
            return check.code;
        });
        ASSERT_EQ(a, 0);
        const std::vector<uint8_t> saved_by_a = Disk();
        ASSERT_EQ(saved_by_a[0], 0x41);
        memdev::clear_frames();
        Answer({key::enter});
        Press(key::alt_s);
        EXPECT_NE(memdev::find_frame("This file was changed by another program"), nullptr);
        EXPECT_EQ(Disk(), saved_by_a) << "A's byte is not lost";
        EXPECT_NE(ed->Doc().WorkName()[0], 0);
        Answer({'N'});
        EXPECT_EQ(Press(key::alt_x), -7);
        ed->RestoreConsole();
        ed.reset();
        std::remove("other.bin");
        for (const std::string& name : work_files_in(dir->path())) std::remove(name.c_str());
    }
}

// The editor's own writes change the times: each save takes them again.
TEST_F(Trust, SavesOneAfterAnotherAreNotTakenForAChangeBehind) {
    const auto bytes = pattern_bytes(5000);
    for (bool second_link : {false, true}) {
        SCOPED_TRACE(second_link);
        // A link made later would itself change the file's change time.
        write_file(dir->file("data.bin"), bytes);
        if (second_link) {
            ASSERT_EQ(link("data.bin", "other.bin"), 0);
        }
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        std::vector<uint8_t> expected = bytes;
        for (int round = 0; round < 3; ++round) {
            ed->GotoOffset(0);
            answer_count("1");
            Press(key::ins);
            // The rounds write 41, 42 and 43, each in front of the last, so after three the file
            // begins 43 42 41. From the second round on, a save that still compared with the times
            // of the opening would be refused.
            Keys({'4', static_cast<uint16_t>('1' + round)});
            memdev::clear_frames();
            Press(key::alt_s);
            EXPECT_EQ(memdev::find_frame("changed by another program"), nullptr) << round;
            expected.insert(expected.begin(), static_cast<uint8_t>(0x41 + round));
            EXPECT_EQ(Disk(), expected) << round;
        }
        ed->RestoreConsole();
        ed.reset();
        std::remove("other.bin");
    }
}

// The ways a save rewrites the file in place instead of renaming the work file over it.
enum class InPlace { two_links, other_disk, read_only_folder };

const char* name_of(InPlace how) {
    return how == InPlace::two_links    ? "two links"
           : how == InPlace::other_disk ? "another file system"
                                        : "a read-only folder";
}

// Puts bytes into the file without giving it a new inode, so its other names stay.
void put_back(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Without O_CREAT a name that is gone fails here instead of becoming a new file with one link.
    // O_TRUNC drops the longer content of the round before.
    const int fd = open(name.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(close(fd), 0);
}

// An empty folder means the current directory, so the answer depends on the chdir made by the
// test.
std::vector<std::string> notes_here() {
    return platform::names_in("", "~Nb", ".not");
}

// Forks an editor that inserts 16 zero bytes at 0 of name, makes the first one 0x41 and
// saves; it writes a byte to ready just before the save.
pid_t start_saving(const std::string& name, bool as_nobody, int ready) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    // A failed fork, -1, is returned as well. The child never gets past this function: it ends
    // with _exit, so no destructor or test code of the parent runs in it. 9, 2, 3, 4 and 5 tell in
    // the status which step failed, 5 being a save that did not succeed.
    if (pid != 0) return pid;
    if (as_nobody && !fileops::become_nobody()) _exit(9);
    memdev::reset();
    HexEdit editor;
    editor.Doc().SetName(name.c_str());
    if (editor.OpenFile() != OpenResult::opened || editor.Start() != 0) _exit(2);
    if (!editor.InsertBytes(0, 16)) _exit(3);
    editor.RecordChange(0, 0, 0x41);
    if (write(ready, "s", 1) != 1) _exit(4);
    _exit(editor.Doc().Save() == SaveResult::saved ? 0 : 5);
}

// Opens the file as the user would after the kill and answers the recovery box with key.
// 0 when the box was shown and the editor went on (F1) or stopped (Esc) as it should.
int recover(const std::string& name, bool as_nobody, uint16_t answer) {
    return in_child([&] {
        Checks check;
        if (as_nobody && !fileops::become_nobody()) return 9;
        memdev::reset();
        // Queued before OpenFile, because the box appears inside that call and waits for the key.
        memdev::queue_key(answer);
        HexEdit editor;
        editor.Doc().SetName(name.c_str());
        const OpenResult opened = editor.OpenFile();
        check(memdev::find_frame("Interrupted Save") != nullptr);
        check(memdev::find_frame("Finish Save") != nullptr);
        check(opened == (answer == key::f1 ? OpenResult::opened : OpenResult::left));
        return check.code;
    });
}

TEST_F(Trust, AKilledInPlaceSaveIsFoundAndFinished) {
    const bool root = geteuid() == 0;
    std::vector<uint8_t> old = pattern_bytes(8 * mib);
    // The insertion moves each old byte up by 16, so the whole file must be rewritten, and a
    // rewrite cut off midway leaves new content in front and old behind it.
    std::vector<uint8_t> renewed(16, 0);
    renewed[0] = 0x41;
    renewed.insert(renewed.end(), old.begin(), old.end());
    // Offsets where the new content differs from the old: seeing the new byte there tells
    // that the rewrite has come that far.
    std::vector<size_t> telling;
    // Offsets with equal bytes are left out, since they would look rewritten from the start.
    for (size_t at = 0; at < old.size(); at += 4099)
        if (old[at] != renewed[at]) telling.push_back(at);
    std::mt19937 random(20261225);
    std::string skipped;
    for (InPlace how : {InPlace::two_links, InPlace::other_disk, InPlace::read_only_folder}) {
        SCOPED_TRACE(name_of(how));
        // On tmpfs where we may mount one: no disk is waited for.
        SmallDisk here(dir->file("here"), 64 * mib);
        SmallDisk there(dir->file("there"), 64 * mib);
        // Only this way cannot do without the mount; the others fall back to the test's own
        // folder. The reason is kept and the skip reported after the loop, so the other ways are
        // still tested.
        if (how == InPlace::other_disk && !there.ok()) {
            skipped += " another file system needs a tmpfs mounted, which needs root;";
            continue;
        }
        const std::string base = here.ok() ? here.path() : dir->path();
        // The editor makes its work files and notes in the current directory, so for other_disk
        // they are on a different file system from the file, and a rename between the two is
        // impossible.
        ASSERT_EQ(chdir(base.c_str()), 0);
        // A read-only folder does not stop the superuser: the editor then runs as nobody.
        const bool as_nobody = how == InPlace::read_only_folder && root;
        std::string name = "data.bin";
        if (how == InPlace::other_disk) name = there.file("data.bin");
        if (how == InPlace::read_only_folder) {
            ASSERT_EQ(mkdir("ro", 0755), 0);
            name = "ro/data.bin";
        }
        write_file(name, old);
        if (how == InPlace::two_links) {
            ASSERT_EQ(link(name.c_str(), "other.bin"), 0);
        }
        if (as_nobody) {
            // The child must be able to make the work file and the note in the current directory
            // and to write the file. Owning ro does not let it add entries there once the mode is
            // 0555.
            ASSERT_EQ(chown(".", 65534, 65534), 0);
            ASSERT_EQ(chown("ro", 65534, 65534), 0);
            ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
        }
        if (how == InPlace::read_only_folder) {
            // Taken away last, since the file has to be made in the folder first. The file stays
            // writable, but no entry in ro can be added or replaced, which rules out the rename.
            ASSERT_EQ(chmod("ro", 0555), 0);
        }

        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        char byte;
        // A save left to run leaves the new content and nothing else.
        pid_t pid = start_saving(name, as_nobody, ready[1]);
        // Blocks until the child has opened and changed the file and is about to save, so the
        // moment of the kill is counted from there.
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_TRUE(read_file(name) == renewed);
        EXPECT_TRUE(notes_here().empty());
        EXPECT_TRUE(work_files_in(base).empty());

        int interrupted = 0;
        for (int moment = 0; moment < 20; ++moment) {
            SCOPED_TRACE(moment);
            put_back(name, old);
            pid = start_saving(name, as_nobody, ready[1]);
            ASSERT_EQ(read(ready[0], &byte, 1), 1);
            if (moment % 5 == 0) {
                // Early: while the work file is synced, the note written, the room made.
                usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
            } else {
                // Once the rewrite has reached a random offset.
                const size_t at = telling[random() % telling.size()];
                const int fd = open(name.c_str(), O_RDONLY);
                ASSERT_GE(fd, 0);
                uint8_t seen = 0;
                // Ends when the child has exited by itself or when the byte at this offset is the
                // new one. WNOHANG makes waitpid return 0 while the child runs, so the loop polls
                // both without blocking.
                while (waitpid(pid, &status, WNOHANG) == 0 &&
                       !(pread(fd, &seen, 1, static_cast<off_t>(at)) == 1 && seen == renewed[at])) {
                }
                close(fd);
            }
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            const std::vector<uint8_t> now = read_file(name);
            // A note left over means that the save was cut off after announcing the rewrite. The
            // file may then hold either content or a mix, and F1 must produce the new content from
            // any of them. Without a note no mix is allowed.
            if (!notes_here().empty()) {
                ++interrupted;
                ASSERT_EQ(recover(name, as_nobody, key::f1), 0);
                ASSERT_TRUE(read_file(name) == renewed) << "finished from the work file";
                EXPECT_TRUE(notes_here().empty());
            } else {
                ASSERT_TRUE(now == old || now == renewed)
                    << "neither old nor new, and nothing says so";
            }
            for (const std::string& work : work_files_in(base)) std::remove(work.c_str());
        }
        EXPECT_GT(interrupted, 0) << "no kill cut a rewrite off";

        // Esc leaves the file, the work file and the note as they are, and asks again.
        put_back(name, old);
        pid = start_saving(name, as_nobody, ready[1]);
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        {
            const int fd = open(name.c_str(), O_RDONLY);
            uint8_t seen = 0;
            while (waitpid(pid, &status, WNOHANG) == 0 &&
                   !(pread(fd, &seen, 1, 4 * mib) == 1 && seen == renewed[4 * mib])) {
            }
            close(fd);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        // The save may have finished before the kill; then there is no note and nothing to ask.
        if (!notes_here().empty()) {
            const std::vector<uint8_t> left = read_file(name);
            const auto works = work_files_in(base);
            ASSERT_EQ(recover(name, as_nobody, key::esc), 0);
            EXPECT_TRUE(read_file(name) == left);
            EXPECT_EQ(work_files_in(base), works);
            EXPECT_EQ(notes_here().size(), 1u);
            // The F1 after the Esc works only if the Esc really kept the work file and the note in
            // a usable state.
            ASSERT_EQ(recover(name, as_nobody, key::f1), 0);
            EXPECT_TRUE(read_file(name) == renewed);
        }
        close(ready[0]);
        close(ready[1]);
        for (const std::string& work : work_files_in(base)) std::remove(work.c_str());
        // Without write permission on the folder its entries could not be deleted afterwards.
        if (how == InPlace::read_only_folder) chmod("ro", 0755);
        // Leaves here before its destructor runs, as a mounted file system cannot be unmounted in
        // the normal way while it is a process's current directory.
        ASSERT_EQ(chdir(dir->path().c_str()), 0);
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

// An ext2 image through a loop device: a file system without fallocate. Needs root and
// mkfs.ext2; ok() says whether it is there.
class Ext2Disk {
  public:
    Ext2Disk(const std::string& image_name, const std::string& where, size_t bytes)
        : image(image_name), dir(where) {
        if (geteuid() != 0) return;
        mkdir(dir.c_str(), 0755);
        // The commands are joined by &&, so a failing step, a tool not installed or a refused
        // mount all end in ok() being false. -F lets mkfs.ext2 work on a plain file without
        // asking.
        const std::string make = "truncate -s " + std::to_string(bytes) + " '" + image +
                                 "' && mkfs.ext2 -q -F '" + image + "' >/dev/null 2>&1 && " +
                                 "mount -o loop '" + image + "' '" + dir + "' 2>/dev/null";
        mounted = std::system(make.c_str()) == 0;
    }
    ~Ext2Disk() {
        // The order matters: a mount point cannot be removed by rmdir, and the image is in use
        // until the unmount. Processes with files open on the disk must be gone by now, or umount
        // fails.
        if (mounted) {
            EXPECT_EQ(std::system(("umount '" + dir + "'").c_str()), 0);
        }
        rmdir(dir.c_str());
        std::remove(image.c_str());
    }
    Ext2Disk(const Ext2Disk&) = delete;
    Ext2Disk& operator=(const Ext2Disk&) = delete;
    bool ok() const { return mounted; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

  private:
    std::string image;
    std::string dir;
    bool mounted = false;
};

// Another program writes 2 MB files into folder until the disk is full.
pid_t start_filling(const std::string& folder) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    static char chunk[2 * mib];
    std::memset(chunk, 'f', sizeof chunk);
    for (int n = 0;; ++n) {
        const std::string name = folder + "/fill-" + std::to_string(n);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) _exit(0);
        const ssize_t put = write(fd, chunk, sizeof chunk);
        close(fd);
        // A short or failed write means that the disk is full. The partial file is left and so
        // holds the last free blocks.
        if (put != static_cast<ssize_t>(sizeof chunk)) _exit(0);
    }
}

void remove_fill(const std::string& folder) {
    for (const std::string& name : platform::names_in(folder, "fill-", ""))
        std::remove(name.c_str());
}

TEST_F(Trust, ADiskFilledByAnotherProgramLeavesTheOldFileOrTheNewOnExt2) {
    Ext2Disk disk(dir->file("ext2.img"), dir->file("ext2"), 24 * mib);
    if (!disk.ok()) GTEST_SKIP() << "needs root, mkfs.ext2 and a loop device to mount ext2";
    // The work file goes to the current directory, another file system: the file is
    // rewritten in place, and grows.
    const std::string name = disk.file("data.bin");
    const std::vector<uint8_t> old = pattern_bytes(8 * mib);
    // The file grows from 8 to 12 MiB on a disk of 24, so it fits until the filler takes the rest.
    std::vector<uint8_t> renewed(4 * mib, 0);
    renewed[0] = 0x41;
    renewed.insert(renewed.end(), old.begin(), old.end());
    write_file(name, old);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    for (int round = 0; round < 6; ++round) {
        // Half the rounds: the disk fills once the rewrite has begun (the editor held still
        // meanwhile); the others: while the save runs.
        const bool once_begun = round % 2 == 0;
        SCOPED_TRACE(round);
        put_back(name, old);
        remove_fill(disk.file(""));
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            memdev::reset();
            HexEdit editor;
            editor.Doc().SetName(name.c_str());
            if (editor.OpenFile() != OpenResult::opened || editor.Start() != 0) _exit(2);
            if (!editor.InsertBytes(0, 4 * mib)) _exit(3);
            editor.RecordChange(0, 0, 0x41);
            memdev::queue_key(key::enter);
            if (write(ready[1], "s", 1) != 1) _exit(4);
            _exit(editor.Doc().Save() == SaveResult::saved ? 0 : 5);
        }
        char byte;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        int status = 0;
        if (once_begun) {
            const int fd = open(name.c_str(), O_RDONLY);
            uint8_t seen = 0;
            // Offset 0 holds 0x41 in the new content, so reading it there shows that the rewrite
            // has begun.
            while (waitpid(pid, &status, WNOHANG) == 0 &&
                   !(pread(fd, &seen, 1, 0) == 1 && seen == 0x41)) {
            }
            close(fd);
            // Stopped, the save cannot take blocks while the filler runs. The filler is waited for
            // before SIGCONT, so from then on the disk is full and the save can finish only with
            // room it had already taken.
            kill(pid, SIGSTOP);
            const pid_t filler = start_filling(disk.file(""));
            waitpid(filler, nullptr, 0);
            kill(pid, SIGCONT);
            waitpid(pid, &status, 0);
        } else {
            // Both run at once, so the save may win or lose the race for the room; the check below
            // accepts either outcome but no mix.
            const pid_t filler = start_filling(disk.file(""));
            waitpid(pid, &status, 0);
            waitpid(filler, nullptr, 0);
        }
        const std::vector<uint8_t> now = read_file(name);
        ASSERT_TRUE(now == old || now == renewed)
            << "neither old nor new: " << now.size() << " bytes, exit " << status;
        if (once_begun) {
            EXPECT_TRUE(now == renewed) << "the room was the save's before the rewrite began";
        }
        EXPECT_TRUE(notes_here().empty());
        for (const std::string& work : work_files_in(dir->path())) std::remove(work.c_str());
    }
    close(ready[0]);
    close(ready[1]);
    remove_fill(disk.file(""));
}

// A world-writable sticky folder where nobody, another user, has planted symbolic links.
class PlantedLinks : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "planting a link as another user needs root";
        ASSERT_EQ(chmod(dir->path().c_str(), 0755), 0);
        secret = dir->file("secret");
        write_file(secret, {'S', 'E', 'C', 'R', 'E', 'T'});
        // Only its owner may write the secret; a write that reached it through the link would use
        // a right the link's maker does not have.
        ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
        ASSERT_EQ(mkdir("shared", 01777), 0);
        // mkdir's mode is cut by the umask, so the world-writable and sticky bits are set once
        // more.
        ASSERT_EQ(chmod("shared", 01777), 0);
        ASSERT_EQ(chdir("shared"), 0);
    }
    void TearDown() override {
        if (chdir(dir->path().c_str()) == 0) {
            EXPECT_EQ(std::system("rm -rf shared"), 0);
        }
        EditorTest::TearDown();
    }
    // The link as nobody makes it.
    static void plant(const std::string& target, const std::string& link_name) {
        // Run in a child so that the link belongs to nobody while the test process keeps its own
        // rights. Status 2 means that the change of user failed, 3 that symlink did.
        ASSERT_EQ(in_child([&] {
                      if (!fileops::become_nobody()) return 2;
                      return symlink(target.c_str(), link_name.c_str()) == 0 ? 0 : 3;
                  }),
                  0);
    }
    bool is_link(const std::string& name) {
        struct stat st {};
        return lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    std::string secret;
};

TEST_F(PlantedLinks, TheDefaultClipboardFileIsNeverReachedThroughALink) {
    const auto bytes = pattern_bytes(1000);
    const std::string missing = dir->file("made-by-root");
    // secret exists and could be overwritten; made-by-root does not, and opening for creation
    // through the dangling link could make it.
    for (const std::string& target : {secret, missing}) {
        SCOPED_TRACE(target);
        plant(target, "Nibla32.clp");
        write_file("data.bin", bytes);
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        // Copy, then cut, to the name offered.
        fileops::mark(*ed, 0, 99);
        memdev::clear_frames();
        Answer({key::enter, key::enter});
        Press(key::ctrl_c);
        const memdev::Frame* box = memdev::find_frame("Unable to open this file");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->contains("Block Copy"));
        EXPECT_TRUE(box->contains("Nibla32.clp"));
        fileops::mark(*ed, 0, 99);
        Answer({key::enter, key::enter});
        // A cut deletes the block after copying it, so a refused copy must stop it before data.bin
        // changes.
        Press(key::ctrl_x);
        EXPECT_EQ(read_file(secret), (std::vector<uint8_t>{'S', 'E', 'C', 'R', 'E', 'T'}));
        EXPECT_FALSE(file_exists(missing)) << "no file made where the link points";
        EXPECT_TRUE(is_link("Nibla32.clp"));
        EXPECT_EQ(read_file("data.bin"), bytes) << "nothing was cut";
        ed->RestoreConsole();
        ed.reset();
        std::remove("Nibla32.clp");
        for (const std::string& name : work_files_in(".")) std::remove(name.c_str());
    }
}

TEST_F(PlantedLinks, ATypedNameInAStickyFolderIsFollowedOnlyAsTheKernelRuleAllows) {
    const auto bytes = pattern_bytes(1000);
    const std::string mine = dir->file("mine.clp");
    struct Case {
        const char* link;
        bool planted; // by nobody; else made by the user
        bool followed;
    };
    // In a sticky world-writable folder Linux follows a link if the link belongs to the user
    // following it or to the folder's owner. The test runs as root, so own.clp is followed and
    // theirs.clp, owned by nobody, is not.
    const Case cases[] = {{"theirs.clp", true, false}, {"own.clp", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string target = c.planted ? secret : mine;
        write_file(target, {'O', 'L', 'D'});
        if (c.planted) {
            plant(target, c.link);
        } else {
            ASSERT_EQ(symlink(target.c_str(), c.link), 0);
        }
        write_file("data.bin", bytes);
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        fileops::mark(*ed, 0, 9);
        memdev::clear_frames();
        fileops::answer_name(c.link);
        Answer({key::enter});
        Press(key::ctrl_c);
        const std::vector<uint8_t> now = read_file(target);
        if (c.followed) {
            EXPECT_EQ(now, fileops::slice(bytes, 0, 9));
            EXPECT_EQ(memdev::find_frame("Unable"), nullptr);
        } else {
            EXPECT_EQ(now, (std::vector<uint8_t>{'O', 'L', 'D'}));
            EXPECT_NE(memdev::find_frame("Unable to open this file"), nullptr);
        }
        EXPECT_TRUE(is_link(c.link));
        ed->RestoreConsole();
        ed.reset();
    }
}

// A FIFO that a process holds open for reading and never reads, already full.
class UnreadFifo {
  public:
    explicit UnreadFifo(const std::string& name) : path(name) {
        mkfifo(path.c_str(), 0600);
        std::fflush(nullptr);
        reader = fork();
        if (reader == 0) {
            const int fd = open(path.c_str(), O_RDONLY);
            for (;;) pause();
            (void)fd;
        }
        int fd = -1;
        // A non-blocking open for writing fails with ENXIO until the reader has the FIFO open, so
        // this retries until the child has got that far.
        while ((fd = open(path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO) {
        }
        static const char filler[4096] = {};
        // Fills the pipe until a write finds no room and fails instead of waiting. The bytes stay
        // after the close because the reader still holds the other end, so the next writer is
        // blocked from its first byte.
        while (fd >= 0 && write(fd, filler, sizeof filler) > 0) {
        }
        if (fd >= 0) close(fd);
    }
    ~UnreadFifo() {
        kill(reader, SIGKILL);
        waitpid(reader, nullptr, 0);
        std::remove(path.c_str());
    }
    UnreadFifo(const UnreadFifo&) = delete;
    UnreadFifo& operator=(const UnreadFifo&) = delete;

  private:
    std::string path;
    pid_t reader = -1;
};

TEST_F(Trust, WritesIntoAFifoNobodyReadsEndWithEscOrTheFailureBox) {
    const auto bytes = pattern_bytes(140000);
    struct Case {
        bool print; // else a block copy
        bool esc;   // else nothing is pressed until the write gives up
        // Null where no box may follow: Esc ends a block copy silently, while a print reports that
        // it was canceled.
        const char* box;
    };
    const Case cases[] = {{true, true, "Print Canceled"},
                          {true, false, "Unable to write this file"},
                          {false, true, nullptr},
                          {false, false, "Unable to write this file"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.print ? "print " : "copy ") + (c.esc ? "Esc" : "left"));
        ASSERT_EQ(Open(bytes), 0);
        UnreadFifo fifo(dir->file("pipe"));
        // Without the fix the write waits for ever: the child is ended by the alarm.
        const int status = in_child([&] {
            Checks check;
            alarm(20);
            platform::set_write_stall_limit(300);
            memdev::clear_frames();
            if (c.print) {
                for (int i = 0; i < 30; ++i) memdev::queue_key(key::backspace);
                memdev::queue_text("pipe");
                memdev::queue_key(key::f1);
            } else {
                fileops::mark(*ed, 0, 139999);
                fileops::answer_name("pipe");
            }
            // Queued after the keys that answer the name box, so it is taken while the write is
            // waiting.
            if (c.esc) memdev::queue_key(key::esc);
            // While the write waits, keys but Esc are taken and dropped: the box's Enter
            // comes after more of them than the wait can take.
            if (c.box) fileops::answer_after_copy(key::enter, c.esc ? 0 : 40);
            Press(c.print ? key::ctrl_p : key::ctrl_c);
            if (c.box) {
                const memdev::Frame* box = memdev::find_frame(c.box);
                check(box != nullptr);
                // check records a failure and goes on, so box may still be null here.
                check(box && box->contains(c.print ? "Print" : "Block Copy"));
            } else {
                check(memdev::find_frame("Unable") == nullptr);
            }
            return check.code;
        });
        EXPECT_EQ(status, 0);
        ed->RestoreConsole();
        ed.reset();
    }
}

} // namespace

/*
 * Saves edited files where saving is hard: full disks, size limits, second links, other file
 * systems, files changed by another program, and a kill in the middle. An insert, paste or cut
 * builds a work file in the working directory; the save then renames it over the file or, where
 * that cannot be done, rewrites the file in place. Tests on a small disk therefore change into it
 * first and go back before it is given up. Where the editor runs in a child process, its failed
 * checks come back as the exit status.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/file_io.h"
#include "scenario/fileops_helpers.h"
#include "scenario/posix_faults.h"

namespace {

using Checks = fileops::ChildChecks;
using fileops::answer_count;
using fileops::answer_name;
using fileops::in_child;
using fileops::mark;
using fileops::SmallDisk;

constexpr size_t kib = 1024;
constexpr size_t mib = 1024 * 1024;

class SafeSave : public EditorTest {
  protected:
    // Starts the editor on a file that is already there, by the name given.
    int OpenExisting(const std::string& name) {
        memdev::reset();
        // The name is used as given, so with a relative one the test must already be in the right
        // folder.
        path = name;
        ed = std::make_unique<HexEdit>();
        ed->Doc().SetName(name.c_str());
        // A failed open becomes a nonzero code and Start is not run, so callers need to compare
        // only one value with 0.
        if (ed->OpenFile() == OpenResult::failed) return -100;
        return ed->Start();
    }
};

// Follows symbolic links, so the result describes the target. On failure the test is marked failed
// but goes on with a zeroed struct, since ASSERT cannot be used in a function that returns a
// value.
struct stat stat_of(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(name.c_str(), &st), 0) << name;
    return st;
}

constexpr const char* no_tmpfs = "mounting a tmpfs needs root or user namespaces (unshare -rm)";

// Open, write and make-room failures share this word. The box for a file changed by another
// program does not have it and would go unnoticed here.
bool no_unable_box() {
    return memdev::find_frame("Unable") == nullptr;
}

TEST_F(SafeSave, AFullDiskDoesNotStopASaveThatReplacesTheFile) {
    // Mounting a disk needs privileges, so the body may be run again in namespaces of its own.
    // When that is done, nothing is left to do here.
    if (fileops::rerun_in_own_namespace() == fileops::Rerun::done) return;
    struct Case {
        size_t disk;
        size_t file;
        size_t inserted; // else pasted
        size_t pasted;
    };
    // The old file, the work file and a second copy of the new one do not fit together.
    const Case cases[] = {{4 * mib, 1 * mib, 1500000, 0}, {2 * mib, 900 * kib, 0, 200 * kib}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disk);
        // Second row in numbers: the old file has 921600 bytes and the new one 1126400, together
        // 2048000 of the disk's 2097152. That leaves 49152, far too little for another copy, so
        // only a rename can end this save.
        SmallDisk disk(dir->file("disk"), c.disk);
        if (!disk.ok()) {
            GTEST_SKIP() << no_tmpfs;
        }
        const auto bytes = pattern_bytes(c.file);
        // Starting three bytes into the pattern keeps the piece from looking like the start of the
        // file, so bytes in the wrong place show up.
        const auto piece = pattern_bytes(c.pasted + 3);
        write_file(disk.file("data.bin"), bytes);
        write_file(dir->file("paste.bin"), {piece.begin() + 3, piece.end()});
        const auto expected = c.inserted
                                  ? fileops::spliced(bytes, 0, std::vector<uint8_t>(c.inserted, 0))
                                  : fileops::spliced(bytes, 0, {piece.begin() + 3, piece.end()});
        ASSERT_EQ(chdir(disk.path().c_str()), 0);
        // Test failures noted in a child would not reach this process. The checks are gathered in
        // check.code instead, and 0 means that all of them held.
        const int status = in_child([&] {
            Checks check;
            check(OpenExisting("data.bin") == 0);
            if (c.inserted) {
                answer_count(std::to_string(c.inserted));
                Press(key::ins);
            } else {
                answer_name(dir->file("paste.bin"));
                Press(key::ctrl_v);
            }
            // The document names a work file from the first edit that changes the length until the
            // save, and none after it.
            check(ed->Doc().WorkName()[0] != 0);
            Press(key::alt_s);
            check(no_unable_box());
            check(ed->Doc().WorkName()[0] == 0);
            check(work_files_in(disk.path()).empty());
            check(read_file(disk.file("data.bin")) == expected);
            // A second edit, this time without a change of length, shows that the editor is still
            // working on the file that now has the name.
            ed->GotoOffset(0);
            Keys({'4', '2'});
            Press(key::alt_s);
            check(read_file(disk.file("data.bin"))[0] == 0x42);
            return check.code;
        });
        EXPECT_EQ(status, 0);
        // Leaves the disk before the end of the pass, where the disk object is destroyed.
        ASSERT_EQ(chdir(dir->path().c_str()), 0);
    }
}

// Descriptors of this process on files of the folder that have no name any more.
size_t open_deleted_files(const std::string& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        // Linux adds "(deleted)" to the target of a descriptor whose file has lost its name. If a
        // link cannot be read, the target is empty and does not count.
        n += target.rfind(folder, 0) == 0 && target.find("(deleted)") != std::string::npos;
    }
    return n;
}

TEST_F(SafeSave, TheRoomOfAReplacedFileIsThereForTheNextCopy) {
    if (fileops::rerun_in_own_namespace() == fileops::Rerun::done) return;
    // The new file and a second work file fit; with the old file still there they would not.
    SmallDisk disk(dir->file("disk"), 3 * mib);
    if (!disk.ok()) GTEST_SKIP() << no_tmpfs;
    // Two files of 1228800 bytes fit into 3145728, three with 3686400 do not.
    const auto bytes = pattern_bytes(1200 * kib);
    write_file(disk.file("data.bin"), bytes);
    ASSERT_EQ(chdir(disk.path().c_str()), 0);
    const int status = in_child([&] {
        Checks check;
        check(OpenExisting("data.bin") == 0);
        std::vector<uint8_t> expected = bytes;
        // Each round builds a new work file beside the current one, so the file replaced in the
        // round before must have given its room back. Each also puts one more 0 in front, so the
        // last file is three bytes longer than the first.
        for (int round = 0; round < 3; ++round) {
            answer_count("1");
            Press(key::ins);
            check(ed->Doc().WorkName()[0] != 0);
            Press(key::alt_s);
            check(no_unable_box());
            expected.insert(expected.begin(), 0);
            check(read_file("data.bin") == expected);
        }
        check(work_files_in(".").empty());
        // An unlinked file keeps its blocks until its last descriptor is closed, so the count
        // makes sense only after this wait.
        platform::wait_released();
        check(open_deleted_files(disk.path()) == 0);
        // Once the wait is over, a removed file's room is free.
        struct statvfs before {
        }, after{};
        write_file("gone.bin", bytes);
        check(statvfs(".", &before) == 0);
        check(platform::remove_file("gone.bin") == 0 && !platform::exists("gone.bin"));
        platform::wait_released();
        check(statvfs(".", &after) == 0);
        // f_bfree counts units of f_frsize bytes. Files take whole blocks, so the room gained may
        // be more than the file's length.
        check((after.f_bfree - before.f_bfree) * after.f_frsize >= bytes.size());
        return check.code;
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(chdir(dir->path().c_str()), 0);
}

TEST_F(SafeSave, AFullDiskStopsACopyWithNothingLeftOver) {
    if (fileops::rerun_in_own_namespace() == fileops::Rerun::done) return;
    SmallDisk disk(dir->file("disk"), mib);
    if (!disk.ok()) GTEST_SKIP() << no_tmpfs;
    // The work file needs as much room again as the file: the disk has not got it.
    const auto bytes = pattern_bytes(600 * kib);
    // 614400 bytes fit into 1048576 once but not twice. The file to paste lies outside the disk
    // and takes none of its room.
    write_file(disk.file("data.bin"), bytes);
    write_file(dir->file("paste.bin"), {1, 2, 3, 4, 5});
    ASSERT_EQ(chdir(disk.path().c_str()), 0);
    for (const char* title : {"Insert Bytes", "Block Paste", "Block Cut"}) {
        SCOPED_TRACE(title);
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        ed->GotoOffset(1000);
        const std::string which = title;
        if (which == "Insert Bytes") {
            Answer({'1', key::enter});
            fileops::answer_after_copy(key::enter);
            Press(key::ins);
        } else if (which == "Block Paste") {
            answer_name(dir->file("paste.bin"));
            fileops::answer_after_copy(key::enter);
            Press(key::ctrl_v);
        } else {
            mark(*ed, 2000, 2009);
            // The clip is written outside the small disk too, so it is the work file that runs out
            // of room and not the clip.
            answer_name(dir->file("cut.clp"));
            fileops::answer_after_copy(key::enter);
            Press(key::ctrl_x);
        }
        const memdev::Frame* box = memdev::find_frame("Unable to write this work file");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->contains(title));
        EXPECT_EQ(ed->Doc().WorkName()[0], 0);
        EXPECT_EQ(ed->Doc().Size(), bytes.size());
        // This place in the status row holds a * while something is pending and a blank otherwise.
        EXPECT_EQ(Status()[27], ' ') << "nothing is pending";
        EXPECT_TRUE(work_files_in(".").empty());
        EXPECT_EQ(read_file("data.bin"), bytes);
        ed->RestoreConsole();
        ed.reset();
    }
    ASSERT_EQ(chdir(dir->path().c_str()), 0);
}

TEST_F(SafeSave, ABlockThatDoesNotFitLeavesTheNamedFileAsItWas) {
    if (fileops::rerun_in_own_namespace() == fileops::Rerun::done) return;
    SmallDisk disk(dir->file("disk"), mib);
    if (!disk.ok()) GTEST_SKIP() << no_tmpfs;
    // The file leaves 434176 bytes of the disk free, and the block marked below has 512001, both
    // ends included.
    const auto bytes = pattern_bytes(600 * kib);
    const std::vector<uint8_t> kept = {'K', 'E', 'E', 'P'};
    write_file(disk.file("data.bin"), bytes);
    ASSERT_EQ(chdir(disk.path().c_str()), 0);
    for (const char* title : {"Block Copy", "Block Cut"}) {
        SCOPED_TRACE(title);
        write_file("keep.clp", kept);
        ASSERT_EQ(OpenExisting("data.bin"), 0);
        // The block alone is larger than what is left on the disk.
        mark(*ed, 2000, 2000 + 500 * kib);
        answer_name("keep.clp");
        fileops::answer_after_copy(key::enter, 64);
        Press(std::string(title) == "Block Copy" ? key::ctrl_c : key::ctrl_x);
        const memdev::Frame* box = memdev::find_frame("Unable to write this file");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->contains(title));
        // Opening the named file for writing at once would have emptied it before the disk ran
        // full. It must come through with its four bytes.
        EXPECT_EQ(read_file("keep.clp"), kept);
        EXPECT_TRUE(work_files_in(".").empty());
        EXPECT_EQ(read_file("data.bin"), bytes);
        ed->RestoreConsole();
        ed.reset();
    }
    ASSERT_EQ(chdir(dir->path().c_str()), 0);
}

TEST_F(SafeSave, ASaveInPlaceThatFindsNoRoomChangesNothingAndCanBeTriedAgain) {
    if (fileops::rerun_in_own_namespace() == fileops::Rerun::done) return;
    SmallDisk disk(dir->file("disk"), 8 * mib);
    if (!disk.ok()) {
        GTEST_SKIP() << no_tmpfs;
    }
    const auto bytes = pattern_bytes(mib);
    write_file(disk.file("data.bin"), bytes);
    // A second name for the file: it cannot be replaced, only rewritten.
    ASSERT_EQ(link(disk.file("data.bin").c_str(), disk.file("other.bin").c_str()), 0);
    // File, filler and the work file of 2548576 bytes take 7791456 of 8388608. The 597152 left are
    // too few for the file to grow by the 1500000 pasted bytes.
    write_file(disk.file("filler"), std::vector<uint8_t>(4 * mib, 1));
    // Bytes that take room: zeros would only make a hole.
    const auto piece = pattern_bytes(1500001);
    write_file(dir->file("paste.bin"), {piece.begin() + 1, piece.end()});
    ASSERT_EQ(chdir(disk.path().c_str()), 0);
    auto expected = fileops::spliced(bytes, 0, {piece.begin() + 1, piece.end()});
    // This byte lies inside the pasted piece and is typed over it, so the save has to bring
    // together the work file and a pending change.
    expected[1] = 0x77;
    const int status = in_child([&] {
        Checks check;
        check(OpenExisting("data.bin") == 0);
        answer_name(dir->file("paste.bin"));
        Press(key::ctrl_v);
        ed->GotoOffset(1);
        Keys({'7', '7'});
        memdev::clear_frames();
        Answer({key::enter});
        Press(key::alt_s);
        const memdev::Frame* box = memdev::find_frame("Unable to make room for this file");
        check(box && box->contains("Save") && box->contains("data.bin"));
        // Rewriting destroys the old bytes as it goes, so the lack of room has to be found before
        // the first one is written.
        check(read_file("data.bin") == bytes);
        check(ed->Doc().ChangeCount() == 1);
        // The work file and the change are all that is left of the edit; both must outlive the
        // failure for the second save to succeed.
        check(ed->Doc().WorkName()[0] != 0 && file_exists(ed->Doc().WorkName()));
        check(Status()[27] == '*');

        // Frees 4 MiB, more than the 1500000 bytes the file has to grow by, so the same save can
        // now go through.
        std::remove("filler");
        memdev::clear_frames();
        Press(key::alt_s);
        check(no_unable_box());
        check(read_file("data.bin") == expected);
        // Both names lead to one file. A rename would have given data.bin the new content and left
        // the old one here.
        check(read_file("other.bin") == expected);
        check(work_files_in(".").empty());
        check(ed->Doc().ChangeCount() == 0);
        return check.code;
    });
    EXPECT_EQ(status, 0);
    ASSERT_EQ(chdir(dir->path().c_str()), 0);
}

TEST_F(SafeSave, AFileSizeLimitIsFoundBeforeTheFileIsRewritten) {
    const auto bytes = pattern_bytes(300 * kib);
    write_file(dir->file("data.bin"), bytes);
    // The second link rules out replacing by rename, so the save has to rewrite data.bin itself
    // and meets the size limit there.
    ASSERT_EQ(link(dir->file("data.bin").c_str(), dir->file("other.bin").c_str()), 0);
    ASSERT_EQ(OpenExisting("data.bin"), 0);
    const int status = in_child([&] {
        Checks check;
        answer_count("200000");
        Press(key::ins);
        check(ed->Doc().Size() == 300 * kib + 200000);
        // Set after the insert, because the work file has 507200 bytes and could not be written
        // under this limit either. It applies to the whole process, which is why it is set in the
        // child. If it cannot be set, the nonzero return fails the test instead of letting it pass
        // unseen.
        if (!fileops::limit_file_size(400000)) return 2;
        Answer({key::enter});
        Press(key::alt_s);
        check(memdev::find_frame("Unable to make room for this file") != nullptr);
        check(read_file(path) == bytes);
        check(ed->Doc().WorkName()[0] != 0 && file_exists(ed->Doc().WorkName()));
        return check.code;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Disk(), bytes);
}

TEST_F(SafeSave, CreatingAFileOnASmallDisk) {
    if (fileops::rerun_in_own_namespace() == fileops::Rerun::done) return;
    struct Case {
        const char* count;
        bool on_tmpfs; // else under a file-size limit
        bool created;
        int reason;
    };
    // The zeros are a hole: even a file larger than the disk fits; a size limit does not.
    const Case cases[] = {
        {"1500000", true, true, 0}, {"3000000", true, true, 0}, {"1500000", false, false, EFBIG}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + (c.on_tmpfs ? " on tmpfs" : " limited"));
        SmallDisk disk(dir->file("disk"), 2 * mib);
        // The limited row does not depend on a mounted disk, so it goes on without one.
        if (c.on_tmpfs && !disk.ok()) {
            GTEST_SKIP() << no_tmpfs;
        }
        ASSERT_EQ(chdir(disk.path().c_str()), 0);
        const int status = in_child([&] {
            Checks check;
            if (!c.on_tmpfs && !fileops::limit_file_size(mib)) return 2;
            memdev::reset();
            HexEdit editor;
            editor.Doc().SetName("new.bin");
            // Takes away up to three characters already in the field, so that the typed count
            // stands alone.
            for (int i = 0; i < 3; ++i) memdev::queue_key(key::backspace);
            memdev::queue_text(c.count);
            memdev::queue_key(key::f1);
            fileops::answer_after_copy(key::enter, 60);
            const OpenResult opened = editor.OpenFile();
            // Read right after the open, before other library calls can overwrite it.
            const int reason = errno;
            check(opened == (c.created ? OpenResult::opened : OpenResult::failed));
            if (!c.created) check(reason == c.reason);
            check(work_files_in(".").empty());
            check(c.created ? read_file("new.bin").size() == std::strtoul(c.count, nullptr, 10)
                            : !file_exists("new.bin"));
            // The keys queued for boxes that were not needed.
            memdev::reset();
            return check.code;
        });
        EXPECT_EQ(status, 0);
        ASSERT_EQ(chdir(dir->path().c_str()), 0);
    }
}

TEST_F(SafeSave, ReplacingKeepsModeOwnerAndTheNameThatWasOpened) {
    struct Case {
        const char* opened;
        bool link_is_symbolic;
    };
    const Case cases[] = {{"data.bin", false}, {"link.bin", true}};
    // Only root may give the file to another user; anyone else checks the rest.
    const bool root = geteuid() == 0;
    // Root uses ids other than its own: a new file would belong to root, so the check fails unless
    // the save hands over the old owner and group.
    const uid_t owner = root ? 65534 : geteuid();
    const gid_t group = root ? 65534 : getegid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        const auto bytes = pattern_bytes(5000);
        write_file(dir->file("data.bin"), bytes);
        ASSERT_EQ(chown(dir->file("data.bin").c_str(), owner, group), 0);
        ASSERT_EQ(chmod(dir->file("data.bin").c_str(), 0640), 0);
        if (c.link_is_symbolic) {
            ASSERT_EQ(symlink("data.bin", "link.bin"), 0);
        }
        // A rename brings the work file's inode along while a rewrite keeps the old one, so the
        // inode tells which way the save went.
        const ino_t before = stat_of("data.bin").st_ino;
        ASSERT_EQ(OpenExisting(c.opened), 0);
        answer_count("3");
        Press(key::ins);
        Press(key::alt_s);
        EXPECT_TRUE(no_unable_box());
        EXPECT_EQ(read_file("data.bin"), fileops::spliced(bytes, 0, {0, 0, 0}));
        const struct stat after = stat_of("data.bin");
        EXPECT_NE(after.st_ino, before) << "the work file took the name in one step";
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(after.st_uid, owner);
        EXPECT_EQ(after.st_gid, group);
        struct stat named {};
        if (c.link_is_symbolic) {
            // lstat looks at the link where stat would follow it. Renaming the work file onto
            // link.bin would have turned the link into a plain file and left data.bin old.
            ASSERT_EQ(lstat("link.bin", &named), 0);
            EXPECT_TRUE(S_ISLNK(named.st_mode)) << "the link itself stays a link";
        }
        EXPECT_TRUE(work_files_in(dir->path()).empty());
        // The editor goes on with the new file.
        Keys({'5', '5'});
        Press(key::alt_s);
        EXPECT_EQ(read_file("data.bin")[0], 0x55);
        ed->RestoreConsole();
        ed.reset();
        std::remove("link.bin");
    }
    // Comes last, so the checks above have run and their failures still count; the skip only
    // reports that no other owner was tried.
    if (!root) GTEST_SKIP() << "a file of another user's needs root: ran with the owner's own ids";
}

TEST_F(SafeSave, AFileThatCannotBeReplacedIsRewrittenInPlace) {
    if (fileops::rerun_in_own_namespace() == fileops::Rerun::done) return;
    struct Case {
        const char* name;
        bool second_link;
        bool work_on_other_disk;
    };
    // With two links a rename would split the names into two different files; across file systems
    // rename does not work at all.
    const Case cases[] = {{"two links", true, false}, {"another file system", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(dir->file("disk"), 8 * mib);
        if (c.work_on_other_disk && !disk.ok()) {
            GTEST_SKIP() << no_tmpfs;
        }
        const auto bytes = pattern_bytes(200000);
        write_file(dir->file("data.bin"), bytes);
        if (c.second_link) {
            ASSERT_EQ(link(dir->file("data.bin").c_str(), "other.bin"), 0);
        }
        // Work files are made in the working directory, so moving to the small disk puts the work
        // file on another file system than data.bin.
        if (c.work_on_other_disk) {
            ASSERT_EQ(chdir(disk.path().c_str()), 0);
        }
        const ino_t before = stat_of(dir->file("data.bin")).st_ino;
        ASSERT_EQ(OpenExisting(dir->file("data.bin")), 0);
        mark(*ed, 10, 19);
        answer_name(dir->file("cut.clp"));
        Press(key::ctrl_x);
        Press(key::alt_s);
        EXPECT_TRUE(no_unable_box());
        const auto expected = fileops::cut(bytes, 10, 19);
        EXPECT_EQ(read_file(dir->file("data.bin")), expected);
        EXPECT_EQ(stat_of(dir->file("data.bin")).st_ino, before);
        if (c.second_link) {
            EXPECT_EQ(read_file(dir->file("other.bin")), expected);
        }
        EXPECT_TRUE(work_files_in(".").empty());
        EXPECT_EQ(ed->Doc().WorkName()[0], 0);
        ed->RestoreConsole();
        ed.reset();
        ASSERT_EQ(chdir(dir->path().c_str()), 0);
        // Removed by its relative name, so only after going back to the folder. Left there, it
        // would make a later link call fail.
        std::remove("other.bin");
    }
}

// What another program did to the file while it was open.
enum class Behind { truncated, deleted, replaced };

// Truncating keeps the inode and changes the size, deleting takes the name away, and replacing
// puts a different inode under it. A failed ASSERT leaves only this helper, and the calling test
// goes on.
void change_behind(Behind how, const std::string& name) {
    if (how == Behind::truncated) {
        ASSERT_EQ(truncate(name.c_str(), 100), 0);
    } else if (how == Behind::deleted) {
        ASSERT_EQ(unlink(name.c_str()), 0);
    } else {
        write_file("other.bin", pattern_bytes(50));
        ASSERT_EQ(rename("other.bin", name.c_str()), 0);
    }
}

TEST_F(SafeSave, AFileChangedBehindTheEditorIsNotWritten) {
    const auto bytes = pattern_bytes(500001);
    for (Behind how : {Behind::truncated, Behind::deleted, Behind::replaced}) {
        for (bool with_work_file : {false, true}) {
            // The tens give the kind of change and the units the work file: 21 is a replaced file
            // with a work file.
            SCOPED_TRACE(static_cast<int>(how) * 10 + with_work_file);
            ASSERT_EQ(Open(bytes), 0);
            if (with_work_file) {
                answer_count("1");
                Press(key::ins);
            }
            // Inside the file with or without the extra byte, but far past the 100 bytes that
            // truncating leaves.
            ed->GotoOffset(500000);
            Keys({'6', '6'});
            change_behind(how, path);
            // Taken after the other program's change: this, not the content first opened, is what
            // the save must leave alone.
            const std::vector<uint8_t> left = Disk();
            memdev::clear_frames();
            Answer({key::enter});
            Press(key::alt_s);
            const memdev::Frame* box =
                memdev::find_frame("This file was changed by another program");
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->contains("Save"));
            EXPECT_TRUE(box->contains("data.bin"));
            EXPECT_EQ(Disk(), left) << "nothing was written";
            // A save must not bring a deleted file back, and comparing contents alone might not
            // show it.
            EXPECT_EQ(file_exists(path), how != Behind::deleted);
            EXPECT_EQ(ed->Doc().ChangeCount(), 1) << "the change stays pending";
            EXPECT_EQ(Status()[27], '*');
            if (with_work_file) {
                EXPECT_TRUE(file_exists(ed->Doc().WorkName()));
            }
            // The user may still leave without saving (a work file with nothing to go back to
            // ends through the discard's own failure box).
            if (how != Behind::deleted || !with_work_file) {
                Answer({'N'});
                EXPECT_EQ(Press(key::alt_x), -7);
            }
            ed->RestoreConsole();
            ed.reset();
            // A refused save keeps its work file, which would otherwise still lie there in the
            // next pass.
            for (const std::string& name : work_files_in(dir->path())) std::remove(name.c_str());
        }
    }
}

// Forks an editor that inserts one byte at offset 0 of big.bin, types 0xab over it and saves;
// it writes a byte to ready just before the save.
pid_t start_saving_child(int ready) {
    // Output still buffered at the fork would be in both processes and could be written twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    memdev::reset();
    HexEdit editor;
    editor.Doc().SetName("big.bin");
    // _exit skips the exit handlers and stream flushing inherited from the parent. Each step has
    // its own code, so the status shows where the child stopped.
    if (editor.OpenFile() == OpenResult::failed || editor.Start() != 0) _exit(2);
    if (!editor.InsertBytes(0, 1)) _exit(3);
    // The inserted byte is 0. Changing it to 0xAB leaves a pending change over the work file, so
    // the save has both to bring together.
    editor.RecordChange(0, 0, 0xAB);
    if (write(ready, "s", 1) != 1) _exit(4);
    _exit(editor.Doc().Save() == SaveResult::saved ? 0 : 5);
}

// other covers whatever is neither of the two whole contents: a file cut short, a mixture, or one
// that cannot be opened.
enum class Content { old, renewed, other };

// Whether the file holds old, or old after the byte 0xab that each save puts first.
Content content_of(const std::string& name, const std::vector<uint8_t>& old) {
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return Content::other;
    bool same = true, renewed = true;
    size_t at = 0;
    std::vector<uint8_t> buffer(1 << 20);
    size_t n;
    while ((same || renewed) && (n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        const uint8_t* b = buffer.data();
        // Both comparisons run over the same reads of 1 MiB. The new content is shifted by one, so
        // past its first byte the file's byte at matches old's byte at - 1. The length is tested
        // before memcmp, which keeps it from reading past the end of old.
        same = same && at + n <= old.size() && std::memcmp(b, &old[at], n) == 0;
        if (at == 0)
            renewed = renewed && b[0] == 0xAB && n - 1 <= old.size() &&
                      std::memcmp(b + 1, old.data(), n - 1) == 0;
        else
            renewed = renewed && at - 1 + n <= old.size() && std::memcmp(b, &old[at - 1], n) == 0;
        at += n;
    }
    std::fclose(f);
    // A file cut short matches as far as it goes, so the length has to agree as well: the first
    // half of old counts as other.
    if (same && at == old.size()) return Content::old;
    if (renewed && at == old.size() + 1) return Content::renewed;
    return Content::other;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

TEST_F(SafeSave, AKilledSaveNeverLeavesAFileThatIsNeitherOldNorNew) {
    std::vector<uint8_t> old = pattern_bytes(100 * 1000 * 1000);
    write_file("big.bin", old);
    // A fixed seed gives the same fractions on every run, though the delays still depend on the
    // time measured.
    std::mt19937 random(20261222);
    for (bool second_link : {false, true}) {
        SCOPED_TRACE(second_link ? "rewritten in place" : "replaced");
        if (second_link) {
            ASSERT_EQ(link("big.bin", "other.bin"), 0);
        }
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        // One save run to its end says how long the copy takes here.
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = start_saving_child(pipe_fds[1]);
        char byte;
        ASSERT_EQ(read(pipe_fds[0], &byte, 1), 1);
        const auto saving = std::chrono::steady_clock::now();
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // whole counts from the fork and takes in opening and inserting; save counts from the byte
        // the child sends just before saving.
        const double whole = seconds(std::chrono::steady_clock::now() - start);
        const double save = seconds(std::chrono::steady_clock::now() - saving);
        ASSERT_EQ(content_of("big.bin", old), Content::renewed);
        // old always stands for what big.bin holds now. Each save that gets through puts another
        // 0xAB in front, here and in the loop.
        old.insert(old.begin(), 0xAB);

        const int moments = 20;
        for (int i = 0; i < moments; ++i) {
            // Replacing: moments over the whole edit; in place: over the save.
            const double span = second_link ? save : whole;
            // Spreads the kills evenly, one at a random place in each twentieth of the span: for 2
            // s, i = 3 and a random 0.5 it is 2 * 3.5 / 20 = 0.35 s.
            const double at = span * (i + std::uniform_real_distribution<>(0, 1)(random)) / moments;
            pid = start_saving_child(pipe_fds[1]);
            if (second_link) {
                // Waits for the save to begin, so that the delay counts from there and not from
                // the fork.
                ASSERT_EQ(read(pipe_fds[0], &byte, 1), 1);
            }
            usleep(static_cast<useconds_t>(at * 1e6));
            // If the child has already ended, its pid stays reserved until waitpid, so the signal
            // cannot hit another process. Either ending is fine, and the status is not looked at.
            kill(pid, SIGKILL);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            if (!second_link) {
                char drain[64];
                // The ready byte was not read on this path and would later be taken for another
                // child's signal. This process holds the writing end too, so a blocking read on
                // the empty pipe would wait forever; the flag is cleared again for the reads that
                // must wait.
                fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
                while (read(pipe_fds[0], drain, sizeof drain) > 0) {
                }
                fcntl(pipe_fds[0], F_SETFL, 0);
            }
            const Content now = content_of("big.bin", old);
            const auto works = work_files_in(dir->path());
            bool work_holds_new = false;
            for (const std::string& name : works)
                if (content_of(name, old) == Content::renewed) work_holds_new = true;
            SCOPED_TRACE("moment " + std::to_string(i) + " of " + std::to_string(span) + " s");
            if (!second_link) {
                ASSERT_NE(now, Content::other) << "neither the old nor the new content";
            } else {
                // A rewrite can be caught halfway, so a mixed file is allowed, but only while a
                // work file holds the whole new content, the 0xAB included.
                ASSERT_TRUE(now != Content::other || work_holds_new)
                    << "the file is partly rewritten and the work file is not whole";
            }
            // What the user would do with a partly rewritten file: put the kept work file
            // in place.
            if (now != Content::old) old.insert(old.begin(), 0xAB);
            // old has just been given its new first byte, so this writes the finished content and
            // the next pass starts from a whole file.
            if (now == Content::other) write_file("big.bin", old);
            // Removed only after they were judged. A complete one left behind could vouch for a
            // later pass that has none of its own.
            for (const std::string& name : works) std::remove(name.c_str());
        }
        close(pipe_fds[0]);
        close(pipe_fds[1]);
    }
}

} // namespace

/*
 * Exercises the on-disk note that lets a cut-off save be finished later: written beside the work
 * file while a save runs, found again once that save is over, checked against the work file, and
 * used to complete the user's file. The tests follow one path: Write makes the note, the SaveNote
 * object goes out of scope without Drop as if the process had died, Find returns its Content,
 * WorkIsWhole compares the work file with it, and Finish carries the save out. Find reports
 * nothing while the SaveNote object still lives, so the inner scopes matter.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "editor/document/save_note.h"
#include "platform/save_notes.h"
#include "support/editor_fixture.h"

namespace {

// A user file of 5000 bytes and a work file of 7000, so a finished save shows in the length as
// well. dir is declared first and so destroyed last: the destructor body closes both streams
// before the directory object goes.
struct Files {
    TempDir dir;
    FILE* user = nullptr;
    FILE* work = nullptr;
    Files() {
        write_file(dir.file("data.bin"), pattern_bytes(5000));
        write_file(dir.file("~Nb0001.tmp"), pattern_bytes(7000));
        // Either open can fail and leave a null pointer, so each test using this fixture asserts
        // both before passing them on.
        user = std::fopen(dir.file("data.bin").c_str(), "rb+");
        work = std::fopen(dir.file("~Nb0001.tmp").c_str(), "rb+");
    }
    ~Files() {
        if (user) std::fclose(user);
        if (work) std::fclose(work);
    }
    // Looks for a note about data.bin. It is not a pure query: a note whose work file is gone is
    // deleted by the call. When nothing is found, *c is overwritten all the same.
    bool Found(SaveNote::Content* c = nullptr) {
        SaveNote::Content found;
        std::string name;
        const bool any = SaveNote::Find("data.bin", {"", dir.path()}, &found, &name);
        if (c) *c = found;
        return any;
    }
};

TEST(SaveNote, IsFoundOnlyOnceItsSaveNoLongerRuns) {
    Files f;
    ASSERT_TRUE(f.user && f.work);
    {
        // The scope stands for the running save. Its end destroys the object but leaves the .not
        // file, which is the state the second half of the test needs.
        SaveNote note;
        ASSERT_TRUE(note.Write("data.bin", f.user, "~Nb0001.tmp", f.work, 7000));
        EXPECT_TRUE(file_exists(f.dir.file("~Nb0001.not")));
        EXPECT_FALSE(f.Found()) << "a save still running is not cut off";
    }
    // Its process gone (the note left as a kill leaves it): found, and it names the work.
    SaveNote::Content c;
    ASSERT_TRUE(f.Found(&c));
    EXPECT_EQ(c.work, f.dir.file("~Nb0001.tmp"));
    EXPECT_EQ(c.size, 7000u);
    EXPECT_TRUE(SaveNote::WorkIsWhole(c));
    // A work file changed since does not match its note.
    write_file(f.dir.file("~Nb0001.tmp"), [] {
        auto b = pattern_bytes(7000);
        // One bit changes and the length stays 7000, so the size in the note cannot give the
        // difference away; only the checksum can.
        b[6000] ^= 1;
        return b;
    }());
    EXPECT_FALSE(SaveNote::WorkIsWhole(c));
    // Without its work file a note says nothing: it goes.
    std::remove(f.dir.file("~Nb0001.tmp").c_str());
    // This call must come before the next check, since it is the search itself that removes the
    // orphaned note.
    EXPECT_FALSE(f.Found());
    EXPECT_FALSE(file_exists(f.dir.file("~Nb0001.not")));
}

TEST(SaveNote, AWorkFileChangedAnywhereDoesNotMatchItsNote) {
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>*)> change;
    };
    // The offset is captured by value because the returned function outlives this call's
    // parameter. Flipping a bit changes the byte whatever it held.
    auto flip = [](size_t at) { return [at](std::vector<uint8_t>* b) { (*b)[at] ^= 0x80; }; };
    const Case cases[] = {
        {"the first byte", flip(0)},
        {"a byte in the middle", flip(3333)},
        {"a byte of the last, short block", flip(6999)},
        {"two blocks swapped",
         [](std::vector<uint8_t>* b) {
             // Exchanges bytes 640 to 703 with 1280 to 1343, that is 64-byte blocks 10 and 20. A
             // sum blind to block order would stay the same.
             std::swap_ranges(b->begin() + 640, b->begin() + 704, b->begin() + 1280);
         }},
        {"two words of one block swapped",
         [](std::vector<uint8_t>* b) {
             // Exchanges the 8-byte words at 64 and 72, both inside block 1, so order within a
             // block has to count too.
             std::swap_ranges(b->begin() + 64, b->begin() + 72, b->begin() + 72);
         }},
        {"one added to a word, taken from the next block's",
         [](std::vector<uint8_t>* b) {
             // Bytes 128 and 192 begin blocks 2 and 3. Unless a byte wraps, the plain total is
             // unchanged, so merely adding the blocks up would miss it.
             ++(*b)[128];
             --(*b)[192];
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files f;
        ASSERT_TRUE(f.user && f.work);
        {
            SaveNote note;
            ASSERT_TRUE(note.Write("data.bin", f.user, "~Nb0001.tmp", f.work, 7000));
        }
        SaveNote::Content found;
        ASSERT_TRUE(f.Found(&found));
        EXPECT_TRUE(SaveNote::WorkIsWhole(found));
        auto bytes = pattern_bytes(7000);
        c.change(&bytes);
        // Guards the case itself: had the pattern repeated at the swapped offsets, the bytes would
        // be equal and the final check would mean nothing.
        ASSERT_NE(bytes, pattern_bytes(7000));
        write_file(f.dir.file("~Nb0001.tmp"), bytes);
        EXPECT_FALSE(SaveNote::WorkIsWhole(found));
    }
}

TEST(SaveNote, AWorkFileSummedInStretchesSumsAsInOne) {
    TempDir dir;
    // Up to four stretches of whole MiB buffers, the last one short or empty.
    for (const size_t size : {size_t{0}, size_t{100}, size_t{3u << 20}, size_t{(5u << 20) + 77}}) {
        SCOPED_TRACE(size);
        write_file(dir.file("work"), pattern_bytes(size));
        FILE* work = std::fopen(dir.file("work").c_str(), "rb");
        ASSERT_NE(work, nullptr);
        bool read = false;
        // The single-stretch sum is the reference. How the work is split must not alter the
        // result, or a note could fail to match on a later run that splits it differently.
        const uint64_t one = SaveNote::Checksum(work, size, &read, false, 1);
        EXPECT_TRUE(read);
        for (unsigned stretches : {2u, 3u, 4u, 0u}) {
            EXPECT_EQ(SaveNote::Checksum(work, size, &read, false, stretches), one) << stretches;
            EXPECT_TRUE(read);
        }
        // Past the end: not read, told.
        SaveNote::Checksum(work, size + 1, &read, false, 4);
        EXPECT_FALSE(read);
        std::fclose(work);
    }
    // Two buffers of a large file swapped between stretches: another sum.
    auto bytes = pattern_bytes(70u << 20);
    write_file(dir.file("work"), bytes);
    FILE* work = std::fopen(dir.file("work").c_str(), "rb");
    bool read = false;
    const uint64_t before = SaveNote::Checksum(work, bytes.size(), &read);
    std::fclose(work);
    // Exchanges the second MiB with the one starting at 60 MiB. Both are whole buffers, so only
    // their positions differ.
    std::swap_ranges(bytes.begin() + (1u << 20), bytes.begin() + (2u << 20),
                     bytes.begin() + (60u << 20));
    write_file(dir.file("work"), bytes);
    work = std::fopen(dir.file("work").c_str(), "rb");
    EXPECT_NE(SaveNote::Checksum(work, bytes.size(), &read), before);
    EXPECT_TRUE(read);
    std::fclose(work);
}

TEST(SaveNote, ANoteOfAnEarlierReleaseIsStillFinished) {
    Files f;
    ASSERT_TRUE(f.user && f.work);
    // As earlier releases wrote it: the checksum of the older kind.
    bool read = false;
    // The fourth argument selects the older checksum, which goes into the note written by hand
    // below.
    const uint64_t older = SaveNote::Checksum(f.work, 7000, &read, true);
    ASSERT_TRUE(read);
    struct stat st {};
    ASSERT_EQ(stat(f.dir.file("data.bin").c_str(), &st), 0);
    const std::string file = f.dir.file("data.bin"), work = f.dir.file("~Nb0001.tmp");
    // Each path is preceded by its length in bytes: /t/data.bin would be written as
    // file=11:/t/data.bin. Device and inode come from the stat above and identify the user's file
    // apart from its name.
    const std::string text = "Nibla/32 save in progress\nfile=" + std::to_string(file.size()) +
                             ":" + file + "\ndevice=" + std::to_string(st.st_dev) +
                             "\ninode=" + std::to_string(st.st_ino) +
                             "\nwork=" + std::to_string(work.size()) + ":" + work +
                             "\nsize=7000\nchecksum=" + std::to_string(older) + "\n";
    write_file(f.dir.file("~Nb0001.not"), std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(chmod(f.dir.file("~Nb0001.not").c_str(), 0600), 0);
    SaveNote::Content c;
    ASSERT_TRUE(f.Found(&c));
    // The flag travels in Content, so WorkIsWhole knows to compute the older sum for this note.
    // With the newer one an intact work file would not match.
    EXPECT_TRUE(c.older_sum);
    EXPECT_TRUE(SaveNote::WorkIsWhole(c));
    EXPECT_EQ(SaveNote::Finish(c), 0);
    // The user's file had 5000 bytes and now holds all 7000 of the work file.
    EXPECT_EQ(read_file(f.dir.file("data.bin")), pattern_bytes(7000));
    auto changed = pattern_bytes(7000);
    changed[100] ^= 1;
    // c was read before this rewrite and is only a copy in memory, so the same expected sum now
    // meets different bytes.
    write_file(work, changed);
    EXPECT_FALSE(SaveNote::WorkIsWhole(c));
}

TEST(SaveNote, ADroppedNoteIsGoneAndAnotherFilesNoteIsNotThisOnes) {
    Files f;
    ASSERT_TRUE(f.user && f.work);
    SaveNote note;
    ASSERT_TRUE(note.Write("data.bin", f.user, "~Nb0001.tmp", f.work, 7000));
    // Drop deletes the file at once, unlike the destructor, which leaves it in place.
    note.Drop();
    EXPECT_FALSE(file_exists(f.dir.file("~Nb0001.not")));
    {
        write_file(f.dir.file("other.bin"), pattern_bytes(10));
        FILE* other = std::fopen(f.dir.file("other.bin").c_str(), "rb");
        SaveNote elsewhere;
        // The note takes its name from the work file, so it lands on ~Nb0001.not again, this time
        // naming other.bin.
        ASSERT_TRUE(elsewhere.Write("other.bin", other, "~Nb0001.tmp", f.work, 7000));
        std::fclose(other);
    }
    EXPECT_FALSE(f.Found()) << "the note names another file";
}

TEST(SaveNote, OfTwoCutOffSavesTheLaterIsOffered) {
    Files f;
    ASSERT_TRUE(f.user && f.work);
    write_file(f.dir.file("~Nb0002.tmp"), pattern_bytes(6000));
    FILE* later = std::fopen(f.dir.file("~Nb0002.tmp").c_str(), "rb");
    {
        SaveNote first;
        ASSERT_TRUE(first.Write("data.bin", f.user, "~Nb0001.tmp", f.work, 7000));
    }
    // The first one an hour older.
    struct stat st {};
    ASSERT_EQ(stat(f.dir.file("~Nb0001.not").c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Only the modification time moves back; the access time is passed through. Without this the
    // two notes would be written moments apart and their order could be too close to tell.
    times[1].tv_sec -= 3600;
    ASSERT_EQ(utimensat(AT_FDCWD, f.dir.file("~Nb0001.not").c_str(), times, 0), 0);
    {
        SaveNote second;
        ASSERT_TRUE(second.Write("data.bin", f.user, "~Nb0002.tmp", later, 6000));
    }
    std::fclose(later);
    SaveNote::Content c;
    ASSERT_TRUE(f.Found(&c));
    EXPECT_EQ(c.work, f.dir.file("~Nb0002.tmp"));
    EXPECT_EQ(c.size, 6000u);
}

TEST(SaveNote, ANoteSomeoneElsePlantedIsNotBelieved) {
    Files f;
    ASSERT_TRUE(f.user && f.work);
    {
        SaveNote note;
        ASSERT_TRUE(note.Write("data.bin", f.user, "~Nb0001.tmp", f.work, 7000));
    }
    ASSERT_TRUE(f.Found());
    // A link in a note's place: not followed.
    ASSERT_EQ(rename(f.dir.file("~Nb0001.not").c_str(), f.dir.file("real").c_str()), 0);
    ASSERT_EQ(symlink(f.dir.file("real").c_str(), f.dir.file("~Nb0002.not").c_str()), 0);
    EXPECT_FALSE(f.Found());
    std::remove(f.dir.file("~Nb0002.not").c_str());
    ASSERT_EQ(rename(f.dir.file("real").c_str(), f.dir.file("~Nb0001.not").c_str()), 0);
    // The link checks come first because the skip ends the test here for ordinary users; chown to
    // another owner needs root.
    if (geteuid() != 0) GTEST_SKIP() << "a note of another owner needs root to make";
    ASSERT_EQ(chown(f.dir.file("~Nb0001.not").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(f.Found()) << "another user's note";
    ASSERT_EQ(chown(f.dir.file("~Nb0001.not").c_str(), 0, 0), 0);
    ASSERT_EQ(chown(f.dir.file("~Nb0001.tmp").c_str(), 65534, 65534), 0);
    SaveNote::Content c;
    // The owner of the work file is not checked by the search: the note is still found, and
    // WorkIsWhole is what refuses. A caller therefore needs both answers before finishing a save.
    ASSERT_TRUE(f.Found(&c));
    EXPECT_FALSE(SaveNote::WorkIsWhole(c)) << "another user's work file";
}

} // namespace

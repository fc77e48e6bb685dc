#include <cstdlib>
#include <string>
#include <vector>

#include "scenario/fileops_helpers.h"
#include "scenario/posix_faults.h"
#include "scenario/sparse_helpers.h"

namespace {

using fileops::SmallDisk;
using sparse::gib;

class InsertDeleteDisk : public EditorTest {
  protected:
    std::vector<uint8_t> Shown() const {
        std::vector<uint8_t> bytes(ed->Doc().Size());
        if (!bytes.empty()) ed->Doc().ShownBytes(0, bytes.data(), bytes.size());
        return bytes;
    }
};

// Typed bytes at 2 GiB of a 4 GiB sparse file, undone, redone and saved: the bytes of a file
// that dd puts together, and no more blocks than its data needs.
TEST_F(InsertDeleteDisk, FourTypedBytesInAFourGiBSparseFileKeepItSparse) {
    if (!sparse::holes_kept(dir->path())) GTEST_SKIP() << "the file system keeps no holes";
    constexpr uint64_t run = 16u << 20;
    sparse::Model model;
    model.size = 4 * gib;
    model.Put(0, sparse::pattern(run, 1));
    model.Put(2 * gib - run / 2, sparse::pattern(run, 2));
    model.Put(4 * gib - run, sparse::pattern(run, 3));
    sparse::write_model(dir->file("big.bin"), model);
    const std::vector<uint8_t> typed = {0xDE, 0xAD, 0xBE, 0xEF};

    // What dd makes of it: the head, the four bytes, the rest after them.
    write_file(dir->file("four.bin"), typed);
    const std::string dd =
        "dd if=big.bin of=dd.bin bs=1M count=2048 conv=sparse status=none && "
        "dd if=four.bin of=dd.bin bs=4 seek=2147483648 oflag=seek_bytes conv=notrunc "
        "status=none && "
        "dd if=big.bin of=dd.bin bs=1M skip=2048 seek=2147483652 oflag=seek_bytes "
        "conv=sparse,notrunc status=none";
    if (std::system(dd.c_str()) != 0) GTEST_SKIP() << "no dd with seek_bytes";

    ASSERT_EQ(OpenExisting("big.bin"), 0);
    ed->GotoOffset(2 * gib);
    Answer({'d', 'e', 'a', 'd', 'b', 'e', 'e', 'f', key::enter});
    Press(key::alt_t);
    ASSERT_EQ(ed->Doc().Size(), 4 * gib + 4);
    const std::string work = ed->Doc().WorkName();
    Press(key::alt_z);
    EXPECT_EQ(ed->Doc().Size(), 4 * gib);
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
    Press(key::alt_y);
    EXPECT_EQ(std::string(ed->Doc().WorkName()), work);
    EXPECT_EQ(ed->CursorOffset(), 2 * gib);
    Press(key::alt_s);
    EXPECT_TRUE(work_files_in(dir->path()).empty());

    model.Splice(2 * gib, 0, typed);
    sparse::expect_file(path, model);
    sparse::expect_file(dir->file("dd.bin"), model);
    EXPECT_LE(static_cast<double>(sparse::allocated(path)),
              1.01 * static_cast<double>(model.DataBytes()));
}

// A disk that runs full during a typed insert or a delete leaves the edited file, its work
// file, the held change and the history as they were; the work files kept for undo among
// them.
TEST_F(InsertDeleteDisk, AFullDiskLeavesTheFileAndTheWorkAsTheyWere) {
    if (fileops::rerun_in_own_namespace() == fileops::Rerun::done) return;
    SmallDisk disk(dir->file("disk"), 1u << 20);
    if (!disk.ok()) GTEST_SKIP() << "mounting a tmpfs needs root or user namespaces";
    const auto bytes = pattern_bytes(300u << 10);
    write_file(disk.file("data.bin"), bytes);
    ASSERT_EQ(chdir(disk.path().c_str()), 0);
    {
        path = "data.bin";
        memdev::reset();
        ed = std::make_unique<HexEdit>();
        ed->Doc().SetName("data.bin");
        ASSERT_NE(ed->OpenFile(), OpenResult::failed);
        ASSERT_EQ(ed->Start(), 0);
    }
    // Two copies fit beside the file; the third does not.
    Answer({'4', '1', key::enter});
    Press(key::alt_t);
    ed->GotoOffset(100);
    Press(key::alt_d);
    ASSERT_EQ(work_files_in(".").size(), 2u);
    const std::string work = ed->Doc().WorkName();
    ed->GotoOffset(10);
    Keys({'7', '7'});
    const std::vector<uint8_t> before = Shown();
    const size_t steps = ed->Doc().History().UndoSteps();

    for (uint16_t k : {key::alt_t, key::alt_d}) {
        SCOPED_TRACE(k);
        memdev::clear_frames();
        ed->GotoOffset(20);
        if (k == key::alt_t) Answer({'4', '2', key::enter});
        fileops::answer_after_copy(key::enter);
        Press(k);
        const memdev::Frame* box = memdev::find_frame("Unable to write this work file");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->contains(k == key::alt_t ? "Insert Bytes" : "Delete Bytes"));
        EXPECT_EQ(std::string(ed->Doc().WorkName()), work);
        EXPECT_EQ(Shown(), before);
        EXPECT_EQ(ed->Doc().ChangeCount(), 1u);
        EXPECT_EQ(ed->Doc().History().UndoSteps(), steps);
        EXPECT_EQ(work_files_in(".").size(), 2u);
        EXPECT_EQ(read_file("data.bin"), bytes);
    }
    // The history still leads back to the file as it is on disk.
    Keys({key::alt_z, key::alt_z, key::alt_z});
    EXPECT_EQ(Shown(), bytes);
    EXPECT_EQ(ed->Doc().WorkName()[0], 0);
    ed->Doc().Discard();
    EXPECT_TRUE(work_files_in(".").empty());
    ed->RestoreConsole();
    ed.reset();
    ASSERT_EQ(chdir(dir->path().c_str()), 0);
}

} // namespace

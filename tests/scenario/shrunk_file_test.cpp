#include <cstring>
#include <filesystem>

#include "scenario/fileops_helpers.h"

namespace {

// A file shortened by another process while the editor shows a place far into it.
class ShrunkFile : public EditorTest {
  protected:
    void OpenSparse(uint64_t size) {
        memdev::reset();
        path = dir->file("big.bin");
        write_file(path, {});
        std::filesystem::resize_file(path, size);
        ed = std::make_unique<HexEdit>();
        ed->Doc().SetName("big.bin");
        ASSERT_EQ(ed->OpenFile(), OpenResult::opened);
        ASSERT_EQ(ed->Start(), 0);
    }
    void TruncateElsewhere(uint64_t size) { ASSERT_TRUE(fileops::shrink_elsewhere(path, size)); }
};

TEST_F(ShrunkFile, CommandsThatMeasureItAgainKeepTheViewInside) {
    enum Command { insert, cut, paste };
    struct Case {
        const char* name;
        uint64_t shrunk_to;
        Command command;
    };
    const Case cases[] = {
        {"insert", 10, insert},
        {"insert, 150 bytes left", 150, insert},
        {"cut", 10, cut},
        {"paste", 10, paste},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSparse(50000000);
        ed->GotoOffset(45000000);
        ASSERT_EQ(ed->CursorOffset(), 45000000u);
        TruncateElsewhere(c.shrunk_to);
        if (c.command == insert) {
            Answer({'1', key::enter});
            Press(key::ins);
        } else if (c.command == cut) {
            fileops::mark(*ed, 45000000, 45000009);
            fileops::answer_name("cut.clp");
            Press(key::del);
        } else {
            write_file(dir->file("paste.clp"), {1, 2, 3});
            fileops::answer_name("paste.clp");
            Press(key::ctrl_v);
        }
        ASSERT_NE(ed->Doc().WorkName()[0], 0) << "the command ran";
        EXPECT_LE(ed->view.Top(), ed->Doc().Size());
        EXPECT_LE(ed->CursorOffset(), ed->Doc().Size());
        EXPECT_GT(ed->view.Count(), 0) << "the page shows the file's last bytes";
        EXPECT_EQ(Status().substr(0, 4), "100%") << Status();
        ed->RestoreConsole();
        std::remove(ed->Doc().WorkName());
        ed.reset();
    }
}

} // namespace

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scenario/fileops_helpers.h"
#include "scenario/posix_faults.h"

namespace {

using OpenFileWithoutRights = EditorTest;

// Runs in a child without the rights to write the file (root drops to nobody).
int read_only_child(const std::string& dir, const std::string& name, uint16_t answer) {
    if (chmod(dir.c_str(), 0777) != 0 || chmod((dir + "/" + name).c_str(), 0444) != 0) return 90;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 91;
    memdev::reset();
    HexEdit ed;
    ed.Doc().SetName(name.c_str());
    memdev::queue_key(answer);
    const OpenResult opened = ed.OpenFile();
    if (!memdev::find_frame("This file failed to open for")) return 92;
    if (answer == key::enter) {
        if (opened != OpenResult::opened || !ed.Doc().ReadOnly() || !ed.Doc().Stream()) return 93;
        if (name == "empty.bin") {
            // The editor refuses it: its message goes to the terminal's own screen.
            return ed.Start() == -1 && !memdev::taken() ? 0 : 97;
        }
        if (ed.Start() != 0 || ed.Doc().Size() != 5) return 94;
        ed.RestoreConsole();
        return 0;
    }
    if (opened != OpenResult::failed || ed.Doc().Stream() != nullptr || memdev::taken()) return 95;
    return errno == EACCES ? 0 : 96;
}

TEST_F(OpenFileWithoutRights, AFileThatCannotBeWrittenIsOfferedReadOnly) {
    write_file(dir->file("locked.bin"), {1, 2, 3, 4, 5});
    EXPECT_EQ(
        fileops::in_child([&] { return read_only_child(dir->path(), "locked.bin", key::enter); }),
        0);
    EXPECT_EQ(
        fileops::in_child([&] { return read_only_child(dir->path(), "locked.bin", key::esc); }), 0);
    EXPECT_EQ(read_file(dir->file("locked.bin")), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    write_file(dir->file("empty.bin"), {});
    EXPECT_EQ(
        fileops::in_child([&] { return read_only_child(dir->path(), "empty.bin", key::enter); }),
        0);
}

// The size of what opened cannot be told (a terminal device has no end to seek to): the
// user is told why, not that the file is empty; an empty file is still "File empty".
TEST_F(OpenFileWithoutRights, ASizeThatCannotBeToldIsNotAnEmptyFile) {
    write_file(dir->file("empty.bin"), {});
    struct Case {
        const char* name;
        const char* said;
    };
    const Case cases[] = {{"/dev/ptmx", "/dev/ptmx: Illegal seek"},
                          {"empty.bin", "empty.bin: File empty"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memdev::reset();
        HexEdit ed;
        ed.Doc().SetName(c.name);
        if (ed.OpenFile() != OpenResult::opened) {
            ASSERT_STREQ(c.name, "/dev/ptmx");
            GTEST_SKIP() << "no pseudo-terminal device to open";
        }
        testing::internal::CaptureStdout();
        const int started = ed.Start();
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(started, -1);
        EXPECT_EQ(said, std::string("\n") + c.said + "\n");
        EXPECT_FALSE(memdev::taken());
    }
}

} // namespace

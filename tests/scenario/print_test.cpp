#include "support/editor_fixture.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/keyboard.h"

namespace {

struct DumpLine {
    file_offset offset;
    std::vector<uint8_t> bytes;
    std::string chars;
};

class Print : public EditorTest {
  protected:
    // Ctrl+P with the destination field emptied and name typed, then the chosen key.
    void PrintTo(const std::string& name, uint16_t choice,
                 std::initializer_list<uint16_t> after = {}) {
        for (int i = 0; i < 30; ++i) memdev::queue_key(key::backspace);
        memdev::queue_text(name.c_str());
        memdev::queue_key(choice);
        for (uint16_t k : after) memdev::queue_key(k);
        Press(key::ctrl_p);
    }
    std::string Header() {
        std::string h;
        if (ed->info_lines.First() == 0) {
            do
                h += "       " + std::string(static_cast<const char*>(ed->info_lines.Current())) +
                     "\r\n";
            while (ed->info_lines.Next() == 0);
        }
        return h + "\r\n          data.bin\r\n\r\n";
    }
    std::string Printed(const std::string& name = "out.txt") const {
        std::vector<uint8_t> b = read_file(dir->file(name));
        return std::string(b.begin(), b.end());
    }
    // The dump lines after the header, each checked for its CR LF.
    std::vector<DumpLine> Lines(const std::string& name = "out.txt") {
        std::string text = Printed(name);
        const std::string header = Header();
        EXPECT_EQ(text.compare(0, header.size(), header), 0) << "the header comes first";
        std::vector<DumpLine> lines;
        size_t at = header.size();
        while (at < text.size()) {
            size_t end = text.find("\r\n", at);
            EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
            if (end == std::string::npos) break;
            std::string line = text.substr(at, end - at);
            at = end + 2;
            DumpLine d;
            d.offset =
                static_cast<file_offset>(std::strtoul(line.substr(0, 8).c_str(), nullptr, 16));
            for (int i = 0; i < 16; ++i) {
                size_t p = 10 + 3 * static_cast<size_t>(i) + (i >= 8 ? 1 : 0);
                if (line[p] == ' ') break;
                d.bytes.push_back(
                    static_cast<uint8_t>(std::strtoul(line.substr(p, 2).c_str(), nullptr, 16)));
            }
            d.chars = line.size() > 60 ? line.substr(60) : "";
            lines.push_back(d);
        }
        return lines;
    }
    // Checks offsets 16 apart from the range's start and returns the bytes shown.
    std::vector<uint8_t> Bytes(const std::vector<DumpLine>& lines, file_offset from) {
        std::vector<uint8_t> all;
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].offset, from + 16 * i) << "line " << i;
            if (i + 1 < lines.size()) {
                EXPECT_EQ(lines[i].bytes.size(), 16u) << "line " << i;
            }
            all.insert(all.end(), lines[i].bytes.begin(), lines[i].bytes.end());
        }
        return all;
    }
};

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}

TEST_F(Print, FileOfTwentyBytesLaidOutExactly) {
    std::vector<uint8_t> bytes = counting(20);
    std::memcpy(bytes.data() + 1, "A~ \x7f\xff", 5);
    ASSERT_EQ(Open(bytes), 0);
    PrintTo("out.txt", key::f1);
    EXPECT_EQ(Printed(), Header() +
                             "       0  00 41 7e 20 7f ff 06 07  08 09 0a 0b 0c 0d 0e 0f  "
                             ".A~ .... ........\r\n" +
                             "      10  10 11 12 13" + std::string(39, ' ') + "....\r\n");
}

TEST_F(Print, TheHeaderShowsControlBytesOfTheNameAsDots) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"b\x1b]52;c;R0xPQg==\x07", "b.]52;c;R0xPQg==."},
        {"\x1b[2J\x9b"
         "31m\xc2\x9d"
         "0;t\x07",
         ".[2J.31m..0;t."},
        {"caf\xc3\xa9.bin", "caf\xc3\xa9.bin"},
    };
    const char* locale = std::getenv("LC_ALL");
    const std::string saved_locale = locale ? locale : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ASSERT_EQ(Open({0x41}, 80, 25, c.name), 0);
        PrintTo("out.txt", key::f1);
        const std::string printed = Printed();
        EXPECT_NE(printed.find("\r\n\r\n          " + std::string(c.shown) + "\r\n\r\n"),
                  std::string::npos)
            << printed;
        ed->RestoreConsole();
    }
    if (locale)
        setenv("LC_ALL", saved_locale.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST_F(Print, BlockLinesCountFromTheBlocksStart) {
    ASSERT_EQ(Open(counting(300)), 0);
    ed->marking = 1;
    ed->block_start = 0x13;
    ed->block_end = 0x13 + 40;
    PrintTo("out.txt", key::f3);
    std::vector<DumpLine> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::vector<uint8_t> bytes = counting(300);
    EXPECT_EQ(Bytes(lines, 0x13),
              std::vector<uint8_t>(bytes.begin() + 0x13, bytes.begin() + 0x13 + 41));
    EXPECT_EQ(lines[2].chars, "3456789: ;") << "the block's last byte ends the last line";
    EXPECT_EQ(ed->marking, 0) << "the block is dropped after the command";
}

TEST_F(Print, LastPageStopsAtTheEndOfTheFile) {
    const std::vector<uint8_t> bytes = pattern_bytes(1000);
    ASSERT_EQ(Open(bytes), 0);
    ed->GotoOffset(999);
    ASSERT_EQ(ed->top, 980u);
    PrintTo("out.txt", key::f2);
    std::vector<DumpLine> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Bytes(lines, 980), std::vector<uint8_t>(bytes.begin() + 980, bytes.end()));
    EXPECT_EQ(lines[1].offset, 0x3e4u);
}

TEST_F(Print, PendingChangeShowsInItsChunkOnly) {
    std::vector<uint8_t> bytes = pattern_bytes(200000);
    ASSERT_EQ(Open(bytes), 0);
    ed->GotoOffset(70000);
    const uint8_t changed = static_cast<uint8_t>(bytes[70000] ^ 0xFF);
    const char digits[] = "0123456789abcdef";
    Keys(
        {static_cast<uint16_t>(digits[changed >> 4]), static_cast<uint16_t>(digits[changed & 15])});
    ASSERT_EQ(ed->changes.Count(), 1);
    PrintTo("out.txt", key::f1);
    std::vector<uint8_t> expected = bytes;
    expected[70000] = changed;
    EXPECT_EQ(Bytes(Lines(), 0), expected);
    EXPECT_EQ(Disk(), bytes) << "printing saves nothing";
    EXPECT_EQ(ed->changes.Count(), 1) << "and keeps the change pending";
}

TEST_F(Print, BlockOfSeventyThousandBytes) {
    const std::vector<uint8_t> bytes = pattern_bytes(300000);
    ASSERT_EQ(Open(bytes), 0);
    ed->marking = 1;
    ed->block_start = 50000;
    ed->block_end = 119999;
    PrintTo("out.txt", key::f3);
    std::vector<DumpLine> lines = Lines();
    ASSERT_EQ(lines.size(), 4375u);
    EXPECT_EQ(Bytes(lines, 50000),
              std::vector<uint8_t>(bytes.begin() + 50000, bytes.begin() + 120000));
}

TEST_F(Print, NoBlockNoThirdButton) {
    ASSERT_EQ(Open(counting(50)), 0);
    PrintTo("out.txt", key::f3, {key::esc});
    const memdev::Frame* box = memdev::find_frame("Print to:");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->contains("Print Block"));
    EXPECT_TRUE(box->contains("Print Page"));
    EXPECT_FALSE(file_exists(dir->file("out.txt"))) << "F3 is not accepted";

    ed->marking = 1;
    ed->block_start = ed->block_end = 3;
    PrintTo("out.txt", key::esc);
    ASSERT_NE(box = memdev::find_frame("Print to:"), nullptr);
    EXPECT_TRUE(box->contains("Print Block"));
}

TEST_F(Print, DestinationIsOfferedAgain) {
    ASSERT_EQ(Open(counting(50)), 0);
    PrintTo("again.txt", key::f1);
    ASSERT_TRUE(file_exists(dir->file("again.txt")));
    Answer({key::esc});
    Press(key::ctrl_p);
    const memdev::Frame* box = memdev::find_frame("Print to:");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("Print to: again.txt"));
}

TEST_F(Print, EscStopsAfterTheFirstChunk) {
    ASSERT_EQ(Open(pattern_bytes(200000)), 0);
    PrintTo("out.txt", key::f1, {key::esc, key::enter});
    const memdev::Frame* box = memdev::find_frame("Print Canceled");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->contains("Printing...")) << "the progress box is gone first";
    EXPECT_EQ(Lines().size(), 65000u / 16 + 1) << "what was written stays, and the carried bytes";
}

TEST_F(Print, FailedWritesAreTold) {
    ASSERT_EQ(Open(pattern_bytes(100000)), 0);
    PrintTo("/dev/full", key::f1, {key::enter});
    const memdev::Frame* box = memdev::find_frame("Unable to write this file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains(" Print "));
}

TEST_F(Print, DestinationsThatCannotBeOpenedPrintNothing) {
    const std::vector<uint8_t> bytes = counting(50);
    ASSERT_EQ(Open(bytes), 0);
    const char* cases[] = {"no/such/dir/out.txt", "data.bin", "./data.bin"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        memdev::clear_frames();
        PrintTo(name, key::f1);
        EXPECT_EQ(memdev::find_frame("Printing..."), nullptr);
        EXPECT_EQ(memdev::find_frame("Unable"), nullptr) << "no message";
        EXPECT_EQ(Disk(), bytes) << "the edited file is never the destination";
    }
    EXPECT_EQ(Screen().at(0, 0).attr, 0x4F) << "the screen is restored, cursor on byte 0";
}

TEST_F(Print, AFileThatCannotBeReadIsTold) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    // A stream that seeks but cannot read: every read fails with an error.
    write_file(dir->file("copy.bin"), pattern_bytes(1000));
    FILE* broken = std::fopen(dir->file("copy.bin").c_str(), "ab");
    ASSERT_NE(broken, nullptr);
    std::FILE* good = ed->file;
    ed->file = broken;
    PrintTo("out.txt", key::f1, {key::enter});
    ed->file = good;
    std::fclose(broken);
    EXPECT_NE(memdev::find_frame("Unable to read this file"), nullptr);
    EXPECT_EQ(memdev::pending(), 0u);
}

class Printer : public Print {
  protected:
    void SetUp() override {
        Print::SetUp();
        const char* path = std::getenv("PATH");
        old_path = path ? path : "";
        bin = dir->file("bin");
        mkdir(bin.c_str(), 0700);
        setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", old_path.c_str(), 1);
        std::remove((bin + "/lp").c_str());
        rmdir(bin.c_str());
        Print::TearDown();
    }
    void Spooler(const std::string& script) {
        std::string lp = bin + "/lp";
        write_file(lp, std::vector<uint8_t>(script.begin(), script.end()));
        chmod(lp.c_str(), 0700);
    }
    std::string old_path, bin;
};

TEST_F(Printer, Lpt1GoesToTheSpoolersInput) {
    ASSERT_EQ(Open(counting(40)), 0);
    Spooler("#!/bin/sh\necho request id is lp-1\n/bin/cat > '" + dir->file("spooled") + "'\n");
    PrintTo("LPT1:", key::f1);
    EXPECT_EQ(memdev::find_frame("Unable"), nullptr);
    EXPECT_EQ(Lines("spooled").size(), 3u);
}

TEST_F(Printer, AnIgnoredChildSignalDoesNotFailAGoodPrintout) {
    ASSERT_EQ(Open(counting(40)), 0);
    Spooler("#!/bin/sh\n/bin/cat > '" + dir->file("spooled") + "'\n");
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGCHLD, &ignore, &old);
    PrintTo("lpt1:", key::f1);
    struct sigaction after {};
    sigaction(SIGCHLD, &old, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the caller's disposition is put back";
    EXPECT_EQ(memdev::find_frame("Unable"), nullptr);
    EXPECT_EQ(Lines("spooled").size(), 3u);
}

TEST_F(Printer, NoSpoolerMeansNoPrinter) {
    ASSERT_EQ(Open(counting(40)), 0);
    PrintTo("lpt1:", key::f1);
    EXPECT_EQ(memdev::find_frame("Printing..."), nullptr);
    EXPECT_EQ(memdev::find_frame("Unable"), nullptr);
}

TEST_F(Printer, AFailingSpoolerIsAFailedWrite) {
    // One chunk whose dump is larger than the pipe and the stream buffer together.
    ASSERT_EQ(Open(pattern_bytes(40000)), 0);
    const char* scripts[] = {
        "#!/bin/sh\nexit 3\n",                       // quits before reading: the pipe breaks
        "#!/bin/sh\n/bin/cat > /dev/null\nexit 3\n", // reads everything, then fails
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        memdev::clear_frames();
        Spooler(script);
        // The poll after the chunk may take the x; the box ignores it otherwise.
        PrintTo("lpt1:", key::f1, {'x', key::enter});
        EXPECT_NE(memdev::find_frame("Unable to write this file"), nullptr);
    }
}

} // namespace

/*
 * Prints from an editor to the destinations a POSIX system offers: plain files, /dev/full, and an
 * lp command fed through its standard input. A test opens a file, drives the print box through
 * PrintTo, and then looks at the recorded frames or at what was written. The Printer tests first
 * point PATH at a private folder, so that the only lp to be found is the script a test puts there.
 * Locale, PATH, signal disposition and the document's stream outlast a single printout, so they
 * are put back after use.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "scenario/print_fixture.h"
#include "support/document_probe.h"

namespace {

// Windows names cannot hold control bytes.
TEST_F(Print, TheHeaderShowsControlBytesOfTheNameAsDots) {
    struct Case {
        const char* name;
        const char* shown;
    };
    // The second name mixes a lone 0x9b with c2 9d, the UTF-8 form of a control character; its two
    // bytes give two dots, while c3 a9 encodes a letter and passes through. Its literal is split
    // because a hex escape takes every hex digit that follows, so \x9b and 31 would run together.
    const Case cases[] = {
        {"b\x1b]52;c;R0xPQg==\x07", "b.]52;c;R0xPQg==."},
        {"\x1b[2J\x9b"
         "31m\xc2\x9d"
         "0;t\x07",
         ".[2J.31m..0;t."},
        {"caf\xc3\xa9.bin", "caf\xc3\xa9.bin"},
    };
    const char* locale = std::getenv("LC_ALL");
    // Copied because setenv may invalidate the pointer getenv gave. The pointer itself is still
    // tested at the end, to tell an unset variable from an empty one.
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

TEST_F(Print, FailedWritesAreTold) {
    ASSERT_EQ(Open(pattern_bytes(100000)), 0);
    // /dev/full opens like any file and fails writes with ENOSPC, so the error comes from writing
    // and not from opening.
    PrintTo("/dev/full", key::f1, {key::enter});
    const memdev::Frame* box = memdev::find_frame("Unable to write this file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains(" Print "));
}

// The Windows C runtime reads from a stream opened to append: no read fails there.
TEST_F(Print, AFileThatCannotBeReadIsTold) {
    ASSERT_EQ(Open(pattern_bytes(1000)), 0);
    // A stream that seeks but cannot read: every read fails with an error.
    write_file(dir->file("copy.bin"), pattern_bytes(1000));
    FILE* broken = std::fopen(dir->file("copy.bin").c_str(), "ab");
    ASSERT_NE(broken, nullptr);
    std::FILE* good = ed->Doc().Stream();
    DocumentProbe::SetStream(ed->Doc(), broken);
    PrintTo("out.txt", key::f1, {key::enter});
    // The document gets its own stream back before the broken one is closed, so it never holds a
    // closed FILE.
    DocumentProbe::SetStream(ed->Doc(), good);
    std::fclose(broken);
    EXPECT_NE(memdev::find_frame("Unable to read this file"), nullptr);
    EXPECT_EQ(memdev::pending(), 0u);
}

// PATH holds one folder, empty until Spooler writes lp into it. Scripts have to name /bin/cat in
// full, as this PATH does not lead to it.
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
        // The script goes before its folder, since rmdir takes only an empty one. In a test that
        // wrote no script the remove just fails.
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
    // 40 bytes at 16 a line make lines of 16, 16 and 8.
    EXPECT_EQ(Lines("spooled").size(), 3u);
}

TEST_F(Printer, AnIgnoredChildSignalDoesNotFailAGoodPrintout) {
    ASSERT_EQ(Open(counting(40)), 0);
    Spooler("#!/bin/sh\n/bin/cat > '" + dir->file("spooled") + "'\n");
    struct sigaction ignore {
    }, old{};
    // While SIGCHLD is ignored, children are reaped by the system and waiting for one ends in
    // ECHILD, with no exit status to judge the spooler by.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGCHLD, &ignore, &old);
    PrintTo("lpt1:", key::f1);
    struct sigaction after {};
    // One call puts the test's earlier action back and fetches the one that PrintTo left behind.
    sigaction(SIGCHLD, &old, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the caller's disposition is put back";
    EXPECT_EQ(memdev::find_frame("Unable"), nullptr);
    EXPECT_EQ(Lines("spooled").size(), 3u);
}

TEST_F(Printer, NoSpoolerIsToldInABox) {
    ASSERT_EQ(Open(counting(40)), 0);
    // PATH holds only the empty folder: no lp anywhere.
    PrintTo("lpt1:", key::f1, {key::enter});
    EXPECT_EQ(memdev::find_frame("Printing..."), nullptr);
    const memdev::Frame* box = memdev::find_frame("Unable to open this file");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->contains("lpt1:"));
    EXPECT_EQ(memdev::pending(), 0u) << "the box took its Enter";
}

TEST_F(Printer, AFailingSpoolerIsAFailedWrite) {
    // One chunk whose dump is larger than the pipe and the stream buffer together.
    ASSERT_EQ(Open(pattern_bytes(40000)), 0);
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process; for
    // the test to go on, the first script's signal must not get that far.
    const char* scripts[] = {
        "#!/bin/sh\nexit 3\n",                       // quits before reading: the pipe breaks
        "#!/bin/sh\n/bin/cat > /dev/null\nexit 3\n", // reads everything, then fails
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // Otherwise the box from the first script would still be found for the second.
        memdev::clear_frames();
        Spooler(script);
        // The poll after the chunk may take the x; the box ignores it otherwise.
        PrintTo("lpt1:", key::f1, {'x', key::enter});
        EXPECT_NE(memdev::find_frame("Unable to write this file"), nullptr);
    }
}

} // namespace

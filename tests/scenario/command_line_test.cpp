/*
 * Drives HexEdit::ParseArgs with made-up command lines and checks what comes back: the result
 * code, the start offset, the search flag, the printed text and the colours loaded. The table
 * tests and the info line test go through parse(), which builds a throwaway file and argv for one
 * call; the others build their own, as they need the editor itself afterwards. Settings are looked
 * up through XDG_CONFIG_HOME, pointed into a temporary folder before ParseArgs runs. The colour
 * block is shared by the whole process, so the test that loads colours puts it back after each
 * case.
 */
#include "support/editor_fixture.h"

#include <cstring>
#include <filesystem>

#include "config/attributes.h"

namespace {

struct ParseResult {
    // 0 when the arguments were accepted, -1 when one was refused.
    int result;
    file_offset offset;
    int search_at_start;
    std::string output;
};

// Runs ParseArgs on "prog FILE args..." for a file of the given size.
ParseResult parse(const std::vector<std::string>& args, uint64_t size) {
    TempDir dir;
    // This folder has no nibla32/nibla32.cfg, so the colours of whoever runs the tests stay out of
    // it.
    ScopedEnv settings("XDG_CONFIG_HOME", dir.path().c_str());
    // resize_file needs an existing file, so an empty one is made first. ParseArgs is not passed
    // the size: percentages depend on the file having its full length by now.
    write_file(dir.file("f.bin"), {});
    // Zeros as a hole: sizes past 4 GiB cost nothing.
    std::filesystem::resize_file(dir.file("f.bin"), size);
    std::vector<std::string> words = {"/opt/nibla32", "f.bin"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings themselves, so words must not grow after this loop.
    for (std::string& w : words) argv.push_back(w.data());
    HexEdit ed;
    ed.Doc().SetName("f.bin");
    ParseResult r{};
    testing::internal::CaptureStdout();
    r.result =
        ed.ParseArgs(static_cast<int>(argv.size()), argv.data(), &r.offset, &r.search_at_start);
    r.output = testing::internal::GetCapturedStdout();
    return r;
}

// A macro rather than a constant, so that it joins the string literals next to it in the table.
#define USAGE "usage: nibla32 <filename> [-o<offset>] [-s<search string>] [-i(ignore case)]\n"

TEST(CommandLine, Switches) {
    struct Case {
        std::vector<std::string> args;
        int result;
        file_offset offset;
        const char* output;
    };
    // A percentage lands one past the exact share: 50% of 1000 is 500, giving 501. A plain offset
    // may lie beyond the end, as 4294967296 does here, but 2^64 no longer fits and is refused. Of
    // two -o the last counts, while parsing stops at the first bad option, so -y is not reported.
    const Case cases[] = {
        {{"-o100"}, 0, 100, ""},
        {{"-O100"}, 0, 100, ""},
        {{"/o100"}, 0, 100, ""},
        {{"-o"}, 0, 0, ""},
        {{"-o0"}, 0, 0, ""},
        {{"-o50%"}, 0, 501, ""},
        {{"-o1FH"}, 0, 31, ""},
        {{"-o0x100"}, 0, 256, ""},
        {{"-o0X100"}, 0, 256, ""},
        {{"-o0x1g"}, -1, 0, "\nInvalid Offset: '0x1g'\n"},
        {{"-o1G"}, -1, 0, "\nInvalid Offset: '1g'\n"},
        {{"-o200%"}, -1, 0, "\nInvalid Offset: '200'\n"},
        {{"-x", "-y"}, -1, 0, "\nInvalid Option: '-x'\n" USAGE},
        {{"extra"}, -1, 0, "\nInvalid Argument: 'extra'\n" USAGE},
        {{"-o5", "-o7"}, 0, 7, ""},
        {{"-o4294967296"}, 0, 4294967296, ""},
        {{"-o18446744073709551616"}, -1, 0, "\nInvalid Offset: '18446744073709551616'\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        ParseResult r = parse(c.args, 1000);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.output, c.output);
        // A refused line has no meaningful offset; the 0 in those rows is only a filler.
        if (c.result == 0) {
            EXPECT_EQ(r.offset, c.offset);
        }
    }
}

TEST(CommandLine, OffsetsInAFilePastFourGiB) {
    struct Case {
        const char* arg;
        file_offset offset;
    };
    // The file is 5 GiB, 5368709120 bytes or 140000000 in hex. Half of it is 2684354560, plus one;
    // 100% gives the size itself, with nothing added.
    const Case cases[] = {
        {"-o4294967296", 4294967296},
        {"-o140000000h", 5368709120},
        {"-o50%", 2684354561},
        {"-o100%", 5368709120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        ParseResult r = parse({c.arg}, 5ull << 30);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.offset, c.offset);
    }
}

TEST(CommandLine, SearchAndCaseSwitches) {
    TempDir dir;
    ScopedEnv settings("XDG_CONFIG_HOME", dir.path().c_str());
    write_file(dir.file("f.bin"), {1});
    // The switch letter counts in either case and the x after it is ignored. Of the 40 characters
    // searched for, 36 are kept.
    std::string words[] = {"nibla32", "f.bin", "-Ix", "-s" + std::string(40, 'q')};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
    HexEdit ed;
    ed.Doc().SetName("f.bin");
    file_offset offset = 0;
    int search = 0;
    ASSERT_EQ(ed.ParseArgs(4, argv, &offset, &search), 0);
    EXPECT_TRUE(ed.IgnoresCase());
    EXPECT_EQ(search, 1);
    const std::span<const uint8_t> bytes = ed.SearchBytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), std::string(36, 'q'));
}

TEST(CommandLine, InfoLinesAreWrittenToTheTerminal) {
    memdev::reset();
    // The successful rows above expect nothing on standard output; these lines go to the console
    // device instead, so they are read back from there.
    parse({}, 10);
    EXPECT_EQ(memdev::written_text(),
              "\r\n \376 Nibla/32 \r\n \376 Release 1.2 Build 809 03/05/1999 \r\n \r\n");
}

// The colours come from the user's own file; the one beside the program counts only while
// the user has none.
TEST(CommandLine, ColoursFromTheUsersFileElseBesideTheProgram) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps the colours beside the program that runs, not beside argv[0]";
#endif
    struct Case {
        const char* what;
        bool own, beside;
        // Last byte of the user's file, the status bar colour. 0xFF also asks for a spoilt
        // signature, making the file a foreign one.
        uint8_t own_status;
        uint8_t expected;
    };
    const Case cases[] = {
        {"own file", true, true, 0x1F, 0x1F},
        {"only beside the program", false, true, 0, 0x2E},
        {"own foreign file wins", true, true, 0xFF, 0x70},
        {"none", false, false, 0, 0x70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ScopedEnv settings("XDG_CONFIG_HOME", dir.file("xdg").c_str());
        std::vector<uint8_t> block = {'A',  'T',  'T',  'R',  'S',  ':',  0x17, 0x97,
                                      0x9E, 0x1E, 0x4F, 0xCF, 0x71, 0x79, 0x70};
        ASSERT_TRUE(std::filesystem::create_directory(dir.file("bin")));
        if (c.beside) {
            block[14] = 0x2E;
            write_file(dir.file("bin/nibla32.cfg"), block);
        }
        // Written after the file beside the program, because both share block: spoiling its first
        // byte earlier would make that one foreign too. A foreign file still ends the lookup, so
        // the result is the built-in 0x70 and not 0x2E.
        if (c.own) {
            ASSERT_TRUE(std::filesystem::create_directories(dir.file("xdg/nibla32")));
            block[14] = c.own_status;
            if (c.own_status == 0xFF) block[0] = 'X';
            write_file(dir.file("xdg/nibla32/nibla32.cfg"), block);
        }
        write_file(dir.file("f.bin"), {1});
        std::string words[] = {dir.file("bin/nibla32"), "f.bin"};
        char* argv[] = {words[0].data(), words[1].data()};
        HexEdit ed;
        ed.Doc().SetName("f.bin");
        file_offset offset = 0;
        int search = 0;
        testing::internal::CaptureStdout();
        EXPECT_EQ(ed.ParseArgs(2, argv, &offset, &search), 0);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(attribute_block()[attr::status_bar], c.expected);
        // The path is the user's own even when the colours came from beside the program or no file
        // exists.
        EXPECT_EQ(std::string(ed.ConfigPath()), dir.file("xdg/nibla32/nibla32.cfg"));
        // Without this the last case, which has no file to load, would see the colours of an
        // earlier one.
        reset_attribute_block();
    }
}

} // namespace

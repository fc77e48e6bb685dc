/*
 * Calls PrintRange directly, without the print box, and compares its result for one way of ending
 * after another. All rows share one open document of 200000 bytes. Each row queues its answers
 * before the call, may swap in a stream that cannot be read, and must leave no key in the queue.
 */
#include "print_fixture.h"
#include "support/document_probe.h"

namespace {

// What PrintRange reports for each way a printout can end.
TEST_F(Print, EachEndHasItsResult) {
    ASSERT_EQ(Open(pattern_bytes(200000)), 0);
    write_file(dir->file("copy.bin"), pattern_bytes(1000));
    struct Case {
        const char* name;
        std::string destination;
        // The range stops before to: 10 to 10 is empty, and 0 to 200000 is the whole file.
        file_offset from, to;
        std::initializer_list<uint16_t> answers;
        // A stream that seeks but cannot read stands in for the edited file.
        bool unreadable;
        PrintResult result;
    };
    const Case cases[] = {
        {"printed", dir->file("out.txt"), 0, 100, {}, false, PrintResult::printed},
        {"empty range", dir->file("none.txt"), 10, 10, {}, false, PrintResult::printed},
        {"not opened",
         dir->file("no/such/dir/out.txt"),
         0,
         100,
         {},
         false,
         PrintResult::not_opened},
        {"write failed", "/dev/full", 0, 200000, {key::enter}, false, PrintResult::write_failed},
        {"read failed",
         dir->file("out2.txt"),
         0,
         1000,
         {key::enter},
         true,
         PrintResult::read_failed},
        {"canceled",
         dir->file("out3.txt"),
         0,
         200000,
         {key::esc, key::enter},
         false,
         PrintResult::canceled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* broken = nullptr;
        std::FILE* good = ed->Doc().Stream();
        if (c.unreadable) {
            broken = std::fopen(dir->file("copy.bin").c_str(), "ab");
            ASSERT_NE(broken, nullptr);
            DocumentProbe::SetStream(ed->Doc(), broken);
        }
        memdev::queue_keys(c.answers);
        EXPECT_EQ(ed->PrintRange(c.destination.c_str(), c.from, c.to), c.result);
        // Done on each pass, which changes nothing if no stream was swapped, and before the broken
        // stream is closed, so the next row finds the document readable.
        DocumentProbe::SetStream(ed->Doc(), good);
        if (broken) std::fclose(broken);
        EXPECT_EQ(memdev::pending(), 0u);
    }
    EXPECT_FALSE(file_exists(dir->file("none.txt"))) << "an empty range opens nothing";
}

} // namespace

#include "scenario/fileops_helpers.h"

namespace {

using fileops::mark;

// A clock that moves on by a set number of milliseconds at every look.
uint64_t step_ms = 0;
uint64_t now_ms = 0;
uint64_t stepping_clock() {
    return now_ms += step_ms;
}

class CopyClock : public EditorTest {
  protected:
    std::vector<uint8_t> Clip() const { return read_file(dir->file("Nibla32.clp")); }
    void UseClock(uint64_t step) {
        step_ms = step;
        now_ms = 0;
        ed->milliseconds = stepping_clock;
    }
};

// The copy looks for a key after its first chunk, then once the clock says 50 ms went by,
// and after the last chunk; Esc keeps the whole chunks before it, wherever it falls in the
// copy's larger reads and writes.
TEST_F(CopyClock, KeysAreLookedAtByTheClockAndEscKeepsWholeChunks) {
    const auto bytes = pattern_bytes(3000000); // 47 chunks, three of the copy's reads
    struct Case {
        const char* name;
        int step;    // milliseconds a look; -1: every look is due
        int dropped; // keys before Esc
        size_t kept;
    };
    const Case cases[] = {
        {"a look after every chunk", -1, 0, 65000},
        {"Esc in the middle of the second read", -1, 17, 18 * 65000},
        {"10 ms a chunk: the first, then every fifth", 10, 1, 6 * 65000},
        {"a clock that stands still: the first and the last", 0, 1, 3000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Open(bytes), 0);
        if (c.step >= 0) UseClock(static_cast<uint64_t>(c.step));
        mark(*ed, 0, bytes.size() - 1);
        Answer({key::enter});
        for (int i = 0; i < c.dropped; ++i) Answer({'a'});
        Answer({key::esc});
        Press(key::ctrl_c);
        EXPECT_EQ(Clip(), fileops::slice(bytes, 0, c.kept - 1));
        EXPECT_EQ(memdev::pending(), 0u) << "every key was taken by the copy";
        ed->RestoreConsole();
    }
}

// Changes on either side of the copy's read boundaries are laid over the bytes they
// belong to, for a block copy and for the save that rewrites the file in place.
TEST_F(CopyClock, ChangesAcrossTheLargerReadsLandInPlace) {
    const auto bytes = pattern_bytes(2500000);
    ASSERT_EQ(Open(bytes), 0);
    auto expected = bytes;
    for (file_offset o : {0ull, 1039999ull, 1040000ull, 1040001ull, 2080000ull, 2499999ull}) {
        const uint8_t b = static_cast<uint8_t>(~bytes[o]);
        ed->RecordChange(o, bytes[o], b);
        expected[o] = b;
    }
    mark(*ed, 0, bytes.size() - 1);
    Answer({key::enter});
    Press(key::ctrl_c);
    EXPECT_EQ(Clip(), expected);

    // A cut that takes the first chunk, then the rest moves down across the reads.
    ASSERT_EQ(ed->Doc().Save(), SaveResult::saved);
    mark(*ed, 10, 65009);
    fileops::answer_name("cut.bin");
    Press(key::ctrl_x);
    EXPECT_EQ(read_file(dir->file("cut.bin")), fileops::slice(expected, 10, 65009));
    ASSERT_EQ(ed->Doc().Save(), SaveResult::saved);
    EXPECT_EQ(Disk(), fileops::cut(expected, 10, 65009));
}

} // namespace

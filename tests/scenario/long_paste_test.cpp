#include "support/editor_fixture.h"

#include <string>

#include "console/keyboard.h"

namespace {

class LongPaste : public EditorTest {
  protected:
    // The main loop: every key the device holds, through the ring, to the dispatcher.
    void RunQueuedKeys() {
        keyboard keys;
        while (memdev::pending() > 0 || keys.poll()) {
            Key key = keys.get_key();
            ed->Dispatch(&key);
        }
    }
};

TEST_F(LongPaste, TenThousandHexDigitsArriveWholeAndInOrder) {
    ASSERT_EQ(Open(std::vector<uint8_t>(5000, 0)), 0);
    std::string digits;
    std::vector<uint8_t> expected;
    for (int i = 0; i < 5000; ++i) {
        const uint8_t b = static_cast<uint8_t>(i * 7 + i / 256);
        static const char hex[] = "0123456789abcdef";
        digits += hex[b >> 4];
        digits += hex[b & 0x0F];
        expected.push_back(b);
    }
    // All of it waits at the device at once, as a paste does: far more than the ring holds.
    memdev::queue_text(digits.c_str());
    memdev::queue_key(key::alt_s);
    RunQueuedKeys();
    EXPECT_EQ(ed->CursorOffset(), 5000u) << "the last pair filled the last byte";
    EXPECT_EQ(Disk(), expected);
}

TEST_F(LongPaste, CtrlCWaitsForRoomInTheRing) {
    ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
    for (int i = 0; i < 300; ++i) memdev::queue_key(key::right);
    keyboard keys;
    keys.poll(); // fills the ring
    for (int i = 0; i < 3; ++i) the_keyboard().note_interrupt();
    std::vector<uint16_t> taken;
    while (memdev::pending() > 0 || keys.poll()) taken.push_back(keys.get_key().code);
    int copies = 0;
    for (uint16_t k : taken) copies += k == key::ctrl_c;
    EXPECT_EQ(copies, 3);
    EXPECT_EQ(taken.size(), 303u);
}

} // namespace

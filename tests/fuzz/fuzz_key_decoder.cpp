#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/keyboard.h"
#include "console/posix_keys.h"

namespace {

void check(posix_keys::Decoder& decoder) {
    win32_keyboard& kb = the_keyboard();
    KeyEvent events[8];
    int n;
    while ((n = decoder.take(events, 8)) > 0) {
        for (int i = 0; i < n; ++i) {
            if (!events[i].down) std::abort();
            kb.accept(events[i]);
            uint16_t code;
            while (kb.take(&code))
                if (code == 0) std::abort();
        }
    }
}

} // namespace

// The first byte chooses UTF-8 or Latin-1 and the split points; the rest is the input,
// fed in pieces as reads would bring it, then the escape time passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t seed = data[0];
    posix_keys::Decoder decoder((seed & 1) != 0);
    the_keyboard().reset();
    size_t pos = 1;
    while (pos < size) {
        size_t piece = 1 + (static_cast<size_t>(seed) * 7 + pos) % 5;
        if (piece > size - pos) piece = size - pos;
        decoder.feed(data + pos, piece);
        check(decoder);
        if ((seed & 2) && data[pos] == 0x1B) {
            decoder.finish();
            check(decoder);
        }
        pos += piece;
    }
    decoder.finish();
    check(decoder);
    if (decoder.pending()) std::abort();
    return 0;
}

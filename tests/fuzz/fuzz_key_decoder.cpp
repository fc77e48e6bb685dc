#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/keyboard.h"
#include "console/posix_keys.h"
#include "console/terminal_modes.h"

namespace {

void check(posix_keys::Decoder& decoder) {
    key_queue& kb = the_keyboard();
    KeyEvent events[8];
    int n;
    while ((n = decoder.take(events, 8)) > 0) {
        for (int i = 0; i < n; ++i) {
            if (!events[i].down) std::abort();
            kb.accept(events[i]);
            Key key;
            while (kb.take(&key))
                if (key.code == 0) std::abort();
        }
    }
}

bool has(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// Whatever the terminal answers, each mode set has its counterpart at give-back.
void check_modes(const std::string& sent, const std::string& back) {
    if (has(sent, "\x1b[>1u") != has(back, "\x1b[<u")) std::abort();
    if (has(sent, "\x1b[?1036h") != has(back, "\x1b[?1036l")) std::abort();
    if (has(sent, "\x1b[>4;2m") != has(back, "\x1b[>4m")) std::abort();
    // The kitty stack is popped on the screen it was pushed on.
    if (has(back, "\x1b[<u") && back.find("\x1b[<u") > back.find("\x1b[?1049l")) std::abort();
}

// Whatever a terminal string holds, it types nothing: the input, its terminator bytes
// taken out, inside each kind of string.
void check_string(const uint8_t* data, size_t size, bool utf8) {
    static const char* const openers[] = {"\x1b]", "\x1bP", "\x1bX", "\x1b^", "\x1b_"};
    std::string body;
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        bool terminator = b == 0x07 || b == 0x1B || b == 0x9C || b == 0xC2;
        body += static_cast<char>(terminator ? 'a' : b);
    }
    std::string text = std::string(openers[size % 5]) + body + (size % 2 ? "\x07" : "\x1b\\");
    posix_keys::Decoder decoder(utf8);
    decoder.feed(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    decoder.finish();
    KeyEvent event;
    if (decoder.take(&event, 1) != 0) std::abort();
}

} // namespace

// The first byte chooses UTF-8 or Latin-1, the terminal's key forms and the split points;
// the rest is the input, fed in pieces as reads would bring it, then the escape time passes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t seed = data[0];
    posix_keys::Decoder decoder((seed & 1) != 0);
    decoder.set_eight_bit_meta((seed & 8) != 0);
    decoder.set_bare_function_keys((seed & 16) != 0);
    decoder.set_rxvt_function_keys((seed & 32) != 0);
    the_keyboard().reset();
    term_modes::Capabilities caps;
    caps.multiplexer = (seed & 4) != 0;
    caps.clear_at_end = (seed & 64) != 0;
    term_modes::Modes modes;
    std::string sent = modes.take_over(caps);
    size_t pos = 1;
    while (pos < size) {
        size_t piece = 1 + (static_cast<size_t>(seed) * 7 + pos) % 5;
        if (piece > size - pos) piece = size - pos;
        decoder.feed(data + pos, piece);
        sent += modes.answers(decoder);
        check(decoder);
        if ((seed & 2) && data[pos] == 0x1B) {
            decoder.finish();
            check(decoder);
        }
        pos += piece;
    }
    decoder.finish();
    sent += modes.answers(decoder);
    check(decoder);
    if (decoder.pending()) std::abort();
    check_modes(sent, modes.give_back());
    check_string(data + 1, size - 1, (seed & 1) != 0);
    return 0;
}

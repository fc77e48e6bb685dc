/*
 * Turns single bytes, UTF-8 characters and the final bytes of keypad sequences into a Step, which
 * tells how many bytes were used and what they mean. character() sorts by the first byte, passes
 * printable ASCII to printable(), and drops or defers what is not a whole character. Keys are
 * built by key_step(), so they share one event shape. Nothing is remembered between calls: an
 * unfinished character has to be passed in again from its first byte.
 */
#include "console/key_steps.h"

#include "console/cp437.h"

// The steps every form builds, and the keys a single byte or UTF-8 character types.
namespace posix_keys::steps {
namespace {

// Scan codes of the US layout for the printable ASCII characters 0x20..0x7E.
constexpr uint8_t ascii_scan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29};

constexpr char shifted_symbols[] = "~!@#$%^&*()_+{}|:\"<>?";

} // namespace

Step partial() {
    Step s;
    s.kind = Step::partial;
    return s;
}

Step key_step(size_t used, uint16_t virtual_key, uint16_t scan, uint8_t ch, uint32_t control) {
    Step s;
    s.kind = Step::key;
    s.used = used;
    s.event = KeyEvent{true, virtual_key, scan, ch, control};
    return s;
}

// The character stays 0, so key_code_of() falls back to the scan code: up, with scan code 0x48,
// becomes 0x4800.
Step special(size_t used, Special k, uint32_t control) {
    return key_step(used, k.vk, k.scan, 0, control);
}

Step nothing(size_t used) {
    Step s;
    s.used = used;
    return s;
}

// The parameter is one more than its bits: 6 gives 5, which is Shift and Ctrl. Meta counts as Alt,
// bits above the lowest four are ignored, and 0 or 1 means no modifier.
uint32_t modifiers(int param) {
    if (param < 2) return 0;
    int bits = (param - 1) & 0x0F;
    uint32_t c = 0;
    if (bits & 1) c |= shift;
    if (bits & (2 | 8)) c |= alt;
    if (bits & 4) c |= ctrl;
    return c;
}

// b must lie in 0x20..0x7E, as it indexes the scan table unchecked. Both cases of a letter share a
// virtual key: 'a' and 'A' give 0x41 and differ in Shift. Punctuation gets virtual key 0.
Step printable(size_t used, uint8_t b) {
    uint16_t virtual_key = 0;
    uint32_t control = 0;
    if (b >= 'a' && b <= 'z') virtual_key = static_cast<uint16_t>(b - 0x20);
    if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == ' ') virtual_key = b;
    if (b >= 'A' && b <= 'Z') control = shift;
    for (const char* p = shifted_symbols; *p; ++p)
        if (*p == static_cast<char>(b)) control = shift;
    return key_step(used, virtual_key, ascii_scan[b - 0x20], b, control);
}

Step character(const uint8_t* p, size_t n, bool utf8, bool at_end) {
    uint8_t b = p[0];
    switch (b) {
    case 0x7F:
    case 0x08:
        return key_step(1, vk::back, 0x0E, 0x08, 0);
    case 0x09:
        return key_step(1, vk::tab, 0x0F, 0x09, 0);
    case 0x0D:
        return key_step(1, vk::enter, 0x1C, 0x0D, 0);
    case 0x0A:
        return key_step(1, 'J', 0x24, 0x0A, ctrl);
    case 0x00:
        // Ctrl+Space or Ctrl+@: the PC's Ctrl+2, a scan code alone.
        return key_step(1, '2', 0x03, 0, ctrl);
    case 0x1C:
        return key_step(1, 0, 0x2B, b, ctrl);
    case 0x1D:
        return key_step(1, 0, 0x1B, b, ctrl);
    case 0x1E:
        return key_step(1, '6', 0x07, b, ctrl | shift);
    case 0x1F:
        return key_step(1, 0, 0x0C, b, ctrl | shift);
    default:
        break;
    }
    // The letter is the byte plus 0x40: 0x03 gives 'C' with scan code 0x2E. Backspace, Tab, Ctrl+J
    // and Enter lie in this range too, but the switch has taken them.
    if (b < 0x1B) {
        int letter = b - 1;
        return key_step(1, static_cast<uint16_t>('A' + letter), ascii_scan['A' + letter - 0x20], b,
                        ctrl);
    }
    // ESC would get this far and index before the scan table, so the caller must take it out
    // first.
    if (b < 0x7F) return printable(1, b);

    uint32_t cp = b;
    size_t len = 1;
    if (utf8) {
        uint32_t min;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4, cp = b & 0x07, min = 0x10000;
        } else {
            return nothing(1);
        }
        for (size_t i = 1; i < len; ++i) {
            // At the end of the input nothing can complete the character, so its bytes are dropped
            // instead of waited for.
            if (i >= n) return at_end ? nothing(n) : partial();
            // The byte that does not fit is left unused and decoded afresh: C3 41 drops C3, then
            // types 'A'.
            if ((p[i] & 0xC0) != 0x80) return nothing(i);
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // min turns away overlong forms: E0 80 80 decodes to 0, below 0x800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return nothing(len);
    } else if (b < 0xA0) {
        return nothing(1); // C1 controls of Latin-1
    }
    int ch = cp437::from_code_point(cp);
    // Only the upper half: a glyph of a control character must not type that control.
    if (ch < 0x80) return nothing(len);
    return key_step(len, 0, 0, static_cast<uint8_t>(ch), 0);
}

Step reply_step(size_t used, char type) {
    Step s;
    s.kind = Step::reply;
    s.used = used;
    s.reply_type = type;
    return s;
}

// *out is written only when the result is true. Digits count from 'p': 'u' gives '5' and virtual
// key 0x65.
bool keypad_key(size_t used, uint8_t final, Step* out) {
    if (final >= 'p' && final <= 'y') {
        *out = key_step(used, static_cast<uint16_t>(vk::numpad0 + final - 'p'), 0,
                        static_cast<uint8_t>('0' + final - 'p'), 0);
        return true;
    }
    switch (final) {
    case 'M':
        *out = key_step(used, vk::enter, 0x1C, 0x0D, 0);
        return true;
    case 'j':
        *out = key_step(used, vk::multiply, 0x37, '*', 0);
        return true;
    case 'k':
        *out = key_step(used, vk::add, 0x4E, '+', 0);
        return true;
    case 'l':
        *out = key_step(used, vk::separator, 0x33, ',', 0);
        return true;
    case 'm':
        *out = key_step(used, vk::subtract, 0x4A, '-', 0);
        return true;
    case 'n':
        *out = key_step(used, vk::decimal, 0x53, '.', 0);
        return true;
    case 'o':
        *out = key_step(used, vk::divide, 0x35, '/', 0);
        return true;
    case 'X':
        *out = key_step(used, 0, 0x0D, '=', 0);
        return true;
    default:
        return false;
    }
}

} // namespace posix_keys::steps

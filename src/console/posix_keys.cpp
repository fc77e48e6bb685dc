#include "console/posix_keys.h"

#include "console/posix_keys_parts.h"

#include "console/cp437.h"

namespace posix_keys {
namespace parts {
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

Special fkey(int n) {
    uint16_t scan = n <= 10 ? static_cast<uint16_t>(0x3A + n) : static_cast<uint16_t>(0x7A + n);
    return Special{static_cast<uint16_t>(vk::f1 + n - 1), scan};
}

Step key_step(size_t used, uint16_t virtual_key, uint16_t scan, uint8_t ch, uint32_t control) {
    Step s;
    s.kind = Step::key;
    s.used = used;
    s.event = KeyEvent{true, virtual_key, scan, ch, control};
    return s;
}

Step special(size_t used, Special k, uint32_t control) {
    return key_step(used, k.vk, k.scan, 0, control);
}

Step nothing(size_t used) {
    Step s;
    s.used = used;
    return s;
}

uint32_t modifiers(int param) {
    if (param < 2) return 0;
    int bits = (param - 1) & 0x0F;
    uint32_t c = 0;
    if (bits & 1) c |= shift;
    if (bits & (2 | 8)) c |= alt;
    if (bits & 4) c |= ctrl;
    return c;
}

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
    if (b < 0x1B) {
        int letter = b - 1;
        return key_step(1, static_cast<uint16_t>('A' + letter), ascii_scan['A' + letter - 0x20], b,
                        ctrl);
    }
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
            if (i >= n) return at_end ? nothing(n) : partial();
            if ((p[i] & 0xC0) != 0x80) return nothing(i);
            cp = (cp << 6) | (p[i] & 0x3F);
        }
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

} // namespace parts

namespace {

using namespace parts;

Step tilde_key(size_t used, int code, uint32_t control) {
    switch (code) {
    case 1:
    case 7:
        return special(used, home, control);
    case 2:
        return special(used, ins, control);
    case 3:
        return special(used, del, control);
    case 4:
    case 8:
        return special(used, end, control);
    case 5:
        return special(used, page_up, control);
    case 6:
        return special(used, page_down, control);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        return special(used, fkey(code - 10), control);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        return special(used, fkey(code - 11), control);
    case 23:
    case 24:
        return special(used, fkey(code - 12), control);
    // F13..F20 of VT220 and rxvt are Shift+F3..F10.
    case 25:
    case 26:
        return special(used, fkey(code - 22), control | shift);
    case 28:
    case 29:
        return special(used, fkey(code - 23), control | shift);
    case 31:
    case 32:
    case 33:
    case 34:
        return special(used, fkey(code - 24), control | shift);
    default:
        return nothing(used);
    }
}

// A final letter that names a key in both CSI and SS3 forms.
bool letter_key(uint8_t final, Special* k) {
    switch (final) {
    case 'A':
        *k = up;
        return true;
    case 'B':
        *k = down;
        return true;
    case 'C':
        *k = right;
        return true;
    case 'D':
        *k = left;
        return true;
    case 'E':
    case 'G':
        *k = center;
        return true;
    case 'H':
        *k = home;
        return true;
    case 'F':
        *k = end;
        return true;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        *k = fkey(final - 'P' + 1);
        return true;
    default:
        return false;
    }
}

// rxvt's shifted arrows (CSI a..d) and control arrows (SS3 a..d).
bool rxvt_arrow(uint8_t final, Special* k) {
    if (final < 'a' || final > 'd') return false;
    const Special arrows[4] = {up, down, right, left};
    *k = arrows[final - 'a'];
    return true;
}

constexpr int max_params = 8;

struct Params {
    int value[max_params] = {};
    int count = 0;
    bool plain = true; // digits and ';' only
};

// Reads the parameter bytes from p[i]; returns the index of the first byte after them.
size_t read_params(const uint8_t* p, size_t n, size_t i, Params* out) {
    bool any = false;
    for (; i < n && p[i] >= 0x30 && p[i] <= 0x3F; ++i) {
        uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            if (out->count < max_params) {
                int& v = out->value[out->count];
                if (v < 100000) v = v * 10 + (b - '0');
            }
            any = true;
        } else if (b == ';') {
            if (out->count < max_params) ++out->count;
            any = false;
        } else {
            out->plain = false;
            if (b == ':') any = false;
        }
    }
    if (any || out->count > 0) out->count = out->count < max_params ? out->count + 1 : max_params;
    return i;
}

// The rest of a sequence after ESC [ (p[0] is ESC).
Step csi(const uint8_t* p, size_t n, bool at_end) {
    size_t i = 2;
    if (i < n && p[i] == '[') {
        // The Linux console's F1..F5: ESC [ [ A .. E.
        if (i + 1 >= n) return at_end ? nothing(n) : partial();
        uint8_t f = p[i + 1];
        if (f >= 'A' && f <= 'E') return special(i + 2, fkey(f - 'A' + 1), 0);
        return nothing(i + 2);
    }
    char marker = 0;
    if (i < n && p[i] >= '<' && p[i] <= '?') marker = static_cast<char>(p[i++]);
    size_t params_start = i;
    Params params;
    i = read_params(p, n, i, &params);
    size_t inter_start = i;
    while (i < n && p[i] >= 0x20 && p[i] <= 0x2F) {
        // rxvt's Shift+key: CSI n $, with no final byte after it.
        if (p[i] == '$' && i == inter_start && !marker && params.plain && params.count == 1) {
            bool more = i + 1 < n && p[i + 1] >= 0x40 && p[i + 1] <= 0x7E;
            if (!more && (i + 1 < n || at_end)) return tilde_key(i + 1, params.value[0], shift);
            if (!more) return partial();
        }
        ++i;
    }
    size_t inter_count = i - inter_start;
    // Parameter bytes after the intermediates: malformed, skipped up to the final byte.
    bool malformed = false;
    for (; i < n && p[i] >= 0x20 && p[i] <= 0x3F; ++i) malformed = true;
    if (i >= n) return at_end ? nothing(n) : partial();
    uint8_t final = p[i];
    size_t used = i + 1;
    // A byte that cannot be in a sequence ends it unfinished; that byte is looked at again.
    if (final < 0x40 || final > 0x7E) return nothing(i);
    uint8_t inter = inter_count ? p[inter_start] : 0;

    if (final == 'c' && (marker == '?' || marker == '>' || marker == '='))
        return reply_step(used, 'c');
    if (final == 'y' && inter == '$') {
        Step s = reply_step(used, 'y');
        s.private_mode = marker == '?';
        s.mode = params.count > 0 ? params.value[0] : 0;
        s.value = params.count > 1 ? params.value[1] : 0;
        return s;
    }
    // The kitty protocol's flags (CSI ? flags u), xterm's modifyOtherKeys (CSI > 4 ; n m).
    if (final == 'u' && marker == '?' && !inter_count) {
        Step s = reply_step(used, 'u');
        s.value = params.count > 0 ? params.value[0] : 0;
        return s;
    }
    if (final == 'm' && marker == '>' && !inter_count) {
        Step s = reply_step(used, 'm');
        s.mode = params.count > 0 ? params.value[0] : 0;
        s.value = params.count > 1 ? params.value[1] : 0;
        return s;
    }
    if (final == 'u' && !marker && !inter_count && !malformed) return csi_u(p, params_start, i);
    if (marker || inter_count || malformed || !params.plain) return nothing(used);

    int first = params.count > 0 ? params.value[0] : 0;
    int second = params.count > 1 ? params.value[1] : 1;
    if (final == 'R' && !(params.count == 2 && first == 1)) return reply_step(used, 'R');
    // Bare CSI P .. S delete characters and scroll: st sends CSI P for Del. Only xterm's
    // modified F1..F4 carry them, always with the modifier parameter.
    if (final >= 'P' && final <= 'S' && params.count < 2) return nothing(used);
    if (final == '~' && first == 27 && params.count >= 3)
        return code_point_key(used, static_cast<uint32_t>(params.value[2]), second, false);
    Special k;
    if (letter_key(final, &k)) return special(used, k, modifiers(second));
    if (rxvt_arrow(final, &k)) return special(used, k, shift);
    switch (final) {
    case '~':
        return tilde_key(used, first, modifiers(second));
    case '^':
        return tilde_key(used, first, ctrl);
    case '@':
        return tilde_key(used, first, ctrl | shift);
    case 'Z':
        return key_step(used, vk::tab, 0x0F, 0x09, shift);
    default:
        return nothing(used);
    }
}

// The rest of a sequence after ESC O (p[0] is ESC).
Step ss3(const uint8_t* p, size_t n, bool at_end) {
    size_t i = 2;
    int mod = 0;
    // Older xterms put the modifier between O and the final letter.
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
        if (mod < 1000) mod = mod * 10 + (p[i] - '0');
    if (i >= n) return at_end ? nothing(n) : partial();
    uint8_t final = p[i];
    size_t used = i + 1;
    if (final < 0x40 || final > 0x7E) return nothing(i);
    Special k;
    if (letter_key(final, &k)) return special(used, k, modifiers(mod));
    if (rxvt_arrow(final, &k)) return special(used, k, ctrl);
    Step s;
    if (keypad_key(used, final, &s)) return s;
    return nothing(used);
}

Step with_alt(Step s, size_t extra) {
    if (s.kind == Step::partial) return s;
    s.used += extra;
    if (s.kind == Step::key) s.event.control |= alt;
    return s;
}

Step lone_escape() {
    return key_step(1, vk::escape, 0x01, 0x1B, 0);
}

// ESC then ESC: Alt with a sequence after it (as rxvt sends), else the first is Esc.
Step double_escape(const uint8_t* p, size_t n, bool utf8, bool at_end) {
    if (n < 3) return at_end ? lone_escape() : partial();
    if (p[2] == '[' || p[2] == 'O') {
        Step s = decode(p + 1, n - 1, utf8, at_end);
        if (s.kind == Step::key) return with_alt(s, 1);
        if (s.kind == Step::partial) return s;
    }
    return lone_escape();
}

} // namespace

Step decode(const uint8_t* p, size_t n, bool utf8, bool at_end) {
    if (n == 0) return partial();
    if (p[0] != 0x1B) return character(p, n, utf8, at_end);
    if (n == 1) return at_end ? lone_escape() : partial();
    uint8_t b = p[1];
    if (b == 0x1B) return double_escape(p, n, utf8, at_end);
    if ((b == '[' || b == 'O') && n == 2 && at_end) return with_alt(printable(1, b), 1);
    if (b == '[') return csi(p, n, at_end);
    if (b == 'O') return ss3(p, n, at_end);
    Step s = character(p + 1, n - 1, utf8, at_end);
    if (s.kind == Step::nothing) return lone_escape();
    // Ctrl+Alt+letter: as on a PC keyboard the letter key comes without a character, so
    // Alt wins over Ctrl.
    uint16_t vk = s.event.virtual_key;
    if (s.kind == Step::key && (s.event.control & ctrl) && vk >= 'A' && vk <= 'Z') s.event.ch = 0;
    return with_alt(s, 1);
}

void Decoder::feed(const uint8_t* bytes, size_t n) {
    buffer.append(reinterpret_cast<const char*>(bytes), n);
    run(false);
}

void Decoder::finish() {
    run(true);
}

void Decoder::run(bool at_end) {
    // A sequence longer than any real one is noise; it is dropped rather than kept.
    constexpr size_t longest = 256;
    size_t pos = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(buffer.data());
    while (pos < buffer.size()) {
        Step s = decode(p + pos, buffer.size() - pos, utf8, at_end);
        if (s.kind == Step::partial) {
            if (buffer.size() - pos > longest) pos = buffer.size();
            break;
        }
        if (s.used == 0) s.used = 1;
        pos += s.used;
        if (s.kind == Step::key) {
            events.push_back(s.event);
        } else if (s.kind == Step::reply) {
            if (s.reply_type == 'c') attributes = true;
            if (s.reply_type == 'y' && s.private_mode) note_mode(s.mode, s.value);
            if (s.reply_type == 'u') kitty_report = s.value;
            if (s.reply_type == 'm' && s.mode == 4) modify_keys_report = s.value;
        }
    }
    buffer.erase(0, pos);
}

void Decoder::note_mode(int mode, int value) {
    for (ModeReport& r : modes)
        if (r.mode == mode || r.mode == 0) {
            r.mode = mode;
            r.value = value;
            return;
        }
}

int Decoder::mode_report(int mode) const {
    for (const ModeReport& r : modes)
        if (r.mode == mode) return r.value;
    return -1;
}

int Decoder::take(KeyEvent* out, int max) {
    int n = 0;
    while (n < max && head < events.size()) out[n++] = events[head++];
    if (head == events.size()) {
        events.clear();
        head = 0;
    }
    return n;
}

void Decoder::clear() {
    buffer.clear();
    events.clear();
    head = 0;
    attributes = false;
}

} // namespace posix_keys

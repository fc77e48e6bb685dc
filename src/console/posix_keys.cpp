#include "console/posix_keys.h"

#include "console/key_steps.h"

// Where each sequence starts: ESC chooses the form, Alt is an ESC before a key; and the
// decoder that keeps unfinished sequences between reads.
namespace posix_keys {

namespace {

using namespace steps;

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
Step double_escape(const uint8_t* p, size_t n, const Keying& keying, bool at_end) {
    if (n < 3) return at_end ? lone_escape() : partial();
    if (p[2] == '[' || p[2] == 'O') {
        Step s = decode(p + 1, n - 1, keying, at_end);
        if (s.kind == Step::key) return with_alt(s, 1);
        if (s.kind == Step::partial) return s;
    }
    return lone_escape();
}

// xterm's eight-bit meta: Alt+key as the key's character with bit 7 set, in UTF-8 as the
// code point U+0080 + the character. From U+00A1 on, so a typed no-break space stays one.
bool eight_bit_meta_key(const uint8_t* p, size_t n, bool utf8, Step* out) {
    uint32_t cp = 0;
    size_t used = 1;
    if (!utf8) {
        cp = p[0];
    } else if ((p[0] == 0xC2 || p[0] == 0xC3) && n >= 2 && (p[1] & 0xC0) == 0x80) {
        cp = static_cast<uint32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
        used = 2;
    }
    if (cp < 0xA1 || cp > 0xFF) return false;
    const uint8_t low = static_cast<uint8_t>(cp - 0x80);
    *out = character(&low, 1, false, true);
    out->used = used;
    out->event.control |= alt;
    return true;
}

} // namespace

Step decode(const uint8_t* p, size_t n, const Keying& keying, bool at_end) {
    const bool utf8 = keying.utf8;
    if (n == 0) return partial();
    uint8_t c1;
    if (c1_control(p, n, utf8, &c1)) return c1_sequence(p, n, utf8, at_end);
    if (p[0] != 0x1B) {
        Step s;
        if (keying.eight_bit_meta && eight_bit_meta_key(p, n, utf8, &s)) return s;
        return character(p, n, utf8, at_end);
    }
    if (n == 1) return at_end ? lone_escape() : partial();
    uint8_t b = p[1];
    if (b == 0x1B) return double_escape(p, n, keying, at_end);
    if ((b == '[' || b == 'O') && n == 2 && at_end) return with_alt(printable(1, b), 1);
    if (b == '[') return csi(p, n, at_end, keying);
    if (b == 'O') return ss3_from(p, n, 2, at_end);
    // ESC and the introducer alone, when the escape time passed, is Alt and that key.
    if (string_introducer(b) && !(n == 2 && at_end)) return control_string(p, n, 2, utf8, at_end);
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
    // A sequence longer than any real one is noise; it is dropped rather than kept. A
    // string is long at times (a clipboard or a title): the rest of it goes up to its end.
    constexpr size_t longest = 256;
    size_t pos = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(buffer.data());
    if (in_string) {
        StringEnd end = string_end(p, buffer.size(), 0, keying.utf8);
        if (!end.used) {
            // The byte that may start the terminator waits for the rest of it.
            buffer.erase(0, buffer.size() - (end.cut && !at_end ? 1 : 0));
            if (at_end) in_string = false;
            return;
        }
        pos = end.used;
        in_string = false;
    }
    while (pos < buffer.size()) {
        Keying now = keying;
        // The kitty protocol is pushed wherever the terminal answered its query.
        if (kitty_report >= 0) now.bare_function_keys = true;
        Step s = decode(p + pos, buffer.size() - pos, now, at_end);
        if (s.kind == Step::partial) {
            const size_t left = buffer.size() - pos;
            if (left > longest) {
                in_string = opens_string(p + pos, left, keying.utf8);
                pos = buffer.size();
                if (in_string && string_end(p, buffer.size(), pos - 1, keying.utf8).cut) --pos;
            }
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
    in_string = false;
    events.clear();
    head = 0;
    attributes = false;
}

} // namespace posix_keys

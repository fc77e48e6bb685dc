#include "console/cp437.h"
#include "console/key_steps.h"

// Keys that the terminal names by a code point: xterm's modifyOtherKeys form
// (CSI 27 ; m ; code ~) and the CSI u form of xterm's formatOtherKeys and of the kitty
// keyboard protocol. Each gives the event that the legacy bytes of the same key give.
namespace posix_keys::steps {
namespace {

// What Ctrl makes of a character in the legacy encoding: the control byte it sends.
int control_byte(uint32_t c) {
    if (c >= 'a' && c <= 'z') return static_cast<int>(c - 0x60);
    if (c >= '@' && c <= '_') return static_cast<int>(c - 0x40);
    switch (c) {
    case ' ':
    case '2':
        return 0x00;
    case '6':
        return 0x1E;
    case '-':
    case '/':
        return 0x1F;
    default:
        return -1;
    }
}

// The US layout's shifted characters for the unshifted keys.
constexpr char unshifted_keys[] = "`1234567890-=[]\\;',./";
constexpr char shifted_keys[] = "~!@#$%^&*()_+{}|:\"<>?";

uint32_t shifted(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 0x20;
    for (int i = 0; unshifted_keys[i]; ++i)
        if (static_cast<uint32_t>(static_cast<unsigned char>(unshifted_keys[i])) == c)
            return static_cast<unsigned char>(shifted_keys[i]);
    return c;
}

// The kitty protocol's numbers for keys without a code point (private use area).
bool private_use_key(size_t used, uint32_t code, uint32_t control, Step* out) {
    static const Special keypad_moves[] = {left, right, up,  down, page_up, page_down,
                                           home, end,   ins, del,  center};
    static const uint8_t keypad_finals[] = "pqrstuvwxynojmkMXl";
    if (code >= 57399 && code <= 57416) {
        // KP_0 .. KP_9, then decimal, divide, multiply, subtract, add, enter, equal, separator.
        if (!keypad_key(used, keypad_finals[code - 57399], out)) return false;
        out->event.control |= control;
        return true;
    }
    if (code >= 57417 && code <= 57427) {
        *out = special(used, keypad_moves[code - 57417], control);
        return true;
    }
    return false;
}

} // namespace

Step code_point_key(size_t used, uint32_t code, int modifier_param, bool base_code) {
    uint32_t control = modifiers(modifier_param);
    if (modifier_param >= 2) {
        int bits = modifier_param - 1;
        if (bits & 64) control |= control_flag::caps_lock;
        if (bits & 128) control |= control_flag::num_lock;
    }
    Step s;
    switch (code) {
    case 27:
        return key_step(used, vk::escape, 0x01, 0x1B, control);
    case 13:
        return key_step(used, vk::enter, 0x1C, 0x0D, control);
    case 9:
        return key_step(used, vk::tab, 0x0F, 0x09, control);
    case 8:
    case 127:
        return key_step(used, vk::back, 0x0E, 0x08, control);
    default:
        break;
    }
    if (private_use_key(used, code, control, &s)) return s;
    if (code < 0x20 || code == 0x7F || code > 0x10FFFF) return nothing(used);
    if (code > 0x7F) {
        int ch = cp437::from_code_point(code);
        if (ch < 0x80) return nothing(used);
        return key_step(used, 0, 0, static_cast<uint8_t>(ch), control);
    }
    if (base_code && (control & shift)) code = shifted(code);
    uint8_t ch = static_cast<uint8_t>(code);
    if (control & ctrl) {
        int byte = control_byte(code);
        if (byte == 0x1B) return key_step(used, vk::escape, 0x01, 0x1B, control);
        if (byte >= 0) {
            uint8_t b = static_cast<uint8_t>(byte);
            s = character(&b, 1, false, true);
        } else {
            // A PC keyboard gives Ctrl with a key that has no control character no
            // character at all: the key code is its scan code.
            s = printable(used, ch);
            s.event.ch = 0;
        }
        // Ctrl+Alt+letter: as on a PC keyboard the letter comes without a character.
        uint16_t v = s.event.virtual_key;
        if ((control & alt) && v >= 'A' && v <= 'Z') s.event.ch = 0;
    } else {
        s = printable(used, ch);
    }
    s.used = used;
    s.event.control |= control;
    return s;
}

Step csi_u(const uint8_t* p, size_t begin, size_t end) {
    // Up to three fields split by ';': the key code with up to two alternates, the
    // modifiers with the event type, the text (any number of code points), each split
    // by ':'. More, or a number past its range, is no key.
    constexpr int fields = 3;
    constexpr int subs_allowed[fields] = {3, 2, 0x7FFFFFFF};
    constexpr uint32_t most = 0x10FFFF;
    uint32_t value[fields][2] = {};
    bool given[fields][2] = {};
    int f = 0, sub = 0;
    size_t used = end + 1;
    for (size_t i = begin; i < end; ++i) {
        uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            uint32_t v = sub < 2 ? value[f][sub] : 0;
            if (v > most) return nothing(used);
            if (sub < 2) {
                value[f][sub] = v * 10 + (b - '0');
                given[f][sub] = true;
            }
        } else if (b == ';') {
            if (++f == fields) return nothing(used);
            sub = 0;
        } else if (b == ':') {
            if (++sub == subs_allowed[f]) return nothing(used);
        } else {
            return nothing(used);
        }
    }
    for (const auto& field : value)
        for (uint32_t v : field)
            if (v > most) return nothing(used);
    if (!given[0][0]) return nothing(used);
    const uint32_t modifier_param = given[1][0] ? value[1][0] : 1;
    const uint32_t event_type = given[1][1] ? value[1][1] : 1;
    if (modifier_param > max_modifier || event_type > 3) return nothing(used);
    // Only presses and repeats are keys; a release changes nothing here.
    if (event_type == 3) return nothing(used);
    return code_point_key(used, value[0][0], static_cast<int>(modifier_param), true);
}

} // namespace posix_keys::steps

#include "console/key_steps.h"

// The keys and answers that come as CSI (ESC [) and SS3 (ESC O) sequences. A CSI sequence
// is split into its parts first; tables then say, by its final byte, marker and
// intermediate, which form it is and what it gives.
namespace posix_keys::steps {
namespace {

// VT220 and rxvt number the keys of the editing block and the function keys: CSI n ~.
struct NumberedKey {
    int number;
    Special key;
    bool shifted; // F13..F20 of VT220 and rxvt are Shift+F3..F10
};

constexpr NumberedKey numbered_keys[] = {
    {1, home, false},     {2, ins, false},       {3, del, false},       {4, end, false},
    {5, page_up, false},  {6, page_down, false}, {7, home, false},      {8, end, false},
    {11, fkey(1), false}, {12, fkey(2), false},  {13, fkey(3), false},  {14, fkey(4), false},
    {15, fkey(5), false}, {17, fkey(6), false},  {18, fkey(7), false},  {19, fkey(8), false},
    {20, fkey(9), false}, {21, fkey(10), false}, {23, fkey(11), false}, {24, fkey(12), false},
    {25, fkey(3), true},  {26, fkey(4), true},   {28, fkey(5), true},   {29, fkey(6), true},
    {31, fkey(7), true},  {32, fkey(8), true},   {33, fkey(9), true},   {34, fkey(10), true},
};

Step numbered_key(size_t used, int number, uint32_t control) {
    for (const NumberedKey& k : numbered_keys)
        if (k.number == number) return special(used, k.key, k.shifted ? control | shift : control);
    return nothing(used);
}

// A final letter that names a key in both CSI and SS3 forms.
struct LetterKey {
    uint8_t final;
    Special key;
    // CSI P .. S alone delete characters and scroll (st sends CSI P for Del); only xterm's
    // modified F1..F4 carry them, always with the modifier parameter.
    bool needs_modifier;
};

constexpr LetterKey letter_keys[] = {
    {'A', up, false},     {'B', down, false},   {'C', right, false},  {'D', left, false},
    {'E', center, false}, {'G', center, false}, {'H', home, false},   {'F', end, false},
    {'P', fkey(1), true}, {'Q', fkey(2), true}, {'R', fkey(3), true}, {'S', fkey(4), true},
};

const LetterKey* letter_key(uint8_t final) {
    for (const LetterKey& k : letter_keys)
        if (k.final == final) return &k;
    return nullptr;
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
    bool plain = true;     // digits and ';' only
    bool overflow = false; // a number longer than any protocol has
};

// The largest number a field holds; a longer one is past every protocol's range.
constexpr int max_number = 99999999;

// Reads the parameter bytes from p[i]; returns the index of the first byte after them.
size_t read_params(const uint8_t* p, size_t n, size_t i, Params* out) {
    bool any = false;
    for (; i < n && p[i] >= 0x30 && p[i] <= 0x3F; ++i) {
        uint8_t b = p[i];
        if (b >= '0' && b <= '9') {
            if (out->count < max_params) {
                int& v = out->value[out->count];
                if (v > max_number / 10)
                    out->overflow = true;
                else
                    v = v * 10 + (b - '0');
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

// ESC [ marker parameters intermediates final, taken apart.
struct Csi {
    char marker = 0; // '<' .. '?' right after the bracket
    Params params;
    size_t params_begin = 0;
    size_t final_at = 0;
    uint8_t inter = 0; // the first intermediate byte
    size_t inter_count = 0;
    bool malformed = false; // parameter bytes after the intermediates
    uint8_t final = 0;
    size_t used = 0;

    int first() const { return params.count > 0 ? params.value[0] : 0; }
    int second(int absent) const { return params.count > 1 ? params.value[1] : absent; }
    bool bare() const { return !marker && !inter_count && !malformed && params.plain; }
};

// Splits the sequence whose parameters start at p[start]. False with *out the step to
// take where it is not a whole sequence with a final byte.
bool split_csi(const uint8_t* p, size_t n, size_t start, bool at_end, Csi* csi, Step* out) {
    size_t i = start;
    if (i < n && p[i] >= '<' && p[i] <= '?') csi->marker = static_cast<char>(p[i++]);
    csi->params_begin = i;
    i = read_params(p, n, i, &csi->params);
    const size_t inter_start = i;
    const Params& params = csi->params;
    while (i < n && p[i] >= 0x20 && p[i] <= 0x2F) {
        // rxvt's Shift+key: CSI n $, with no final byte after it.
        if (p[i] == '$' && i == inter_start && !csi->marker && params.plain && params.count == 1) {
            bool more = i + 1 < n && p[i + 1] >= 0x40 && p[i + 1] <= 0x7E;
            if (!more && (i + 1 < n || at_end)) {
                *out =
                    params.overflow ? nothing(i + 1) : numbered_key(i + 1, params.value[0], shift);
                return false;
            }
            if (!more) {
                *out = partial();
                return false;
            }
        }
        ++i;
    }
    csi->inter_count = i - inter_start;
    csi->inter = csi->inter_count ? p[inter_start] : 0;
    // Parameter bytes after the intermediates: malformed, skipped up to the final byte.
    for (; i < n && p[i] >= 0x20 && p[i] <= 0x3F; ++i) csi->malformed = true;
    if (i >= n) {
        *out = at_end ? nothing(n) : partial();
        return false;
    }
    // A byte that cannot be in a sequence ends it unfinished; that byte is looked at again.
    if (p[i] < 0x40 || p[i] > 0x7E) {
        *out = nothing(i);
        return false;
    }
    csi->final = p[i];
    csi->final_at = i;
    csi->used = i + 1;
    return true;
}

// Answers to the queries of the take-over.

Step device_attributes(const Csi& c) {
    return reply_step(c.used, 'c');
}

Step mode_report(const Csi& c) {
    if (c.params.overflow) return nothing(c.used);
    Step s = reply_step(c.used, 'y');
    s.private_mode = c.marker == '?';
    s.mode = c.first();
    s.value = c.second(0);
    return s;
}

// The kitty protocol's flags: CSI ? flags u.
Step kitty_flags(const Csi& c) {
    if (c.params.overflow) return nothing(c.used);
    Step s = reply_step(c.used, 'u');
    s.value = c.first();
    return s;
}

// xterm's key modifier options, modifyOtherKeys among them: CSI > 4 ; n m.
Step key_modifier_option(const Csi& c) {
    if (c.params.overflow) return nothing(c.used);
    Step s = reply_step(c.used, 'm');
    s.mode = c.first();
    s.value = c.second(0);
    return s;
}

constexpr char any = '*'; // any marker, or any intermediate (none too)

struct ReplyForm {
    char marker;
    char inter; // 0: none
    uint8_t final;
    Step (*run)(const Csi&);
};

constexpr ReplyForm reply_forms[] = {
    {'?', any, 'c', device_attributes}, {'>', any, 'c', device_attributes},
    {'=', any, 'c', device_attributes}, {any, '$', 'y', mode_report},
    {'?', 0, 'u', kitty_flags},         {'>', 0, 'm', key_modifier_option},
};

bool reply_form(const Csi& c, Step* out) {
    for (const ReplyForm& f : reply_forms) {
        if (f.final != c.final || (f.marker != any && f.marker != c.marker)) continue;
        if (f.inter != any && f.inter != static_cast<char>(c.inter)) continue;
        *out = f.run(c);
        return true;
    }
    return false;
}

// The key forms, with digits and ';' only. A form with more fields than its protocol
// has, or a number past a field's range, is no key: never read in part or modulo.

bool modifier_in_range(const Csi& c) {
    return c.second(1) <= max_modifier;
}

// The xterm form of the cursor keys and F1..F4: CSI 1 ; m letter; the kitty protocol
// leaves out what is 1.
Step letter_form(const Csi& c, const LetterKey& k, const Keying& keying) {
    if (c.params.count > 2 || c.first() > 1 || !modifier_in_range(c)) return nothing(c.used);
    if (k.needs_modifier && c.params.count < 2 && !keying.bare_function_keys)
        return nothing(c.used);
    if (k.needs_modifier && c.params.count == 1 && c.first() != 1) return nothing(c.used);
    return special(c.used, k.key, modifiers(c.second(1)));
}

// rxvt's F11 and F12 numbers, which are also its Shift+F1 and Shift+F2.
Step rxvt_shifted_fkey(const Csi& c) {
    if (c.params.count != 1 || (c.first() != 23 && c.first() != 24)) return nothing(0);
    return special(c.used, fkey(c.first() - 22), shift);
}

// CSI n ~ with the xterm modifier, and xterm's modifyOtherKeys: CSI 27 ; m ; code ~.
Step tilde_form(const Csi& c, const Keying& keying) {
    if (keying.rxvt_function_keys) {
        Step s = rxvt_shifted_fkey(c);
        if (s.kind == Step::key) return s;
    }
    if (!modifier_in_range(c)) return nothing(c.used);
    if (c.first() == 27 && c.params.count >= 3) {
        if (c.params.count > 3) return nothing(c.used);
        return code_point_key(c.used, static_cast<uint32_t>(c.params.value[2]), c.second(1), false);
    }
    if (c.params.count > 2) return nothing(c.used);
    if (c.params.count == 1 && (c.first() == 200 || c.first() == 201))
        return special(c.used, c.first() == 200 ? paste_start : paste_end, 0);
    return numbered_key(c.used, c.first(), modifiers(c.second(1)));
}

// rxvt's Ctrl+key (CSI n ^) and Ctrl+Shift+key (CSI n @): the number alone.
Step rxvt_ctrl_form(const Csi& c, const Keying&) {
    if (c.params.count > 1) return nothing(c.used);
    return numbered_key(c.used, c.first(), ctrl);
}

Step rxvt_ctrl_shift_form(const Csi& c, const Keying&) {
    if (c.params.count > 1) return nothing(c.used);
    return numbered_key(c.used, c.first(), ctrl | shift);
}

// rxvt's shifted arrows: CSI a .. d.
Step rxvt_arrow_form(const Csi& c, const Keying&) {
    Special k;
    if (c.params.count > 2 || !modifier_in_range(c) || !rxvt_arrow(c.final, &k))
        return nothing(c.used);
    return special(c.used, k, shift);
}

Step back_tab_form(const Csi& c, const Keying&) {
    if (c.params.count > 2 || !modifier_in_range(c)) return nothing(c.used);
    return key_step(c.used, vk::tab, 0x0F, 0x09, shift);
}

// CSI row ; column R reports where the cursor is, and nobody asked; only xterm's
// modified F3 (CSI 1 ; m R, m up to Meta's 16) has the same shape, and the kitty
// protocol's bare F3, which no report has.
Step cursor_report_form(const Csi& c, const Keying& keying) {
    if (c.params.count == 2 && c.first() == 1 && c.second(1) >= 2 && c.second(1) <= 16)
        return special(c.used, fkey(3), modifiers(c.second(1)));
    if (keying.bare_function_keys && c.params.count == 0) return special(c.used, fkey(3), 0);
    return reply_step(c.used, 'R');
}

struct KeyForm {
    uint8_t final;
    Step (*run)(const Csi&, const Keying&);
};

constexpr KeyForm key_forms[] = {
    {'~', tilde_form},      {'^', rxvt_ctrl_form},     {'@', rxvt_ctrl_shift_form},
    {'Z', back_tab_form},   {'R', cursor_report_form}, {'a', rxvt_arrow_form},
    {'b', rxvt_arrow_form}, {'c', rxvt_arrow_form},    {'d', rxvt_arrow_form},
};

Step key_form(const Csi& c, const Keying& keying) {
    if (c.params.overflow) return nothing(c.used);
    for (const KeyForm& f : key_forms)
        if (f.final == c.final) return f.run(c, keying);
    if (const LetterKey* k = letter_key(c.final)) return letter_form(c, *k, keying);
    return nothing(c.used);
}

// An X10 mouse report: CSI M and three bytes, each 32 + a number.
Step x10_mouse_report(const uint8_t* p, size_t n, size_t used, bool at_end) {
    for (size_t i = used; i < used + 3; ++i) {
        if (i >= n) return at_end ? nothing(n) : partial();
        if (p[i] < 0x20) return nothing(i);
    }
    return nothing(used + 3);
}

// An SGR mouse report: CSI < button ; column ; row M (m when a button is let go). Only the
// left button and the wheel are taken.
Step sgr_mouse_report(const Csi& c) {
    const Params& p = c.params;
    if (p.overflow || !p.plain || c.inter_count || c.malformed || p.count != 3)
        return nothing(c.used);
    const int b = p.value[0], col = p.value[1], row = p.value[2];
    if (col < 1 || row < 1 || col > 0xFFFF || row > 0xFFFF || b > 255) return nothing(c.used);
    MouseAction action = MouseAction::none;
    if (b & 128) {
    } else if (b & 64) {
        if (c.final == 'M' && (b & 3) < 2)
            action = (b & 3) ? MouseAction::wheel_down : MouseAction::wheel_up;
    } else if ((b & 3) == 0) {
        action = c.final == 'm' ? MouseAction::release
                 : (b & 32)     ? MouseAction::drag
                                : MouseAction::press;
    }
    if (action == MouseAction::none) return nothing(c.used);
    Step s = key_step(c.used, 0, 0, 0, (b & 4) ? shift : 0);
    s.event.mouse = action;
    s.event.mouse_col = static_cast<uint16_t>(col - 1);
    s.event.mouse_row = static_cast<uint16_t>(row - 1);
    return s;
}

// The Linux console's F1..F5: ESC [ [ A .. E.
Step linux_console_fkey(const uint8_t* p, size_t n, bool at_end) {
    if (n < 4) return at_end ? nothing(n) : partial();
    uint8_t f = p[3];
    if (f >= 'A' && f <= 'E') return special(4, fkey(f - 'A' + 1), 0);
    return nothing(4);
}

} // namespace

Step csi(const uint8_t* p, size_t n, bool at_end, const Keying& keying) {
    if (n > 2 && p[2] == '[') return linux_console_fkey(p, n, at_end);
    return csi_from(p, n, 2, at_end, keying);
}

Step csi_from(const uint8_t* p, size_t n, size_t start, bool at_end, const Keying& keying) {
    Csi c;
    Step s;
    if (!split_csi(p, n, start, at_end, &c, &s)) return s;
    if (reply_form(c, &s)) return s;
    if (c.final == 'M' && c.final_at == start) return x10_mouse_report(p, n, c.used, at_end);
    if (c.marker == '<' && (c.final == 'M' || c.final == 'm')) return sgr_mouse_report(c);
    // CSI u allows sub-parameters (':'), which it reads itself.
    if (c.final == 'u' && !c.marker && !c.inter_count && !c.malformed)
        return csi_u(p, c.params_begin, c.final_at);
    if (!c.bare()) return nothing(c.used);
    return key_form(c, keying);
}

Step ss3_from(const uint8_t* p, size_t n, size_t start, bool at_end) {
    size_t i = start;
    int mod = 0;
    // Older xterms put the modifier between O and the final letter.
    for (; i < n && p[i] >= '0' && p[i] <= '9'; ++i)
        if (mod <= max_modifier) mod = mod * 10 + (p[i] - '0');
    if (i >= n) return at_end ? nothing(n) : partial();
    uint8_t final = p[i];
    size_t used = i + 1;
    if (final < 0x40 || final > 0x7E) return nothing(i);
    if (mod > max_modifier) return nothing(used);
    if (const LetterKey* k = letter_key(final)) return special(used, k->key, modifiers(mod));
    Special k;
    if (rxvt_arrow(final, &k)) return special(used, k, ctrl);
    Step s;
    if (keypad_key(used, final, &s)) return s;
    return nothing(used);
}

} // namespace posix_keys::steps

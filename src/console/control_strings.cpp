#include "console/key_steps.h"

// Terminal strings (OSC, DCS, SOS, PM, APC) and the 8-bit controls: answers and reports,
// never keys. Each is taken whole, so none of its bytes is typed.
namespace posix_keys::steps {
namespace {

constexpr uint8_t bel = 0x07, esc = 0x1B;
constexpr uint8_t c1_dcs = 0x90, c1_sos = 0x98, c1_csi = 0x9B, c1_st = 0x9C, c1_osc = 0x9D,
                  c1_pm = 0x9E, c1_apc = 0x9F, c1_ss3 = 0x8F;

bool starts_string(uint8_t c1) {
    return c1 == c1_dcs || c1 == c1_sos || c1 == c1_osc || c1 == c1_pm || c1 == c1_apc;
}

} // namespace

bool string_introducer(uint8_t b) {
    return b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_';
}

bool opens_string(const uint8_t* p, size_t n, bool utf8) {
    if (n >= 2 && p[0] == esc) return string_introducer(p[1]);
    uint8_t c1 = 0;
    return c1_control(p, n, utf8, &c1) && starts_string(c1);
}

size_t c1_control(const uint8_t* p, size_t n, bool utf8, uint8_t* c1) {
    if (p[0] >= 0x80 && p[0] <= 0x9F) {
        *c1 = p[0];
        return 1;
    }
    if (utf8 && p[0] == 0xC2 && n > 1 && p[1] >= 0x80 && p[1] <= 0x9F) {
        *c1 = p[1];
        return 2;
    }
    return 0;
}

StringEnd string_end(const uint8_t* p, size_t n, size_t from, bool utf8) {
    for (size_t i = from; i < n; ++i) {
        const uint8_t b = p[i];
        if (b == bel) return {i + 1, false};
        // In UTF-8, 0x9C alone is a continuation byte of some character, not ST.
        if (b == c1_st && !utf8) return {i + 1, false};
        if (b == esc || (b == 0xC2 && utf8)) {
            if (i + 1 == n) return {0, true};
            if ((b == esc && p[i + 1] == '\\') || (b == 0xC2 && p[i + 1] == c1_st))
                return {i + 2, false};
        }
    }
    return {0, false};
}

Step control_string(const uint8_t* p, size_t n, size_t from, bool utf8, bool at_end) {
    StringEnd end = string_end(p, n, from, utf8);
    if (end.used) return nothing(end.used);
    // Cut off: the rest may come in the next read; the escape time ends it.
    return at_end ? nothing(n) : partial();
}

Step c1_sequence(const uint8_t* p, size_t n, bool utf8, bool at_end) {
    uint8_t c1 = 0;
    const size_t length = c1_control(p, n, utf8, &c1);
    if (starts_string(c1)) return control_string(p, n, length, utf8, at_end);
    Step s;
    if (c1 == c1_csi)
        s = csi_from(p, n, length, at_end, Keying{});
    else if (c1 == c1_ss3)
        s = ss3_from(p, n, length, at_end);
    else
        return nothing(length);
    // Keys never come in 8-bit form here; answers keep their meaning.
    if (s.kind == Step::key) return nothing(s.used);
    return s;
}

} // namespace posix_keys::steps

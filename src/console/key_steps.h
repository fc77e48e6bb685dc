#pragma once

#include <cstddef>
#include <cstdint>

#include "console/posix_keys.h"

// What the decoder's source files share: the steps they build and the keys they name.
namespace posix_keys::steps {

constexpr uint32_t shift = control_flag::shift;
constexpr uint32_t alt = control_flag::left_alt;
constexpr uint32_t ctrl = control_flag::left_ctrl;

// Windows virtual-key codes of the keys the terminal can name.
namespace vk {
constexpr uint16_t back = 0x08, tab = 0x09, clear = 0x0C, enter = 0x0D, escape = 0x1B;
constexpr uint16_t prior = 0x21, next = 0x22, end = 0x23, home = 0x24;
constexpr uint16_t left = 0x25, up = 0x26, right = 0x27, down = 0x28, insert = 0x2D;
constexpr uint16_t del = 0x2E, f1 = 0x70;
constexpr uint16_t numpad0 = 0x60, multiply = 0x6A, add = 0x6B, separator = 0x6C;
constexpr uint16_t subtract = 0x6D, decimal = 0x6E, divide = 0x6F;
} // namespace vk

struct Special {
    uint16_t vk;
    uint16_t scan;
};

constexpr Special up{vk::up, 0x48}, down{vk::down, 0x50}, left{vk::left, 0x4B},
    right{vk::right, 0x4D}, home{vk::home, 0x47}, end{vk::end, 0x4F}, page_up{vk::prior, 0x49},
    page_down{vk::next, 0x51}, ins{vk::insert, 0x52}, del{vk::del, 0x53}, center{vk::clear, 0x4C};
// The markers around a bracketed paste (CSI 200 ~ and CSI 201 ~): no PC key has them.
constexpr Special paste_start{0, 0xA2}, paste_end{0, 0xA3};

// F1..F12 with the PC's scan codes.
constexpr Special fkey(int n) {
    return Special{static_cast<uint16_t>(vk::f1 + n - 1),
                   static_cast<uint16_t>(n <= 10 ? 0x3A + n : 0x7A + n)};
}
Step key_step(size_t used, uint16_t virtual_key, uint16_t scan, uint8_t ch, uint32_t control);
Step special(size_t used, Special k, uint32_t control);
Step nothing(size_t used);
Step partial();
Step reply_step(size_t used, char type);
// A printable ASCII character (0x20..0x7E) as the US layout types it.
Step printable(size_t used, uint8_t b);
// One byte that is not ESC, or one UTF-8 character.
Step character(const uint8_t* p, size_t n, bool utf8, bool at_end);
// The keypad in application mode: the final byte of SS3 p..y, j..o, M, X.
bool keypad_key(size_t used, uint8_t final, Step* out);
// The xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
uint32_t modifiers(int param);

// A key named by its Unicode code point (or the kitty protocol's private-use numbers)
// with a modifier parameter, as CSI 27 ; m ; code ~ and CSI code ; m u send it.
// Whatever the form, it gives the event the terminal's legacy bytes for the key give.
// base_code: the code is that of the unshifted key (kitty), so Shift still applies to it.
Step code_point_key(size_t used, uint32_t code, int modifier_param, bool base_code);
// CSI code[:alternates] [; modifiers[:event type] [; text]] u, the parameter bytes from
// p[begin] to p[end] (the final byte).
Step csi_u(const uint8_t* p, size_t begin, size_t end);

// The largest modifier parameter: 1 + the kitty protocol's eight modifier bits.
constexpr int max_modifier = 256;

// The rest of a sequence after ESC [ and after ESC O (p[0] is ESC), or after its
// introducer when that is p[0 .. start - 1].
Step csi(const uint8_t* p, size_t n, bool at_end, const Keying& keying);
Step csi_from(const uint8_t* p, size_t n, size_t start, bool at_end, const Keying& keying);
Step ss3_from(const uint8_t* p, size_t n, size_t start, bool at_end);

// Terminal strings: ESC ] P X ^ _ start OSC, DCS, SOS, PM and APC.
bool string_introducer(uint8_t b);
// The C1 control at p[0] (a byte 0x80..0x9F, or in UTF-8 its two-byte form): its length
// (0: none) and in *c1 its code.
size_t c1_control(const uint8_t* p, size_t n, bool utf8, uint8_t* c1);
// Where a string's terminator (BEL, ESC \, ST) ends, looking from p[from]: used 0 when
// it is not there yet; cut when the last byte may be its first half.
struct StringEnd {
    size_t used;
    bool cut;
};
StringEnd string_end(const uint8_t* p, size_t n, size_t from, bool utf8);
// Whether p starts a string (ESC and an introducer, or a C1 one).
bool opens_string(const uint8_t* p, size_t n, bool utf8);
// A string whose body starts at p[from], up to and with its terminator.
Step control_string(const uint8_t* p, size_t n, size_t from, bool utf8, bool at_end);
// What starts with a C1 control: strings and sequences are taken whole, keys dropped.
Step c1_sequence(const uint8_t* p, size_t n, bool utf8, bool at_end);

} // namespace posix_keys::steps

/*
 * Turns text such as "f32le 1.5~0.25" into a byte pattern and mask for the string search, and
 * tests the candidates that search finds. Whole numbers and plain floats fix every bit; a
 * tolerance fixes only the leading bits that both ends of its range share, so Accepts must also
 * compare the value itself. Parsing returns an empty string on success and otherwise the message
 * to show, when the query may be half filled.
 */
#include "editor/search/number_query.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The value's bytes in file order from its bits.
void lay_out(uint64_t bits, int size, bool big_endian, uint8_t* out) {
    // The bytes of 0x1234 come out as 34 12 in little-endian order and 12 34 in big-endian.
    for (int i = 0; i < size; ++i) {
        const uint8_t b = static_cast<uint8_t>(bits >> (8 * i));
        out[big_endian ? size - 1 - i : i] = b;
    }
}

uint64_t read_bits(const uint8_t* at, int size, bool big_endian) {
    uint64_t bits = 0;
    for (int i = 0; i < size; ++i)
        bits |= static_cast<uint64_t>(at[big_endian ? size - 1 - i : i]) << (8 * i);
    return bits;
}

uint64_t float_bits(double v, int size) {
    if (size == 4) {
        const float f = static_cast<float>(v);
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    uint64_t b;
    std::memcpy(&b, &v, 8);
    return b;
}

double bits_value(uint64_t bits, int size) {
    if (size == 4) {
        const uint32_t b = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Decimal or 0x hex digits, all of the text; false past 64 bits.
bool unsigned_value(const char* s, uint64_t* out) {
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    if (!*s) return false;
    uint64_t v = 0;
    for (; *s; ++s) {
        int d;
        if (*s >= '0' && *s <= '9')
            d = *s - '0';
        else if (base == 16 && *s >= 'a' && *s <= 'f')
            d = *s - 'a' + 10;
        else if (base == 16 && *s >= 'A' && *s <= 'F')
            d = *s - 'A' + 10;
        else
            return false;
        // Tested before multiplying, as the product would wrap unnoticed. After
        // 1844674407370955161 a last digit 5 still fits, giving UINT64_MAX, but 6 lowers the limit
        // to 1844674407370955160 and is refused.
        if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    *out = v;
    return true;
}

} // namespace

// The mask alone lets in neighbours of a range, so a ranged query also checks the value. NaN fails
// both comparisons and is never in range.
bool NumberQuery::Accepts(const uint8_t* at) const {
    for (int i = 0; i < size; ++i)
        if ((at[i] & mask[i]) != (bytes[i] & mask[i])) return false;
    if (!ranged) return true;
    const double v = bits_value(read_bits(at, size, big_endian), size);
    return v >= low && v <= high;
}

std::string parse_number_query(const char* text, NumberQuery* q) {
    *q = NumberQuery{};
    while (*text == ' ') ++text;
    const char* type_end = std::strchr(text, ' ');
    if (!type_end) return "Type a type and a value, as u32le 0x12345678";
    const std::string type(text, type_end);
    const char* value = type_end;
    while (*value == ' ') ++value;
    std::string v = value;
    while (!v.empty() && v.back() == ' ') v.pop_back();
    // The value is a single word, so blanks around the ~ are refused too.
    if (v.empty() || v.find(' ') != std::string::npos)
        return "Type a type and a value, as u32le 0x12345678";

    // The type: its kind, its bits, its byte order.
    size_t k = 0;
    const char kind = type.empty() ? 0 : type[k++];
    if (kind != 'u' && kind != 's' && kind != 'f') return "Unknown type: " + type;
    int bits = 0;
    while (k < type.size() && type[k] >= '0' && type[k] <= '9')
        bits = bits * 10 + (type[k++] - '0');
    const std::string order = type.substr(k);
    if (order == "be")
        q->big_endian = true;
    else if (!order.empty() && order != "le")
        return "Unknown type: " + type;
    const bool bits_ok = kind == 'f' ? (bits == 32 || bits == 64)
                                     : (bits == 8 || bits == 16 || bits == 32 || bits == 64);
    if (!bits_ok) return "Unknown type: " + type;
    q->size = bits / 8;
    q->is_float = kind == 'f';
    std::memset(q->mask, 0xFF, static_cast<size_t>(q->size));

    if (!q->is_float) {
        const bool negative = v[0] == '-';
        uint64_t magnitude = 0;
        if (!unsigned_value(v.c_str() + (negative ? 1 : 0), &magnitude))
            return "Not a whole number: " + v;
        // Shifting a 64-bit one by 64 is undefined, so that width has its own case.
        const uint64_t all = bits == 64 ? UINT64_MAX : (uint64_t{1} << bits) - 1;
        uint64_t pattern = 0;
        if (kind == 'u') {
            if (negative || magnitude > all) return "The value does not fit " + type;
            pattern = magnitude;
        } else if (negative) {
            // Down to -2^(bits-1).
            if (magnitude > (all >> 1) + 1) return "The value does not fit " + type;
            // Two's complement cut to the width: s8 -128 has magnitude 128, just within 127 + 1,
            // and becomes 0x80.
            pattern = (0 - magnitude) & all;
        } else {
            const bool hex = v.size() > 1 && (v[1] == 'x' || v[1] == 'X');
            // In hex the bits themselves (s8 0xFF is -1); in decimal up to 2^(bits-1) - 1.
            if (magnitude > (hex ? all : all >> 1)) return "The value does not fit " + type;
            pattern = magnitude;
        }
        lay_out(pattern, q->size, q->big_endian, q->bytes);
        return "";
    }

    const size_t tilde = v.find('~');
    const std::string number = v.substr(0, tilde);
    // strtof rounds straight to the 4-byte form, where strtod and a cast could round twice.
    // Trailing text and NaN are refused, and so is f32 1e39, which reads as infinity without an i
    // in its text.
    auto real = [](const std::string& s, double* out, bool single) {
        if (s.empty()) return false;
        char* end = nullptr;
        errno = 0;
        *out = single ? static_cast<double>(std::strtof(s.c_str(), &end))
                      : std::strtod(s.c_str(), &end);
        if (*end || std::isnan(*out)) return false;
        // Too large for the type reads as infinity: only "inf" itself may.
        return !(std::isinf(*out) && s.find_first_of("iI") == std::string::npos);
    };
    double x = 0;
    if (!real(number, &x, q->size == 4)) return "The value does not fit " + type;
    if (tilde == std::string::npos) {
        // Without a tolerance the bits must be equal, so 0 does not find -0.
        lay_out(float_bits(x, q->size), q->size, q->big_endian, q->bytes);
        return "";
    }
    double tolerance = 0;
    if (!real(v.substr(tilde + 1), &tolerance, false) || tolerance < 0 || std::isinf(tolerance))
        return "Not a tolerance: " + v.substr(tilde + 1);
    q->ranged = true;
    q->low = x - tolerance;
    q->high = x + tolerance;
    // The ends as the type holds them, one step outwards, so the filter lets every value in.
    const double lowest = -std::numeric_limits<double>::infinity();
    double a = q->low, b = q->high;
    // Narrowing rounds to the nearest float, which may lie inside the range; the step makes up for
    // that. An 8-byte value is compared with these very ends and needs none.
    if (q->size == 4) {
        a = std::nextafter(static_cast<float>(a), static_cast<float>(lowest));
        b = std::nextafter(static_cast<float>(b), static_cast<float>(-lowest));
    }
    const uint64_t ba = float_bits(a, q->size), bb = float_bits(b, q->size);
    const int width = 8 * q->size;
    // Across zero the sign differs and no bit is shared.
    const bool same_sign = std::signbit(a) == std::signbit(b) && a != 0 && b != 0;
    uint64_t shared = 0;
    // An end at zero counts as crossing it: -0 equals 0 in the range test but has the other sign
    // bit.
    if (same_sign) {
        const uint64_t diff = ba ^ bb;
        // With one sign, floats sort as their bits do, so every value between the ends shares
        // their common leading bits. For f32 1.5~0.25 the ends are 0x3F9FFFFF and 0x3FE00001,
        // which first differ at bit 22, so shared is 0xFF800000.
        for (int bit = width - 1; bit >= 0 && !((diff >> bit) & 1); --bit)
            shared |= uint64_t{1} << bit;
    }
    lay_out(ba, q->size, q->big_endian, q->bytes);
    lay_out(shared, q->size, q->big_endian, q->mask);
    bool fixed = false;
    // The search filters on whole fixed bytes and needs at least one. f32 2~1 runs from 0x3F7FFFFF
    // to 0x40400001, shares just the sign bit and is refused.
    for (int i = 0; i < q->size; ++i) fixed = fixed || q->mask[i] == 0xFF;
    if (!fixed) return "The tolerance is too wide to search for";
    return "";
}

/*
 * Turns a block of bytes into text for the clipboard and works out the length of that text
 * beforehand. format_text and text_length switch over the same forms, and the lengths are counted
 * from the layout the formatters write, so a change to a separator or to the digits of a byte has
 * to be made in both.
 */
#include "editor/tools/copy_text.h"

#include "util/base64.h"

namespace {

constexpr char upper_digits[] = "0123456789ABCDEF";
constexpr char lower_digits[] = "0123456789abcdef";
constexpr uint64_t hex_per_line = 16;
constexpr uint64_t c_per_line = 12;
constexpr char c_head[] = "unsigned char data[";
constexpr char c_open[] = "] = {\n";
constexpr char c_close[] = "};\n";

// At least 1, since 0 is written as one digit too.
uint64_t decimal_digits(uint64_t value) {
    uint64_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

std::string hex_lines(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(static_cast<size_t>(text_length(TextForm::hex, bytes.size())));
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += i % hex_per_line == 0 ? '\n' : ' ';
        out += upper_digits[bytes[i] >> 4];
        out += upper_digits[bytes[i] & 0x0F];
    }
    return out;
}

// As xxd -i lays it out, under a name of its own.
std::string c_array(std::span<const uint8_t> bytes) {
    std::string out = c_head + std::to_string(bytes.size()) + c_open;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i % c_per_line == 0) out += "    ";
        out += "0x";
        out += lower_digits[bytes[i] >> 4];
        out += lower_digits[bytes[i] & 0x0F];
        if (i + 1 < bytes.size()) out += ',';
        // The last byte ends its line whether or not the line is full, and has no comma.
        out += (i + 1) % c_per_line == 0 || i + 1 == bytes.size() ? '\n' : ' ';
    }
    return out + c_close;
}

} // namespace

uint64_t text_length(TextForm form, uint64_t count) {
    switch (form) {
    case TextForm::hex:
        // Two digits and a separator a byte, none after the last: 16 bytes make 47 characters.
        return count == 0 ? 0 : 3 * count - 1;
    case TextForm::c_array: {
        const uint64_t lines = (count + c_per_line - 1) / c_per_line;
        // "0xNN" and ", " or a line end; four spaces a line.
        const uint64_t body = count == 0 ? 0 : 6 * count - 1 + 4 * lines;
        // sizeof counts the closing null of each literal, hence the - 1. For 13 bytes: 19 + 2 + 6
        // + 85 + 3 = 115.
        return sizeof c_head - 1 + decimal_digits(count) + sizeof c_open - 1 + body +
               sizeof c_close - 1;
    }
    case TextForm::base64:
        // Each started group of three bytes makes four characters: 4 bytes make 8.
        return (count + 2) / 3 * 4;
    case TextForm::text:
        return count;
    }
    return count;
}

std::string format_text(TextForm form, std::span<const uint8_t> bytes) {
    switch (form) {
    case TextForm::hex:
        return hex_lines(bytes);
    case TextForm::c_array:
        return c_array(bytes);
    case TextForm::base64:
        return base64(bytes);
    case TextForm::text:
        break;
    }
    return std::string(bytes.begin(), bytes.end());
}

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"

namespace {

constexpr int most = 8;

// The value of the first count bytes, in either byte order.
uint64_t value_of(const uint8_t* bytes, int count, bool big_endian) {
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        const int k = big_endian ? i : count - 1 - i;
        v = (v << 8) | bytes[k];
    }
    return v;
}

int64_t signed_of(uint64_t v, int count) {
    const int shift = 64 - 8 * count;
    return static_cast<int64_t>(v << shift) >> shift;
}

// One number as text, or "-" when the bytes run out before it ends.
void format_int(char* out, size_t size, const uint8_t* bytes, int have, int count, bool big,
                bool is_signed) {
    if (have < count) {
        std::snprintf(out, size, "-");
        return;
    }
    const uint64_t v = value_of(bytes, count, big);
    if (is_signed)
        std::snprintf(out, size, "%" PRId64, signed_of(v, count));
    else
        std::snprintf(out, size, "%" PRIu64, v);
}

void format_float(char* out, size_t size, const uint8_t* bytes, int have, int count, bool big) {
    if (have < count) {
        std::snprintf(out, size, "-");
        return;
    }
    const uint64_t v = value_of(bytes, count, big);
    if (count == 4) {
        const uint32_t bits = static_cast<uint32_t>(v);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        std::snprintf(out, size, "%.9g", static_cast<double>(f));
    } else {
        double d;
        std::memcpy(&d, &v, sizeof d);
        std::snprintf(out, size, "%.17g", d);
    }
}

} // namespace

// The bytes from the cursor on as numbers, with the pending changes laid over them.
void HexEdit::Inspector() {
    uint8_t bytes[most] = {};
    const file_offset at = CursorOffset();
    int have = at < doc.Size() ? static_cast<int>(std::min<file_offset>(most, doc.Size() - at)) : 0;
    if (have > 0) have = static_cast<int>(doc.ShownBytes(at, bytes, static_cast<size_t>(have)));

    DimPage();
    Dialog box;
    box.SetTitle("Data Inspector");
    // As wide as the widest values, so the box stands in one place whatever it shows.
    box.AddLine("    Little endian        Big endian           ");
    char line[80];
    char little[32];
    char big[32];
    struct Row {
        const char* label;
        int count;
        bool is_signed;
    };
    const Row rows[] = {{"u8", 1, false},  {"i8", 1, true},  {"u16", 2, false}, {"i16", 2, true},
                        {"u32", 4, false}, {"i32", 4, true}, {"u64", 8, false}, {"i64", 8, true}};
    for (const Row& r : rows) {
        format_int(little, sizeof little, bytes, have, r.count, false, r.is_signed);
        if (r.count == 1) {
            std::snprintf(line, sizeof line, "%-4s%s", r.label, little);
        } else {
            format_int(big, sizeof big, bytes, have, r.count, true, r.is_signed);
            std::snprintf(line, sizeof line, "%-4s%-21s%s", r.label, little, big);
        }
        box.AddLine(line);
    }
    format_float(little, sizeof little, bytes, have, 4, false);
    format_float(big, sizeof big, bytes, have, 4, true);
    std::snprintf(line, sizeof line, "%-4s%-21s%s", "f32", little, big);
    box.AddLine(line);
    format_float(little, sizeof little, bytes, have, 8, false);
    std::snprintf(line, sizeof line, "f64 little %s", little);
    box.AddLine(line);
    format_float(big, sizeof big, bytes, have, 8, true);
    std::snprintf(line, sizeof line, "f64 big    %s", big);
    box.AddLine(line);
    char bits[9] = "-";
    if (have > 0)
        for (int i = 0; i < 8; ++i) bits[i] = static_cast<char>('0' + ((bytes[0] >> (7 - i)) & 1));
    std::snprintf(line, sizeof line, "bin %s", bits);
    box.AddLine(line);
    box.AddButton(key::esc, " Esc ", "Close");
    box.AddKeyAlias(key::enter, key::esc);
    box.AddKeyAlias(key::alt_i, key::esc);
    uint16_t answer = 0;
    box.Run(&answer);
    UndimPage();
}

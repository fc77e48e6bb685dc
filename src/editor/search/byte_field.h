#pragma once

#include <cstdint>

#include "editor/view/encoding.h"
#include "editor/view/page_view.h"

class Dialog;

// Where a field's next key goes: the pane, and in the hex pane whether the low digit of a
// byte comes next.
struct FieldEntry {
    Pane pane = Pane::hex;
    bool low_digit = false;
};

// A byte string typed into a box, as the search and replace boxes take it: its bytes as
// characters on one row and in hex on the rows below, twelve to a row. Rows and columns are
// the box's own, from its corner at top, left.
struct ByteField {
    // What the character row shows for a byte with an open digit.
    static constexpr uint8_t placeholder = 0xB0;
    static constexpr int max_bytes = 36;
    static constexpr int column = 3;
    static constexpr int last_column = column + max_bytes - 1;

    int32_t top;
    int32_t left;
    int char_row;
    int first_hex_row;
    uint8_t* bytes;
    uint8_t* length;
    // What Backspace writes from the character it takes back.
    const char* erased;
    // What the character row shows the bytes as and what typed characters enter.
    Encoding encoding;
    // For a field that takes masks: the digits of each byte that `?` left open (0xF0 the
    // high one, 0x0F the low one); null where `?` is no key.
    uint8_t* open = nullptr;
    // The box it is drawn in, which places its rows where the window shows them; null: the
    // rows follow each other from top.
    const Dialog* box = nullptr;

    int hex_row(int i) const { return first_hex_row + i / 12; }
    static int hex_column(int i) { return column + (i % 12) * 3; }
    void text(int row, int at, const char* s) const;
    void fill(int row, int at, int cols, int rows, uint8_t attr) const;
    void cursor(int row, int at) const;
    // Byte i in both forms; open digits as `?`, and in the character row as a placeholder.
    void byte(int i, uint8_t value) const;
    // The cursor where the next key goes.
    void end(FieldEntry entry) const;
    // A key for the string; half holds a half-typed byte. False for a key it passes over.
    bool key(uint16_t k, FieldEntry* entry, uint8_t* half) const;
    // A typed character that the hex entry cannot take: the box says where it would go.
    static bool refused_in_hex(uint16_t k, FieldEntry entry);
    static constexpr char refused_text[] = "Tab: character field";
};

// A masked string as the command line takes it: hex pairs apart by blanks, `?` for an open
// digit, at least one `?` ("4D 5A ?? ?? 50 45"). The number of bytes, or -1 for any other
// text, which is searched for as it stands.
int parse_masked_text(const char* text, uint8_t* bytes, uint8_t* open, int max);

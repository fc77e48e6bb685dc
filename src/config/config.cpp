/*
 * Lets the user recolour the display from a menu laid over a sample screen. Edit draws the
 * sample's characters once, then loops: it colours the sample from the block, runs the menu, and
 * passes the chosen attribute to a 16 by 16 colour grid. Accepted values go straight into the
 * caller's block through attrs, which the painting reads too. The character pass and the colour
 * pass compute the same layout separately, so they must change together.
 */
#include "config/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/attributes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"

namespace {

keyboard kb;

// One entry of the menu. The attribute field only picks the text shown; Edit works out the index
// to change from the key's code.
struct AttributeButton {
    uint16_t key;
    const char* label;
    // The attribute it chooses, whose name is its text; -1 for the box's Esc.
    int attribute;
    int32_t row;
    int32_t column;
};

// Keys and attributes must stay in the same order, or a button would name one attribute and change
// another.
constexpr AttributeButton attribute_buttons[] = {
    {key::f1, "F1", attr::normal_hex, 2, 0},  {key::f2, "F2", attr::normal_ascii, 2, 18},
    {key::f3, "F3", attr::change_hex, 4, 0},  {key::f4, "F4", attr::change_ascii, 4, 18},
    {key::f5, "F5", attr::cursor_hex, 6, 0},  {key::f6, "F6", attr::cursor_ascii, 6, 18},
    {key::f7, "F7", attr::block_hex, 8, 0},   {key::f8, "F8", attr::block_ascii, 8, 18},
    {key::f9, "F9", attr::status_bar, 10, 0}, {key::esc, "Esc", -1, 10, 18}};

constexpr char sample_status[] = "  1%       123       7bh *Sample.dat";

// Grid cell of background b, foreground f, relative to the chooser's box.
int grid_row(int b) {
    return b < 8 ? 2 + b : b - 6;
}
int grid_col(int b, int f) {
    return b < 8 ? 1 + f : 17 + f;
}

// Gives 0 for a reversed range. On a 4-column screen the block's hex part would run from 6 to 3,
// and a bare cast would make that 65533 cells.
uint16_t span(int from, int to) {
    return static_cast<uint16_t>(to > from ? to - from : 0);
}

} // namespace

// The block must hold all 15 bytes. Changes are made in place as they are accepted, so Esc in the
// menu ends the loop without undoing them.
void Config::Edit(uint8_t* block) {
    attrs = block;
    con_bind_output();
    Cell* saved = con_save_screen();
    DrawSample();
    Dialog box;
    uint16_t code;
    do {
        PaintSample();
        box.Reset();
        box.SetTitle("Nibla/32 Attribute Config");
        box.SetSize(38, 12);
        for (const AttributeButton& b : attribute_buttons)
            box.AddButtonAt(b.key, b.label,
                            b.attribute < 0 ? "Finished" : attribute_name(b.attribute), b.row,
                            b.column);
        // A box that cannot be shown reports nothing; leave rather than ask again.
        code = key::esc;
        box.Run(&code);
        if (code != key::esc) {
            // The key's high byte maps straight to a block index: 59 gives 6, normal_hex, and 67
            // gives 14, status_bar. The range check keeps other keys from writing elsewhere in the
            // block.
            int index = (code >> 8) - 53;
            if (index >= attr::normal_hex && index <= attr::status_bar) {
                uint8_t value = attrs[index];
                if (ChooseAttribute(attribute_name(index), &value) == 1) {
                    attrs[index] = value;
                    PaintSample();
                }
            }
        }
    } while (code != key::esc);
    con_restore_screen(saved);
}

// Writes characters only; the colours come from PaintSample. With 80 columns q is 20, so hex pairs
// take columns 0 to 59 and their characters 60 to 79. With 25 rows the changed band is rows 11 to
// 13 and the status bar row 24.
void Config::DrawSample() {
    int w = con_columns();
    int h = con_rows();
    int q = w / 4;
    int last = h - 1;
    int m = last / 2;
    char* row = static_cast<char*>(std::malloc(static_cast<size_t>(w) + 1));
    if (!row) return;
    // Needs j below q: the last write is then at 4 * q - 1 at most, inside the row even when the
    // width is not a multiple of 4.
    auto put_byte = [&](int j, const char* hex, char ch) {
        row[3 * j] = hex[0];
        row[3 * j + 1] = hex[1];
        row[3 * q + j] = ch;
    };
    for (int r = 0; r < last; ++r) {
        std::memset(row, ' ', static_cast<size_t>(w));
        row[w] = 0;
        bool changed = r >= m - 1 && r <= m + 1;
        for (int j = 0; j < q; ++j) {
            if (changed)
                put_byte(j, "40", '@');
            else
                put_byte(j, "fa", static_cast<char>(250));
        }
        if (r == 1 && q > 1) put_byte(1, "23", '#');
        if (r == 2)
            for (int j = 2; j < q; ++j) put_byte(j, "42", 'B');
        con_write_text(static_cast<uint16_t>(r), 0, row);
    }
    if (last >= 0) {
        // Pads or cuts the text to exactly w characters, so the bar fills its row at any width.
        std::snprintf(row, static_cast<size_t>(w) + 1, "%-*.*s", w, w, sample_status);
        con_write_text(static_cast<uint16_t>(last), 0, row);
    }
    std::free(row);
}

// Later fills overwrite earlier ones, so the cursor and block colours must follow the row's base
// colour.
void Config::PaintSample() {
    int w = con_columns();
    int h = con_rows();
    int q = w / 4;
    int last = h - 1;
    int m = last / 2;
    for (int r = 0; r < last; ++r) {
        uint16_t row = static_cast<uint16_t>(r);
        if (r >= m - 1 && r <= m + 1) {
            // Changed rows are coloured to the screen's edge, the others only to 4 * q; at 82
            // columns the last two differ.
            con_fill_attr(row, 0, span(0, 3 * q), 1, attrs[attr::change_hex]);
            con_fill_attr(row, static_cast<uint16_t>(3 * q), span(3 * q, w), 1,
                          attrs[attr::change_ascii]);
        } else {
            con_fill_attr(row, 0, span(0, 3 * q), 1, attrs[attr::normal_hex]);
            con_fill_attr(row, static_cast<uint16_t>(3 * q), span(3 * q, 4 * q), 1,
                          attrs[attr::normal_ascii]);
        }
        if (r == 1) {
            // Byte 1 of the row: its two hex digits at columns 3 and 4, then its character at 3 *
            // q + 1.
            con_fill_attr(row, 3, 2, 1, attrs[attr::cursor_hex]);
            con_write_attr(row, static_cast<uint16_t>(3 * q + 1), attrs[attr::cursor_ascii]);
        }
        if (r == 2) {
            con_fill_attr(row, 6, span(6, 3 * q), 1, attrs[attr::block_hex]);
            con_fill_attr(row, static_cast<uint16_t>(3 * q + 2), span(3 * q + 2, 4 * q), 1,
                          attrs[attr::block_ascii]);
        }
    }
    if (last >= 0)
        con_fill_attr(static_cast<uint16_t>(last), 0, static_cast<uint16_t>(w), 1,
                      attrs[attr::status_bar]);
}

// Returns 1 with the new value stored, or 0 with *attribute untouched, on Esc or when the box's
// frame is not available.
int Config::ChooseAttribute(const char* name, uint8_t* attribute) {
    char title[64];
    std::snprintf(title, sizeof title, "Choose %s Attribute", name);
    Dialog box;
    box.SetTitle(title);
    for (int i = 0; i < 8; ++i) box.AddLine("                                ");
    const char enter_label[] = {18, 29, '/', 'E', 'n', 't', 'e', 'r', 0};
    box.AddButton(key::enter, enter_label, "Change");
    box.AddButton(key::esc, "  Esc  ", "Abort");
    box.Measure();
    box.Show();
    int32_t top, left;
    uint16_t width, height;
    if (box.GetFrame(&top, &left, &width, &height) != BoxResult::done) return 0;
    // Skips positions above or left of the screen, which would wrap to large values in the
    // unsigned cast.
    auto at = [&](int r, int c, auto f) {
        if (top + r >= 0 && left + c >= 0)
            f(static_cast<uint16_t>(top + r), static_cast<uint16_t>(left + c));
    };

    at(12, 21, [](uint16_t r, uint16_t c) { con_write_text(r, c, "Sample Text"); });
    for (int b = 0; b < 16; ++b)
        for (int f = 0; f < 16; ++f) {
            uint8_t ch = 254;
            uint8_t a = static_cast<uint8_t>(b * 16 + f);
            if (f == b) {
                // A square in its own colour would not show.
                ch = ' ';
                // Keeps foreground and background different: background 3 gives 63, and background
                // 15 gives 240, foreground 0.
                a = static_cast<uint8_t>(b == 15 ? b * 16 : b * 16 + 15);
            }
            at(grid_row(b), grid_col(b, f), [ch, a](uint16_t r, uint16_t c) {
                con_write_char(r, c, ch);
                con_write_attr(r, c, a);
            });
        }

    // An attribute holds the background in its high four bits and the foreground in its low four,
    // so 0x17 starts the cursor at background 1, foreground 7.
    int b = *attribute >> 4;
    int f = *attribute & 15;
    con_cursor_shape(100);
    uint16_t code;
    do {
        uint8_t selected = static_cast<uint8_t>(b * 16 + f);
        // Covers the 11-character sample text with a margin of one cell on each side.
        at(11, 20, [selected](uint16_t r, uint16_t c) { con_fill_attr(r, c, 13, 3, selected); });
        at(grid_row(b), grid_col(b, f), [](uint16_t r, uint16_t c) { con_set_cursor(r, c); });
        code = kb.get_key().code;
        switch (code) {
        case key::up:
            // Up and down wrap within one half of the grid: from 8 up goes to 15, from 7 down to
            // 0.
            b = b % 8 == 0 ? b + 7 : b - 1;
            break;
        case key::down:
            b = b % 8 == 7 ? b - 7 : b + 1;
            break;
        case key::left:
            // Left and right cross between the halves on the same screen row. From background 3,
            // foreground 0, left goes to background 11, foreground 15, the far right end of that
            // row.
            if (f == 0) {
                f = 15;
                b = b < 8 ? b + 8 : b - 8;
            } else {
                --f;
            }
            break;
        case key::right:
            if (f == 15) {
                f = 0;
                b = b < 8 ? b + 8 : b - 8;
            } else {
                ++f;
            }
            break;
        default:
            break;
        }
    } while (code != key::enter && code != key::esc);
    // Runs for Enter and Esc alike, so the cursor shape and the box are undone before either
    // return.
    con_cursor_shape(0);
    box.Hide();
    if (code == key::esc) return 0;
    *attribute = static_cast<uint8_t>(b * 16 + f);
    return 1;
}

/*
 * Turns colour changes, cursor moves and glyphs into terminal bytes, and prices them beforehand.
 * The Pen is the shared state: it holds the cursor position and the colours last set, -1 where
 * unknown, and what is written relies on it, so the bytes must reach the terminal in the order
 * they were made. For a move, plan_move weighs an absolute position against the way along_row
 * picks, then move writes the plan through go_along. For a colour, set_attr prices the plain and
 * the reversed form with colours_cost and writes the cheaper through colours.
 */
#include "console/render_encode.h"

#include <algorithm>
#include <cstdlib>

#include "console/cp437.h"

namespace render {
namespace {

// Attributes count blue as 1 and red as 4, SGR the other way round, so bits 0 and 2 swap:
// attribute blue 1 becomes 4, foreground SGR 34.
constexpr int ansi_index[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Indexed by an attribute's four-bit colour. Entry 6 is brown, with half the green of a plain dark
// yellow.
constexpr uint32_t vga_palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Cells written again in place of a cursor move are looked for this far only.
constexpr int rewrite_reach = 8;

int digits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5 + digits(n / 100000);
}

// Adds the parameters of one colour only; the caller writes the ESC [ before, the separators
// between and the final m.
void colour(Bytes& b, int c, bool background, bool truecolor) {
    if (truecolor) {
        uint32_t rgb = vga_palette[c];
        // Black and white are exact in the 256-colour cube too, and shorter there.
        if (rgb == 0x000000 || rgb == 0xFFFFFF) {
            b.add(background ? "48;5;" : "38;5;");
            b.add(rgb == 0 ? "16" : "231");
            return;
        }
        b.add(background ? "48;2;" : "38;2;");
        b.number(static_cast<int>(rgb >> 16));
        b.add(';');
        b.number(static_cast<int>((rgb >> 8) & 0xFF));
        b.add(';');
        b.number(static_cast<int>(rgb & 0xFF));
        return;
    }
    // The upper eight colours have SGR ranges of their own: foreground 12 gives 90 + 1 = 91,
    // background 9 gives 100 + 4 = 104.
    int base = background ? (c < 8 ? 40 : 100) : (c < 8 ? 30 : 90);
    b.number(base + ansi_index[c & 7]);
}

// Eight colours: a bright foreground is its normal colour in bold, a bright background
// its normal colour, so no SGR 90-107 reaches the terminal.
void colours_8(Bytes& b, Pen& pen, int fg, int bg) {
    bool bold = fg >= 8;
    // Bold is turned off by a reset, which every terminal knows.
    bool reset = pen.fg < 0 || pen.bg < 0 || (pen.fg >= 8 && !bold);
    // A reset clears both colours, so both are then sent again, even where only the bold had to
    // go. Only the low three bits count, as 4 and 12 share one SGR number here.
    bool fg_changes = reset || (fg & 7) != (pen.fg & 7);
    bool bg_changes = reset || (bg & 7) != (pen.bg & 7);
    bool bold_changes = bold && (reset || pen.fg < 8);
    pen.fg = fg;
    pen.bg = bg;
    pen.reverse = false;
    if (!fg_changes && !bg_changes && !bold_changes) return;
    b.add("\x1b[");
    if (reset) b.add("0;");
    // Bold alone ends the sequence: from 7 on 0 to 15 on 0 only ESC [ 1 m is written.
    if (bold_changes) b.add(fg_changes || bg_changes ? "1;" : "1");
    if (fg_changes) {
        b.number(30 + ansi_index[fg & 7]);
        if (bg_changes) b.add(';');
    }
    if (bg_changes) b.number(40 + ansi_index[bg & 7]);
    b.add('m');
}

// ESC, [ and the final letter, plus the count. A count of 1 is left out because it is the default,
// so one step costs 3 bytes and twelve cost 5.
size_t relative_cost(int n) {
    return n > 1 ? 3 + static_cast<size_t>(digits(n)) : 3;
}

void relative(Bytes& b, int n, char final) {
    b.add("\x1b[");
    if (n > 1) b.number(n);
    b.add(final);
}

// Follows the forms move writes: ESC [ H for the top left corner, no column for column 0. Row 4,
// column 9 is ESC [ 5 ; 10 H, 7 bytes.
size_t absolute_cost(int row, int col) {
    if (row == 0 && col == 0) return 3;
    return 3 + static_cast<size_t>(digits(row + 1)) +
           (col > 0 ? 1 + static_cast<size_t>(digits(col + 1)) : 0);
}

size_t glyph_length(uint8_t ch, bool utf8) {
    if (!utf8 || (ch >= 0x20 && ch < 0x7F)) return 1;
    size_t n = 0;
    for (const char* p = cp437::utf8(ch); *p; ++p) ++n;
    return n;
}

// The ways along one row, from a known column.
enum class Along { stay, rewrite, forward, back_spaces, back, home, home_forward };

struct Way {
    Along along = Along::stay;
    size_t cost = 0;
};

// Finds the cheapest way to col from a known pen column; the row move, if there is one, has been
// priced by plan_move.
Way along_row(const Pen& pen, int col, const Cell* line, bool same_row, const Caps& caps) {
    const int from = pen.col;
    if (col == from) return Way{};
    if (col > from) {
        Way way{Along::forward, relative_cost(col - from)};
        // The cells on the way, written again, where the pen already has their colours.
        if (same_row && line && pen.fg >= 0 && col - from <= rewrite_reach) {
            size_t cost = 0;
            bool fits = true;
            for (int c = from; c < col && fits; ++c) {
                fits = writes_in(pen, line[c].attr);
                cost += glyph_length(line[c].ch, caps.utf8);
            }
            if (fits && cost <= way.cost) way = Way{Along::rewrite, cost};
        }
        return way;
    }
    // A backspace costs a byte a column, so it wins up to four columns; at five ESC [ 5 D is
    // shorter. From column 40 to 1, CR and ESC [ C take 4 bytes against 5 for ESC [ 39 D.
    const int back = from - col;
    Way way{Along::back_spaces, static_cast<size_t>(back)};
    if (relative_cost(back) < way.cost) way = Way{Along::back, relative_cost(back)};
    const size_t home = col == 0 ? 1 : 1 + relative_cost(col);
    if (home < way.cost) way = Way{col == 0 ? Along::home : Along::home_forward, home};
    return way;
}

// Writes the way along_row chose, so it needs the same pen column and line. Rewrite is chosen only
// with a line, which is why line is not checked here.
void go_along(Bytes& b, Pen& pen, int col, const Cell* line, Along along, const Caps& caps) {
    switch (along) {
    case Along::stay:
        break;
    case Along::rewrite:
        for (int c = pen.col; c < col; ++c) {
            if (b.out) put_glyph(*b.out, line[c].ch, caps.utf8);
            // put_glyph appends to the string directly, past Bytes, so its length is counted by
            // hand.
            b.count += glyph_length(line[c].ch, caps.utf8);
        }
        break;
    case Along::forward:
        relative(b, col - pen.col, 'C');
        break;
    case Along::back_spaces:
        for (int c = col; c < pen.col; ++c) b.add('\b');
        break;
    case Along::back:
        relative(b, pen.col - col, 'D');
        break;
    case Along::home:
        b.add('\r');
        break;
    case Along::home_forward:
        b.add('\r');
        relative(b, col, 'C');
        break;
    }
    pen.col = col;
}

} // namespace

// Takes n from zero up. The digits come out lowest first and are added in reverse; the loop runs
// at least once, so 0 still gives a digit.
void Bytes::number(int n) {
    char d[12];
    int len = 0;
    do {
        d[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) add(d[--len]);
}

void put_number(std::string& out, int n) {
    Bytes b{&out};
    b.number(n);
}

// Leaves the pen alone: the caller must advance the column itself, as write_run does.
void put_glyph(std::string& out, uint8_t ch, bool utf8) {
    // Printable ASCII is its own glyph in both forms.
    if (ch >= 0x20 && ch < 0x7F)
        out += static_cast<char>(ch);
    else if (utf8)
        out += cp437::utf8(ch);
    else
        out += cp437::ascii(ch);
}

// A reversed pen keeps the colours as sent, before the swap: 7 on 1 reversed shows as attribute
// 0x71, foreground 1 on background 7. Unknown colours are -1 and match no attribute.
bool writes_in(const Pen& pen, uint8_t attr) {
    const int fg = attr & 0x0F, bg = attr >> 4;
    return pen.reverse ? pen.fg == bg && pen.bg == fg : pen.fg == fg && pen.bg == bg;
}

void colours(Bytes& b, Pen& pen, uint8_t attr, bool reversed, const Caps& caps) {
    const int fg = attr & 0x0F, bg = attr >> 4;
    if (!caps.truecolor && caps.colours < 16) {
        colours_8(b, pen, fg, bg);
        return;
    }
    reversed = reversed && may_reverse(caps);
    // The terminal swaps them back on screen. With a plain pen of 7 on 1, attribute 0x71 reversed
    // needs no new colour, just ESC [ 7 m.
    const int pen_fg = reversed ? bg : fg, pen_bg = reversed ? fg : bg;
    const bool known = pen.fg >= 0 && pen.bg >= 0;
    // Past this point at least one parameter is written. An empty ESC [ m would be a reset and
    // leave the pen wrong.
    if (known && pen.fg == pen_fg && pen.bg == pen_bg && pen.reverse == reversed) return;
    const bool set_fg = !known || pen_fg != pen.fg;
    const bool set_bg = !known || pen_bg != pen.bg;
    const bool flip = known && pen.reverse != reversed;
    // Unknown colours start from a reset, so no bold or reverse of the shell's stays on.
    const bool reset = !known;
    b.add("\x1b[");
    bool first = true;
    auto next = [&] {
        if (!first) b.add(';');
        first = false;
    };
    if (reset) {
        next();
        b.add('0');
    }
    if (reversed && (reset || flip)) {
        next();
        b.add('7');
    } else if (!reversed && flip && !reset) {
        next();
        b.add("27");
    }
    if (set_fg) {
        next();
        colour(b, pen_fg, false, caps.truecolor);
    }
    if (set_bg) {
        next();
        colour(b, pen_bg, true, caps.truecolor);
    }
    b.add('m');
    pen.fg = pen_fg;
    pen.bg = pen_bg;
    pen.reverse = reversed;
}

// Runs the real writer on a copy of the pen with no output, so the caller's pen stays as it was.
size_t colours_cost(const Pen& pen, uint8_t attr, bool reversed, const Caps& caps) {
    Pen after = pen;
    Bytes b;
    colours(b, after, attr, reversed, caps);
    return b.count;
}

void set_attr(std::string& out, Pen& pen, uint8_t attr, const Caps& caps) {
    if (pen.fg >= 0 && writes_in(pen, attr)) return;
    // A tie goes to the plain form.
    const bool reversed = may_reverse(caps) && colours_cost(pen, attr, true, caps) <
                                                   colours_cost(pen, attr, false, caps);
    Bytes b{&out};
    colours(b, pen, attr, reversed, caps);
}

namespace {

// How move goes: an absolute position, or up rows up (negative: down) then along the row.
struct Plan {
    bool absolute = true;
    int up = 0;
    Way way;
    size_t cost = 0;
};

Plan plan_move(const Pen& pen, int row, int col, const Cell* line, const Caps& caps, Moves moves) {
    Plan plan;
    // Already in place: a relative plan with no steps, which move turns into no bytes at all.
    if (pen.row == row && pen.col == col) {
        plan.absolute = false;
        return plan;
    }
    plan.cost = absolute_cost(row, col);
    const bool relative_ok = moves == Moves::any || (pen.row == row && col > pen.col);
    // Relative moves need a known start; after the last column the pen's position is -1 and only
    // the absolute form is left.
    if (pen.row < 0 || pen.col < 0 || !relative_ok) return plan;
    const int up = pen.row - row;
    const size_t vertical = up == 0 ? 0 : relative_cost(std::abs(up));
    if (vertical >= plan.cost) return plan;
    const Way way = along_row(pen, col, line, up == 0, caps);
    if (vertical + way.cost < plan.cost || (up == 0 && way.along == Along::rewrite))
        plan = Plan{false, up, way, vertical + way.cost};
    return plan;
}

} // namespace

void move(Bytes& b, Pen& pen, int row, int col, const Cell* line, const Caps& caps, Moves moves) {
    const Plan plan = plan_move(pen, row, col, line, caps, moves);
    if (!plan.absolute) {
        // Up and down keep the column, so go_along can still start from pen.col.
        if (plan.up != 0) relative(b, std::abs(plan.up), plan.up > 0 ? 'A' : 'B');
        pen.row = row;
        go_along(b, pen, col, line, plan.way.along, caps);
        return;
    }
    b.add("\x1b[");
    // Terminal positions count from 1. The row may be left out only together with the column, so
    // row 0, column 5 is written as 1;6.
    if (row > 0 || col > 0) b.number(row + 1);
    if (col > 0) {
        b.add(';');
        b.number(col + 1);
    }
    b.add('H');
    pen.row = row;
    pen.col = col;
}

size_t move_cost(const Pen& pen, int row, int col, const Cell* line, const Caps& caps,
                 Moves moves) {
    return plan_move(pen, row, col, line, caps, moves).cost;
}

// write_greedy passes over runs on the strength of this bound, so it must not exceed the real
// cost: a cheaper way added to along_row has to lower it here too. Two columns to the right give
// 2, any distance to the left gives 1.
size_t move_cost_floor(const Pen& pen, int row, int col) {
    if (pen.row == row && pen.col == col) return 0;
    const size_t absolute = absolute_cost(row, col);
    if (pen.row < 0 || pen.col < 0) return absolute;
    // Along a row every way costs a byte at least, forward a byte a cell written again up
    // to the three of a move; a move to another row three.
    if (pen.row == row)
        return col > pen.col ? std::min<size_t>(3, static_cast<size_t>(col - pen.col)) : 1;
    const size_t vertical = relative_cost(std::abs(pen.row - row));
    return std::min(absolute, vertical + (col != pen.col ? 1 : 0));
}

void move_to(std::string& out, Pen& pen, int row, int col, const Cell* line, const Caps& caps,
             Moves moves) {
    Bytes b{&out};
    move(b, pen, row, col, line, caps, moves);
}

} // namespace render

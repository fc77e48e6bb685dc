#include "console/renderer.h"

#include <algorithm>

#include "console/cp437.h"

namespace render {
namespace {

constexpr int ansi_index[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint32_t vga_palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// DECSCUSR styles: blinking block and blinking underline, as a PC cursor blinks.
constexpr int block_shape = 1;
constexpr int underline_shape = 3;

void put_number(std::string& out, int n) {
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += digits[--len];
}

void put_colour(std::string& out, int colour, bool background, bool truecolor) {
    if (truecolor) {
        uint32_t rgb = vga_palette[colour];
        out += background ? "48;2;" : "38;2;";
        put_number(out, static_cast<int>(rgb >> 16));
        out += ';';
        put_number(out, static_cast<int>((rgb >> 8) & 0xFF));
        out += ';';
        put_number(out, static_cast<int>(rgb & 0xFF));
        return;
    }
    int base = background ? (colour < 8 ? 40 : 100) : (colour < 8 ? 30 : 90);
    put_number(out, base + ansi_index[colour & 7]);
}

// Eight colours: a bright foreground is its normal colour in bold, a bright background
// its normal colour, so no SGR 90-107 reaches the terminal.
void set_attr_8(std::string& out, State& st, int fg, int bg) {
    bool bold = fg >= 8;
    // Bold is turned off by a reset, which every terminal knows.
    bool reset = st.fg < 0 || st.bg < 0 || (st.fg >= 8 && !bold);
    bool fg_changes = reset || (fg & 7) != (st.fg & 7);
    bool bg_changes = reset || (bg & 7) != (st.bg & 7);
    bool bold_changes = bold && (reset || st.fg < 8);
    st.fg = fg;
    st.bg = bg;
    if (!fg_changes && !bg_changes && !bold_changes) return;
    out += "\x1b[";
    if (reset) out += "0;";
    if (bold_changes) out += fg_changes || bg_changes ? "1;" : "1";
    if (fg_changes) {
        put_number(out, 30 + ansi_index[fg & 7]);
        if (bg_changes) out += ';';
    }
    if (bg_changes) put_number(out, 40 + ansi_index[bg & 7]);
    out += 'm';
}

void set_attr(std::string& out, State& st, uint8_t attr, const Caps& caps) {
    int fg = attr & 0x0F;
    int bg = attr >> 4;
    if (fg == st.fg && bg == st.bg) return;
    bool truecolor = caps.truecolor;
    if (!truecolor && caps.colours < 16) {
        set_attr_8(out, st, fg, bg);
        return;
    }
    // Unknown colours start from a reset, so no bold or reverse of the shell's stays on.
    bool reset = st.fg < 0 || st.bg < 0;
    out += "\x1b[";
    if (reset) out += "0;";
    if (reset || fg != st.fg) {
        put_colour(out, fg, false, truecolor);
        if (reset || bg != st.bg) out += ';';
    }
    if (reset || bg != st.bg) put_colour(out, bg, true, truecolor);
    out += 'm';
    st.fg = fg;
    st.bg = bg;
}

void put_glyph(std::string& out, uint8_t ch, bool utf8) {
    if (utf8)
        out += cp437::utf8(ch);
    else
        out += cp437::ascii(ch);
}

size_t glyph_length(uint8_t ch, bool utf8) {
    if (!utf8) return 1;
    size_t n = 0;
    for (const char* p = cp437::utf8(ch); *p; ++p) ++n;
    return n;
}

void move_to(std::string& out, State& st, int row, int col) {
    if (st.row == row && st.col == col) return;
    out += "\x1b[";
    if (st.row == row && st.col >= 0 && col > st.col) {
        if (col - st.col > 1) put_number(out, col - st.col);
        out += 'C';
    } else {
        if (row > 0 || col > 0) put_number(out, row + 1);
        if (col > 0) {
            out += ';';
            put_number(out, col + 1);
        }
        out += 'H';
    }
    st.row = row;
    st.col = col;
}

// Reaches (row, col) from the left on the same row by writing the unchanged cells in
// between again, when that costs no more than a cursor move.
bool rewrite_gap(std::string& out, State& st, const Cell* line, int col, const Caps& caps) {
    if (st.col < 0 || col <= st.col || col - st.col > 4) return false;
    size_t cost = 0;
    for (int c = st.col; c < col; ++c) {
        if ((line[c].attr & 0x0F) != st.fg || (line[c].attr >> 4) != st.bg) return false;
        cost += glyph_length(line[c].ch, caps.utf8);
    }
    size_t move_cost = col - st.col > 1 ? 4 : 3;
    if (cost > move_cost) return false;
    for (int c = st.col; c < col; ++c) put_glyph(out, line[c].ch, caps.utf8);
    st.col = col;
    return true;
}

bool same_caps(const Caps& a, const Caps& b) {
    return a.utf8 == b.utf8 && a.truecolor == b.truecolor && a.cursor_shape == b.cursor_shape &&
           a.colours == b.colours && a.term_cols == b.term_cols && a.term_rows == b.term_rows;
}

} // namespace

void frame(State& state, const term::Frame& f, const Caps& caps, std::string& out) {
    size_t count =
        static_cast<size_t>(std::max(f.cols, 0)) * static_cast<size_t>(std::max(f.rows, 0));
    bool full = !state.valid || state.cols != f.cols || state.rows != f.rows ||
                state.cells.size() != count || !same_caps(state.caps, caps);
    if (full) {
        int shape = state.shape;
        state.forget();
        // The shape survives a repaint; after a take-over the caller forgets it too.
        state.shape = shape;
    }
    State& st = state;
    int clip_cols = std::max(0, std::min(f.cols, caps.term_cols));
    int clip_rows = std::max(0, std::min(f.rows, caps.term_rows));

    std::string body;
    if (full && (caps.term_cols > f.cols || caps.term_rows > f.rows)) {
        body += "\x1b[0m\x1b[2J";
        st.fg = st.bg = -1;
    }
    // A grid taller than the terminal keeps its last row (the status bar) on the
    // terminal's last row; the rows above that are clipped from the bottom.
    bool status_moved = f.rows > clip_rows && clip_rows > 0;
    auto grid_row = [&](int r) { return status_moved && r == clip_rows - 1 ? f.rows - 1 : r; };
    for (int r = 0; r < clip_rows; ++r) {
        const Cell* line = f.cells + static_cast<size_t>(grid_row(r)) * static_cast<size_t>(f.cols);
        const Cell* old = full ? nullptr : st.cells.data() + (line - f.cells);
        for (int c = 0; c < clip_cols; ++c) {
            const Cell& cell = line[c];
            if (old && old[c].ch == cell.ch && old[c].attr == cell.attr) continue;
            if (st.row != r || !rewrite_gap(body, st, line, c, caps)) move_to(body, st, r, c);
            set_attr(body, st, cell.attr, caps);
            put_glyph(body, cell.ch, caps.utf8);
            // After the last column the terminal waits to wrap: the position is not known.
            if (++st.col >= caps.term_cols) st.row = st.col = -1;
        }
    }

    std::string tail;
    if (!body.empty() && !caps.sync_output && st.visible != 0) {
        // Hide the cursor while cells change so it does not flicker over the page.
        body.insert(0, "\x1b[?25l");
        st.visible = 0;
    }
    int cursor_row = f.cursor_row;
    if (status_moved && cursor_row == f.rows - 1)
        cursor_row = clip_rows - 1;
    else if (status_moved && cursor_row == clip_rows - 1)
        cursor_row = -1;
    bool shown = f.cursor_size > 0 && cursor_row >= 0 && f.cursor_col >= 0 &&
                 cursor_row < clip_rows && f.cursor_col < clip_cols;
    if (!shown) {
        if (st.visible != 0) {
            tail += "\x1b[?25l";
            st.visible = 0;
        }
    } else {
        int shape = f.cursor_size < 50 ? underline_shape : block_shape;
        if (caps.cursor_shape && st.shape != shape) {
            tail += "\x1b[";
            put_number(tail, shape);
            tail += " q";
            st.shape = shape;
        }
        move_to(tail, st, cursor_row, f.cursor_col);
        if (st.visible != 1) {
            tail += "\x1b[?25h";
            st.visible = 1;
        }
    }

    st.valid = true;
    st.cols = f.cols;
    st.rows = f.rows;
    st.caps = caps;
    st.cells.assign(f.cells, f.cells + count);

    if (body.empty() && tail.empty()) return;
    if (caps.sync_output) out += "\x1b[?2026h";
    out += body;
    out += tail;
    if (caps.sync_output) out += "\x1b[?2026l";
}

} // namespace render

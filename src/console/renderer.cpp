#include "console/renderer.h"

#include <algorithm>
#include <cstring>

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
        // Black and white are exact in the 256-colour cube too, and shorter there.
        if (rgb == 0x000000 || rgb == 0xFFFFFF) {
            out += background ? "48;5;" : "38;5;";
            out += rgb == 0 ? "16" : "231";
            return;
        }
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
           a.colours == b.colours && a.scroll == b.scroll && a.term_cols == b.term_cols &&
           a.term_rows == b.term_rows;
}

int digits(int n) {
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

// Bytes of the cursor move that move_to would write.
size_t move_cost(const State& st, int row, int col) {
    if (st.row == row && st.col == col) return 0;
    if (st.row == row && st.col >= 0 && col > st.col)
        return col - st.col > 1 ? 3 + static_cast<size_t>(digits(col - st.col)) : 3;
    if (row == 0 && col == 0) return 3;
    return 3 + static_cast<size_t>(digits(row + 1)) +
           (col > 0 ? 1 + static_cast<size_t>(digits(col + 1)) : 0);
}

// Bytes of the SGR that set_attr would write.
size_t attr_cost(const State& st, uint8_t attr, const Caps& caps) {
    State colours;
    colours.fg = st.fg;
    colours.bg = st.bg;
    std::string scratch;
    set_attr(scratch, colours, attr, caps);
    return scratch.size();
}

// Changed cells of one row that share an attribute, [col, end).
struct Run {
    int row;
    int col;
    int end;
    uint8_t attr;
};

// More runs than this are written in screen order only.
constexpr size_t ordered_runs = 512;

void write_run(std::string& body, State& st, const Run& run, const Cell* line, const Caps& caps) {
    for (int c = run.col; c < run.end; ++c) {
        if (st.row != run.row || !rewrite_gap(body, st, line, c, caps))
            move_to(body, st, run.row, c);
        set_attr(body, st, line[c].attr, caps);
        put_glyph(body, line[c].ch, caps.utf8);
        // After the last column the terminal waits to wrap: the position is not known.
        if (++st.col >= caps.term_cols) st.row = st.col = -1;
    }
}

// The cells of the terminal's first clip_rows rows that differ from the frame. shown[r] is
// the grid row the terminal shows at row r, or null where it is not known (every cell is
// written then). A few changed runs are written in the order that costs the fewest bytes
// of cursor moves and colour changes (with 24-bit colour a change costs some 30 bytes).
void diff_rows(std::string& body, State& st, const term::Frame& f, const Caps& caps,
               const std::vector<const Cell*>& shown, const std::vector<int>& grid_rows,
               int clip_cols) {
    std::vector<Run> runs;
    auto line_of = [&](int r) {
        return f.cells +
               static_cast<size_t>(grid_rows[static_cast<size_t>(r)]) * static_cast<size_t>(f.cols);
    };
    for (size_t r = 0; r < shown.size(); ++r) {
        const int row = static_cast<int>(r);
        const Cell* line = line_of(row);
        const Cell* old = shown[r];
        for (int c = 0; c < clip_cols; ++c) {
            const Cell& cell = line[c];
            if (old && old[c].ch == cell.ch && old[c].attr == cell.attr) continue;
            if (!runs.empty() && runs.back().row == row && runs.back().end == c &&
                runs.back().attr == cell.attr)
                ++runs.back().end;
            else
                runs.push_back(Run{row, c, c + 1, cell.attr});
        }
    }
    // In screen order, and where the runs are few also in the greedy order; the shorter.
    std::string in_order;
    State pen = st;
    for (const Run& run : runs) write_run(in_order, pen, run, line_of(run.row), caps);
    // The colour changes between the few attributes of the runs, computed once.
    std::vector<uint8_t> attrs;
    for (const Run& run : runs)
        if (std::find(attrs.begin(), attrs.end(), run.attr) == attrs.end())
            attrs.push_back(run.attr);
    if (runs.size() <= ordered_runs && attrs.size() <= 16) {
        size_t colour_cost[17][16];
        for (size_t to = 0; to < attrs.size(); ++to) {
            colour_cost[0][to] = attr_cost(st, attrs[to], caps);
            for (size_t from = 0; from < attrs.size(); ++from) {
                State after;
                after.fg = attrs[from] & 0x0F;
                after.bg = attrs[from] >> 4;
                colour_cost[from + 1][to] = attr_cost(after, attrs[to], caps);
            }
        }
        std::vector<size_t> attr_of(runs.size());
        for (size_t i = 0; i < runs.size(); ++i)
            attr_of[i] = static_cast<size_t>(std::find(attrs.begin(), attrs.end(), runs[i].attr) -
                                             attrs.begin());
        size_t colours_now = 0;
        std::string greedy;
        State other = st;
        std::vector<bool> written(runs.size(), false);
        for (size_t left = runs.size(); left > 0; --left) {
            size_t best = runs.size();
            size_t best_cost = SIZE_MAX;
            for (size_t i = 0; i < runs.size(); ++i) {
                if (written[i]) continue;
                const Run& run = runs[i];
                const size_t colour = colour_cost[colours_now][attr_of[i]];
                size_t cost = move_cost(other, run.row, run.col) + colour;
                // Unchanged cells written again in place of a move cost about as much.
                if (other.row == run.row && other.col >= 0 && run.col > other.col &&
                    run.col - other.col <= 4)
                    cost = std::min(cost, static_cast<size_t>(run.col - other.col) + colour);
                if (cost < best_cost) {
                    best = i;
                    best_cost = cost;
                }
            }
            written[best] = true;
            write_run(greedy, other, runs[best], line_of(runs[best].row), caps);
            colours_now = attr_of[best] + 1;
        }
        if (greedy.size() < in_order.size()) {
            in_order = std::move(greedy);
            pen = std::move(other);
        }
    }
    body += in_order;
    st = std::move(pen);
}

// Rows [top, bottom] of the terminal moved by k: up (the content rises) or down.
struct Scroll {
    int top = 0;
    int bottom = 0;
    int k = 0;
    bool up = true;
};

bool same_row(const Cell* a, const Cell* b, int cols) {
    return std::memcmp(a, b, static_cast<size_t>(cols) * sizeof(Cell)) == 0;
}

int differing_cells(const Cell* a, const Cell* b, int cols) {
    if (!b) return cols;
    int n = 0;
    for (int c = 0; c < cols; ++c) n += a[c].ch != b[c].ch || a[c].attr != b[c].attr;
    return n;
}

// The move of rows that leaves the most rows of the frame already on the terminal: the
// longest run of rows equal to the rows k below or above them on the terminal, counting
// the rows it spares writing.
bool find_scroll(const std::vector<const Cell*>& shown, const std::vector<const Cell*>& want,
                 int cols, Scroll* best) {
    const int rows = static_cast<int>(want.size());
    int best_gain = 1;
    for (int k = 1; k < rows - 1; ++k)
        for (bool up : {true, false}) {
            int run = 0, gain = 0;
            for (int r = 0; r + k < rows; ++r) {
                // up: the terminal's row r + k is wanted at r; down: row r is wanted at r + k.
                const int to = up ? r : r + k, from = up ? r + k : r;
                if (!same_row(want[to], shown[from], cols)) {
                    run = gain = 0;
                    continue;
                }
                ++run;
                if (!same_row(want[to], shown[to], cols)) ++gain;
                if (gain > best_gain) {
                    best_gain = gain;
                    const int first_to = to - run + 1;
                    best->k = k;
                    best->up = up;
                    best->top = up ? first_to : first_to - k;
                    best->bottom = up ? to + k : to;
                }
            }
        }
    if (best_gain <= 1) return false;
    // Rows next to the run that are nearly the rows they would move from (a cursor
    // highlight moved with the page) move with it too.
    auto worth = [&](int to) {
        const int from = best->up ? to + best->k : to - best->k;
        return to >= 0 && from >= 0 && to < rows && from < rows &&
               differing_cells(want[to], shown[from], cols) <
                   differing_cells(want[to], shown[to], cols);
    };
    if (best->up) {
        while (worth(best->top - 1)) --best->top;
        while (worth(best->bottom - best->k + 1)) ++best->bottom;
    } else {
        while (worth(best->top + best->k - 1)) --best->top;
        while (worth(best->bottom + 1)) ++best->bottom;
    }
    return true;
}

// The bytes that move the rows, and what the terminal shows afterwards.
void apply_scroll(const Scroll& s, int term_rows, std::vector<const Cell*>& shown,
                  std::string& out) {
    const bool whole = s.top == 0 && s.bottom == term_rows - 1;
    if (!whole) {
        out += "\x1b[";
        put_number(out, s.top + 1);
        out += ';';
        put_number(out, s.bottom + 1);
        out += 'r';
    }
    // The margins put the cursor home; the lines go from the region's top.
    out += "\x1b[";
    if (s.top > 0) put_number(out, s.top + 1);
    out += "H\x1b[";
    if (s.k > 1) put_number(out, s.k);
    out += s.up ? 'M' : 'L';
    if (!whole) out += "\x1b[r";
    std::vector<const Cell*> before = shown;
    for (int r = s.top; r <= s.bottom; ++r) {
        const int from = s.up ? r + s.k : r - s.k;
        shown[static_cast<size_t>(r)] =
            from >= s.top && from <= s.bottom ? before[static_cast<size_t>(from)] : nullptr;
    }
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
    // What the terminal shows, out of the state, so that trial copies of it are cheap.
    const std::vector<Cell> previous = std::move(st.cells);
    st.cells.clear();
    std::vector<int> grid_rows(static_cast<size_t>(clip_rows));
    std::vector<const Cell*> on_terminal(static_cast<size_t>(clip_rows), nullptr);
    std::vector<const Cell*> want(static_cast<size_t>(clip_rows));
    for (int r = 0; r < clip_rows; ++r) {
        const int g = status_moved && r == clip_rows - 1 ? f.rows - 1 : r;
        const size_t at = static_cast<size_t>(g) * static_cast<size_t>(f.cols);
        grid_rows[static_cast<size_t>(r)] = g;
        want[static_cast<size_t>(r)] = f.cells + at;
        if (!full) on_terminal[static_cast<size_t>(r)] = previous.data() + at;
    }
    State plain = st;
    diff_rows(body, plain, f, caps, on_terminal, grid_rows, clip_cols);
    // Rows moved by k as a whole (a scrolled page) are moved on the terminal too, and only
    // what is left is written; where that costs less. The lines move across the whole
    // width, so only a grid as wide as the terminal is moved.
    Scroll scroll;
    if (!full && caps.scroll && !status_moved && clip_cols == caps.term_cols && body.size() > 64 &&
        find_scroll(on_terminal, want, clip_cols, &scroll)) {
        std::string moved;
        State after = st;
        apply_scroll(scroll, caps.term_rows, on_terminal, moved);
        after.row = after.col = -1;
        diff_rows(moved, after, f, caps, on_terminal, grid_rows, clip_cols);
        if (moved.size() < body.size()) {
            body = std::move(moved);
            plain = std::move(after);
        }
    }
    st = std::move(plain);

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

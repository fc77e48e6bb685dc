#include "console/renderer.h"

#include <algorithm>
#include <cstring>

#include "console/render_encode.h"

namespace render {
namespace {

// DECSCUSR styles: blinking block and blinking underline, as a PC cursor blinks.
constexpr int block_shape = 1;
constexpr int underline_shape = 3;

bool same_caps(const Caps& a, const Caps& b) {
    return a.utf8 == b.utf8 && a.truecolor == b.truecolor && a.cursor_shape == b.cursor_shape &&
           a.colours == b.colours && a.scroll == b.scroll && a.term_cols == b.term_cols &&
           a.term_rows == b.term_rows;
}

// Changed cells of one row that share an attribute, [col, end).
struct Run {
    int row;
    int col;
    int end;
    uint8_t attr;
};

// Where the cursor goes once the cells are written; row -1 when it is hidden.
struct Target {
    int row = -1;
    int col = -1;
    const Cell* line = nullptr;
};

// More runs than this are written in screen order only; up to exact_runs the best order
// of all is found.
constexpr size_t ordered_runs = 512;
constexpr size_t exact_runs = 10;

// reversed: -1 takes the shorter colour form, else that form.
void write_run(std::string& body, Pen& pen, const Run& run, const Cell* line, const Caps& caps,
               int reversed = -1, Moves moves = Moves::any) {
    for (int c = run.col; c < run.end; ++c) {
        // The cells of a run share their colours: after the first the pen is in place.
        if (c == run.col || pen.row != run.row || pen.col != c) {
            move_to(body, pen, run.row, c, line, caps, moves);
            if (reversed < 0) {
                set_attr(body, pen, line[c].attr, caps);
            } else {
                Bytes b{&body};
                colours(b, pen, line[c].attr, reversed == 1, caps);
            }
        }
        put_glyph(body, line[c].ch, caps.utf8);
        // After the last column the terminal waits to wrap: the position is not known.
        if (++pen.col >= caps.term_cols) pen.row = pen.col = -1;
    }
}

// The pen after a run written with the colours reversed or not.
Pen pen_after(const Run& run, bool reversed, const Caps& caps) {
    Pen pen;
    if (run.end < caps.term_cols) {
        pen.row = run.row;
        pen.col = run.end;
    }
    const int fg = run.attr & 0x0F, bg = run.attr >> 4;
    reversed = reversed && may_reverse(caps);
    pen.fg = reversed ? bg : fg;
    pen.bg = reversed ? fg : bg;
    pen.reverse = reversed;
    return pen;
}

// The order and colour forms of a few runs that cost the fewest bytes of cursor moves and
// colour changes, the final cursor move included: a search over the sets of runs written.
void write_exact(std::string& body, Pen& st, const std::vector<Run>& runs,
                 const std::vector<const Cell*>& lines, const Target& target, const Caps& caps) {
    const size_t n = runs.size();
    const size_t forms = may_reverse(caps) ? 2 : 1;
    const size_t ends = n * forms; // the state after run i in form f is i * forms + f
    std::vector<Pen> pens(ends);
    for (size_t e = 0; e < ends; ++e) pens[e] = pen_after(runs[e / forms], e % forms == 1, caps);
    // step[from][to]: from the start (index ends) or an end state into another end state.
    std::vector<size_t> step((ends + 1) * ends);
    for (size_t from = 0; from <= ends; ++from) {
        const Pen& pen = from == ends ? st : pens[from];
        for (size_t to = 0; to < ends; ++to) {
            const Run& run = runs[to / forms];
            Pen moved = pen;
            size_t cost = move_cost(pen, run.row, run.col, lines[to / forms], caps);
            moved.row = run.row;
            moved.col = run.col;
            cost += colours_cost(moved, run.attr, to % forms == 1, caps);
            step[from * ends + to] = cost;
        }
    }
    const size_t sets = size_t{1} << n;
    constexpr size_t none = SIZE_MAX;
    std::vector<size_t> best(sets * ends, none);
    std::vector<uint8_t> came(sets * ends, 0);
    for (size_t to = 0; to < ends; ++to)
        best[(size_t{1} << (to / forms)) * ends + to] = step[ends * ends + to];
    for (size_t set = 1; set < sets; ++set)
        for (size_t from = 0; from < ends; ++from) {
            const size_t here = best[set * ends + from];
            if (here == none) continue;
            for (size_t to = 0; to < ends; ++to) {
                const size_t bit = size_t{1} << (to / forms);
                if (set & bit) continue;
                const size_t cost = here + step[from * ends + to];
                size_t& there = best[(set | bit) * ends + to];
                if (cost < there) {
                    there = cost;
                    came[(set | bit) * ends + to] = static_cast<uint8_t>(from);
                }
            }
        }
    size_t last = 0, total = none;
    for (size_t e = 0; e < ends; ++e) {
        size_t cost = best[(sets - 1) * ends + e];
        if (target.row >= 0) cost += move_cost(pens[e], target.row, target.col, target.line, caps);
        if (cost < total) {
            total = cost;
            last = e;
        }
    }
    std::vector<size_t> order(n);
    size_t set = sets - 1;
    for (size_t k = n; k-- > 0;) {
        order[k] = last;
        const size_t prev = came[set * ends + last];
        set &= ~(size_t{1} << (last / forms));
        last = prev;
    }
    for (size_t e : order)
        write_run(body, st, runs[e / forms], lines[e / forms], caps, static_cast<int>(e % forms));
}

// Runs written greedily: each time the one reached in the fewest bytes of cursor move and
// colour change.
void write_greedy(std::string& body, Pen& pen, const std::vector<Run>& runs,
                  const std::vector<const Cell*>& lines, const Caps& caps, Moves moves) {
    // The colour changes between the few attributes of the runs, computed once.
    std::vector<uint8_t> attrs;
    for (const Run& run : runs)
        if (std::find(attrs.begin(), attrs.end(), run.attr) == attrs.end())
            attrs.push_back(run.attr);
    std::vector<size_t> attr_of(runs.size());
    for (size_t i = 0; i < runs.size(); ++i)
        attr_of[i] = static_cast<size_t>(std::find(attrs.begin(), attrs.end(), runs[i].attr) -
                                         attrs.begin());
    const size_t forms = may_reverse(caps) ? 2 : 1;
    // colour_cost[from][to]: from the first pen (0) or attribute a in form f (1 + a * forms + f).
    const size_t count = attrs.size();
    std::vector<size_t> colour_cost((1 + count * forms) * count);
    for (size_t from = 0; from <= count * forms; ++from) {
        const Pen after = from == 0 ? pen
                                    : pen_after(Run{0, 0, 1, attrs[(from - 1) / forms]},
                                                (from - 1) % forms == 1, caps);
        for (size_t to = 0; to < count; ++to) {
            size_t cost = colours_cost(after, attrs[to], false, caps);
            if (forms == 2) cost = std::min(cost, colours_cost(after, attrs[to], true, caps));
            colour_cost[from * count + to] = cost;
        }
    }
    if (runs.empty()) return;
    // The runs come in screen order: row r's are [row_first[r], row_first[r + 1]).
    const size_t n = runs.size();
    const int last_row = runs.back().row;
    std::vector<size_t> row_first(static_cast<size_t>(last_row) + 2);
    for (size_t i = 0, r = 0; r < row_first.size(); ++r) {
        while (i < n && runs[i].row < static_cast<int>(r)) ++i;
        row_first[r] = i;
    }
    // The first run of each row not written yet.
    std::vector<size_t> row_next(row_first.begin(), row_first.end() - 1);
    size_t colours_now = 0;
    std::vector<bool> written(n, false);
    for (size_t left = n; left > 0; --left) {
        // The cheapest run, the first in screen order of those as cheap. The pen's own row
        // is looked at first; another row costs at least a 3-byte move, so its runs are
        // weighed only when nothing here is cheaper, and first against a lower bound, which
        // keeps the choice that of weighing every run while costing far fewer weighings.
        size_t best = n;
        size_t best_cost = SIZE_MAX;
        auto weigh = [&](size_t i, size_t floor) {
            const size_t colour = colour_cost[colours_now * count + attr_of[i]];
            if (colour + floor > best_cost || (colour + floor == best_cost && i > best)) return;
            const size_t cost =
                colour + move_cost(pen, runs[i].row, runs[i].col, lines[i], caps, moves);
            if (cost < best_cost || (cost == best_cost && i < best)) {
                best = i;
                best_cost = cost;
            }
        };
        const bool row_known = pen.row >= 0 && pen.row <= last_row && pen.col >= 0;
        if (row_known) {
            const size_t end = row_first[static_cast<size_t>(pen.row) + 1];
            size_t& next = row_next[static_cast<size_t>(pen.row)];
            while (next < end && written[next]) ++next;
            for (size_t i = next; i < end; ++i) {
                if (written[i]) continue;
                const size_t floor = move_cost_floor(pen, pen.row, runs[i].col);
                // Farther right every run costs the three bytes of a move at least.
                if (runs[i].col > pen.col && floor >= other_row_floor &&
                    best_cost <= other_row_floor)
                    break;
                weigh(i, floor);
            }
        }
        if (best_cost >= other_row_floor)
            for (int r = 0; r <= last_row; ++r) {
                if (row_known && r == pen.row) continue;
                const size_t end = row_first[static_cast<size_t>(r) + 1];
                size_t& next = row_next[static_cast<size_t>(r)];
                while (next < end && written[next]) ++next;
                if (next == end) continue;
                // No run of the row costs less than a move to its first one left, but for
                // the byte a move to the pen's column may spare.
                const size_t floor =
                    move_cost_floor(pen, r, runs[next].col) - (pen.row >= 0 && pen.col >= 0);
                if (floor > best_cost || (floor == best_cost && next > best)) continue;
                for (size_t i = next; i < end; ++i)
                    if (!written[i]) weigh(i, move_cost_floor(pen, r, runs[i].col));
            }
        written[best] = true;
        write_run(body, pen, runs[best], lines[best], caps, -1, moves);
        colours_now = 1 + attr_of[best] * forms + (pen.reverse ? 1 : 0);
    }
}

// The cells of the terminal's first clip_rows rows that differ from the frame. shown[r] is
// the grid row the terminal shows at row r, or null where it is not known (every cell is
// written then). The changed runs are written in the order that costs the fewest bytes of
// cursor moves and colour changes, or where they are many in the shorter of screen order
// and a greedy one (with 24-bit colour a change costs up to 30 bytes).
void diff_rows(std::string& body, Pen& st, const term::Frame& f, const Caps& caps,
               const std::vector<const Cell*>& shown, const std::vector<int>& grid_rows,
               int clip_cols, const Target& target) {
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
    std::vector<const Cell*> lines(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) lines[i] = line_of(runs[i].row);
    if (!runs.empty() && runs.size() <= exact_runs) {
        write_exact(body, st, runs, lines, target, caps);
        return;
    }
    std::string in_order;
    Pen pen = st;
    for (size_t i = 0; i < runs.size(); ++i) write_run(in_order, pen, runs[i], lines[i], caps);
    if (runs.size() <= ordered_runs)
        for (Moves moves : {Moves::any, Moves::rightwards}) {
            std::string greedy;
            Pen other = st;
            write_greedy(greedy, other, runs, lines, caps, moves);
            if (greedy.size() < in_order.size()) {
                in_order = std::move(greedy);
                pen = other;
            }
        }

    body += in_order;
    st = pen;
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
        st.pen.fg = st.pen.bg = -1;
        st.pen.reverse = false;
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
    int cursor_row = f.cursor_row;
    if (status_moved && cursor_row == f.rows - 1)
        cursor_row = clip_rows - 1;
    else if (status_moved && cursor_row == clip_rows - 1)
        cursor_row = -1;
    const bool shown = f.cursor_size > 0 && cursor_row >= 0 && f.cursor_col >= 0 &&
                       cursor_row < clip_rows && f.cursor_col < clip_cols;
    Target target;
    if (shown) {
        target.row = cursor_row;
        target.col = f.cursor_col;
        target.line = want[static_cast<size_t>(cursor_row)];
    }
    auto to_target = [&](const Pen& pen) {
        return shown ? move_cost(pen, target.row, target.col, target.line, caps) : 0;
    };
    Pen plain = st.pen;
    diff_rows(body, plain, f, caps, on_terminal, grid_rows, clip_cols, target);
    // Rows moved by k as a whole (a scrolled page) are moved on the terminal too, and only
    // what is left is written; where that costs less. The lines move across the whole
    // width, so only a grid as wide as the terminal is moved.
    Scroll scroll;
    if (!full && caps.scroll && !status_moved && clip_cols == caps.term_cols && body.size() > 64 &&
        find_scroll(on_terminal, want, clip_cols, &scroll)) {
        std::string moved;
        Pen after = st.pen;
        apply_scroll(scroll, caps.term_rows, on_terminal, moved);
        after.row = after.col = -1;
        diff_rows(moved, after, f, caps, on_terminal, grid_rows, clip_cols, target);
        if (moved.size() + to_target(after) < body.size() + to_target(plain)) {
            body = std::move(moved);
            plain = after;
        }
    }
    st.pen = plain;

    std::string tail;
    if (!body.empty() && !caps.sync_output && st.visible != 0) {
        // Hide the cursor while cells change so it does not flicker over the page.
        body.insert(0, "\x1b[?25l");
        st.visible = 0;
    }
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
        move_to(tail, st.pen, target.row, target.col, target.line, caps);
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

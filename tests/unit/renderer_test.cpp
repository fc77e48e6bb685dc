/*
 * Checks the bytes that bring a terminal from one frame to the next. draw passes a Grid and the
 * capabilities to render::frame together with a render::State, which remembers the previous frame,
 * so a second draw with the same State gives only the differences. Some tests compare those bytes
 * exactly; others feed them to Terminal, a strict model that keeps its screen, cursor and colours
 * between calls, and let expect_shows compare it with the grid. A State and its Terminal belong
 * together, and the outputs must be applied in the order they were drawn.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "console/cp437.h"
#include "console/renderer.h"

namespace {

// The cells lie row by row, so row r, column c is at r * cols + c. A cursor_size of 0 means a
// hidden cursor.
struct Grid {
    int cols;
    int rows;
    std::vector<Cell> cells;
    int cursor_row = 0;
    int cursor_col = 0;
    int cursor_size = 0;

    Grid(int c, int r, Cell fill = Cell{' ', 0x07})
        : cols(c), rows(r), cells(static_cast<size_t>(c * r), fill) {}
    Cell& at(int row, int col) { return cells[static_cast<size_t>(row * cols + col)]; }
    // The frame points into the cells vector, so the grid must outlive it and must not be resized
    // while it is in use.
    term::Frame frame() const {
        return term::Frame{cells.data(), cols, rows, cursor_row, cursor_col, cursor_size};
    }
};

// Fields that are not set here, such as truecolor, colours and scroll, keep their defaults until a
// test changes them.
render::Caps caps(int cols, int rows, bool sync = false, bool utf8 = true) {
    render::Caps c;
    c.utf8 = utf8;
    c.sync_output = sync;
    c.term_cols = cols;
    c.term_rows = rows;
    return c;
}

// The state is updated by the call, so drawing the same grid twice is not the same as drawing it
// once: the second result is a diff against the first.
std::string draw(render::State& state, const Grid& g, const render::Caps& c) {
    std::string out;
    render::frame(state, g.frame(), c, out);
    return out;
}

// A small terminal that understands exactly the sequences a frame may contain and fails
// the test on anything else: a control byte from content, a wrap, an unknown sequence.
struct Terminal {
    // A real attribute is 0 to 255, so the value -1, for colours not known, never matches a grid
    // cell. A cell the renderer should have written but did not is therefore noticed.
    struct Shown {
        uint32_t cp = ' ';
        int attr = -1;
    };
    int cols;
    int rows;
    std::vector<Shown> screen;
    int row = 0;
    int col = 0;
    // Colours are held in the numbering of the cell attributes, 0 to 15, and not in that of the
    // escape sequences; -1 is the terminal's own default.
    int fg = -1;
    int bg = -1;
    bool cursor_visible = true;
    int shape = 0;
    int glyphs = 0;     // characters written by the last apply
    int margin_top = 0; // the scroll region, rows inclusive
    // The value -1 means that no scroll region is set.
    int margin_bottom = -1;
    int lines_moved = 0; // rows moved by line insert and delete so far
    bool eight = false;  // an 8-colour terminal: bold makes the foreground bright
    bool bold = false;
    bool reverse = false; // SGR 7: fg is shown as the background, bg as the text

    Terminal(int c, int r) : cols(c), rows(r), screen(static_cast<size_t>(c * r)) {}

    // The sequences count red as 1 and blue as 4, the attributes the other way round, so 1 becomes
    // 4 and 3 becomes 6.
    static int pc_colour(int ansi) {
        static const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return pc[ansi];
    }

    // Takes the parameters from left to right, as later ones build on earlier ones: 0;37;44
    // resets, then sets text 7 and background 1, which is attribute 0x17.
    void sgr(const std::vector<int>& p) {
        static const uint32_t vga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                         0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                         0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
        for (size_t i = 0; i < p.size(); ++i) {
            int v = p[i];
            if (v == 0) {
                // After a reset both colours are unknown, so a glyph written before both are set
                // again gets attribute -1 and fails the comparison.
                fg = bg = -1;
                bold = false;
                reverse = false;
            } else if (v == 7 && !eight) {
                // The eight-colour model has no branch for SGR 7, 27 or the bright ranges 90 and
                // 100, so a renderer that sends them there ends in the failure below.
                reverse = true;
            } else if (v == 27 && !eight) {
                reverse = false;
            } else if (v == 1 && eight) {
                bold = true;
            } else if (v >= 30 && v <= 37) {
                fg = pc_colour(v - 30);
            } else if (v >= 90 && v <= 97 && !eight) {
                fg = pc_colour(v - 90) + 8;
            } else if (v >= 40 && v <= 47) {
                bg = pc_colour(v - 40);
            } else if (v >= 100 && v <= 107 && !eight) {
                bg = pc_colour(v - 100) + 8;
            } else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
                // Entries 16 and 231 are the black and white corners of the 256-colour cube, which
                // equal palette colours 0 and 15 exactly. Other entries are refused even if they
                // come close.
                complain_if(p[i + 2] != 16 && p[i + 2] != 231, "a 256-colour index not exact");
                (v == 38 ? fg : bg) = p[i + 2] == 16 ? 0 : 15;
                // Steps over the 5 and the index; without it they would be read as SGR codes of
                // their own.
                i += 2;
            } else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                // The three parts are packed as in the table: 170;0;0 becomes 0xAA0000, which is
                // found at index 4.
                uint32_t rgb = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
                int found = -1;
                for (int c = 0; c < 16; ++c)
                    if (vga[c] == rgb) found = c;
                complain_if(found < 0, "colour outside the VGA palette");
                (v == 38 ? fg : bg) = found;
                i += 4;
            } else {
                ADD_FAILURE() << "unexpected SGR " << v;
            }
        }
    }

    // Records the failure and goes on, so one bad colour does not stop the parsing of the rest.
    static void complain_if(bool bad, const char* what) {
        if (bad) ADD_FAILURE() << what;
    }

    // Handles one sequence, given the text between the bracket and the final byte. A leading
    // question mark and a trailing space are taken off first, since they select a different
    // meaning: "?25" with h is a private mode, and "3 " with q is the cursor shape.
    void csi(const std::string& params, char final) {
        std::string body = params;
        bool priv = !body.empty() && body[0] == '?';
        if (priv) body.erase(0, 1);
        bool space = !body.empty() && body.back() == ' ';
        if (space) body.pop_back();
        std::vector<int> p;
        int v = 0;
        bool any = false;
        for (char ch : body) {
            if (ch == ';') {
                p.push_back(any ? v : 0);
                v = 0;
                any = false;
            } else {
                ASSERT_TRUE(ch >= '0' && ch <= '9') << "parameter " << params;
                v = v * 10 + (ch - '0');
                any = true;
            }
        }
        // The last number has no semicolon after it and is added here. "1;" gives 1 and 0, while
        // an empty body leaves the list empty, which the m branch reads as a reset.
        if (any || !p.empty()) p.push_back(any ? v : 0);
        // A missing or zero parameter takes the default, so a bare H goes to the top left and a
        // bare C moves by one.
        auto param = [&](size_t i, int def) { return i < p.size() && p[i] ? p[i] : def; };
        if (priv && (final == 'h' || final == 'l')) {
            // Mode 25 shows or hides the cursor. Mode 2026 brackets a synchronized update and
            // changes nothing in the model; other private modes fail.
            if (param(0, 0) == 25)
                cursor_visible = final == 'h';
            else
                ASSERT_EQ(param(0, 0), 2026) << "private mode";
        } else if (space && final == 'q') {
            shape = param(0, 0);
        } else if (final == 'H') {
            // Positions are sent from 1 and kept from 0: 12;61 becomes row 11, column 60.
            row = param(0, 1) - 1;
            col = param(1, 1) - 1;
            ASSERT_TRUE(row < rows && col < cols) << "cursor placed off the terminal";
        } else if (final == 'C') {
            // A real terminal would stop at the edge without a sign; here a move that goes too far
            // fails the test.
            col += param(0, 1);
            ASSERT_LT(col, cols) << "cursor moved off the terminal";
        } else if (final == 'D') {
            col -= param(0, 1);
            ASSERT_GE(col, 0) << "cursor moved off the terminal";
        } else if (final == 'A' || final == 'B') {
            ASSERT_EQ(margin_bottom, -1) << "a line move stops at the margins";
            row += final == 'A' ? -param(0, 1) : param(0, 1);
            ASSERT_TRUE(row >= 0 && row < rows) << "cursor moved off the terminal";
        } else if (final == 'm') {
            sgr(p.empty() ? std::vector<int>{0} : p);
        } else if (final == 'J' && param(0, 0) == 2) {
            // The cleared cells have attribute -1, so a grid cell that is left to the clear
            // instead of being written does not pass. The cursor stays where it was.
            for (Shown& s : screen) s = Shown{};
        } else if (final == 'r') {
            margin_top = param(0, 1) - 1;
            margin_bottom = param(1, rows) - 1;
            ASSERT_TRUE(margin_top < margin_bottom && margin_bottom < rows) << "margins";
            // The whole screen again: no margins.
            if (margin_top == 0 && margin_bottom == rows - 1) margin_bottom = -1;
            // Setting the margins also sends the cursor home, so the renderer has to place it
            // again before it relies on a position.
            row = col = 0;
        } else if (final == 'L' || final == 'M') {
            // Line insert and delete act from the cursor row down to the bottom margin, or to the
            // last row when no margins are set.
            const int bottom = margin_bottom < 0 ? rows - 1 : margin_bottom;
            ASSERT_TRUE(row >= margin_top && row <= bottom) << "lines moved outside the margins";
            const int n = param(0, 1);
            lines_moved += n;
            // Lines come in blank in a colour of the terminal's choosing.
            const Shown blank{' ', -2};
            for (int k = 0; k < n; ++k) {
                if (final == 'M') {
                    // Deleting pulls the lower rows up, from the top down: with the cursor on row
                    // 0 and the bottom at 23, row 0 takes row 1, and row 23 comes in blank.
                    for (int r = row; r < bottom; ++r)
                        for (int c = 0; c < cols; ++c) at(r, c) = at(r + 1, c);
                    for (int c = 0; c < cols; ++c) at(bottom, c) = blank;
                } else {
                    // Inserting copies from the bottom up; the other way round, the cursor row
                    // would be copied over all the rows below it.
                    for (int r = bottom; r > row; --r)
                        for (int c = 0; c < cols; ++c) at(r, c) = at(r - 1, c);
                    for (int c = 0; c < cols; ++c) at(row, c) = blank;
                }
            }
            col = 0;
        } else {
            FAIL() << "unexpected sequence CSI " << params << final;
        }
    }

    Shown& at(int r, int c) { return screen[static_cast<size_t>(r * cols + c)]; }

    // Only the glyph counter starts afresh here. Screen, cursor, colours and margins carry over
    // from the previous call, as they do in a terminal that receives a stream.
    void apply(const std::string& out) {
        glyphs = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(out.data());
        size_t n = out.size();
        for (size_t i = 0; i < n;) {
            if (p[i] == 0x1B) {
                ASSERT_LT(i + 1, n);
                ASSERT_EQ(p[i + 1], '[') << "only CSI sequences";
                // Parameter and intermediate bytes are below 0x40 and the final byte is 0x40 to
                // 0x7E, so j stops on the final byte: for ESC [ 1;3 H that is the H.
                size_t j = i + 2;
                while (j < n && (p[j] < 0x40 || p[j] > 0x7E)) ++j;
                ASSERT_LT(j, n) << "unfinished sequence";
                csi(std::string(out, i + 2, j - i - 2), static_cast<char>(p[j]));
                i = j + 1;
                continue;
            }
            if (p[i] == '\b' || p[i] == '\r') {
                // After a glyph in the last column col equals cols, a state in which terminals may
                // still wait to wrap. A relative move from there is refused, and so is one from
                // column 0, where it would do nothing.
                ASSERT_TRUE(row >= 0 && col > 0 && col < cols) << "BS or CR at an unknown column";
                col = p[i] == '\b' ? col - 1 : 0;
                ++i;
                continue;
            }
            uint32_t cp = p[i];
            // The lead byte gives the length of the UTF-8 form and each further byte adds six
            // bits: E2 95 90 has length 3, leaves 2 from the lead byte, and becomes 0x2550.
            size_t len = cp >= 0xF0 ? 4 : cp >= 0xE0 ? 3 : cp >= 0xC0 ? 2 : 1;
            if (len > 1) {
                cp &= 0x3F >> (len - 1);
                for (size_t k = 1; k < len; ++k) cp = cp << 6 | (p[i + k] & 0x3F);
            }
            // The check works on the decoded value, so a control character from 0x80 to 0x9F is
            // also caught when it arrives as two bytes.
            ASSERT_FALSE(cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
                << "control character " << cp << " at byte " << i;
            ASSERT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols)
                << "glyph written where the terminal would wrap or scroll";
            ASSERT_EQ(margin_bottom, -1) << "a glyph written while margins are set";
            // Bold raises a normal text colour by 8, so 6 is shown as 14.
            int shown_fg = bold && fg >= 0 && fg < 8 ? fg + 8 : fg;
            int shown_bg = bg;
            // The swap works on copies. fg and bg keep what was last sent, which is why SGR 27
            // brings the old order back without new colours.
            if (reverse) std::swap(shown_fg, shown_bg);
            // The attribute has the text colour in the low four bits and the background in the
            // high ones: 7 on 1 is 0x17.
            screen[static_cast<size_t>(row * cols + col)] =
                Shown{cp, fg < 0 || bg < 0 ? -1 : shown_fg | shown_bg << 4};
            // The model never wraps. After the last column col equals cols, and a further glyph
            // without a move fails the check above.
            ++col;
            ++glyphs;
            i += len;
        }
    }

    // The visible part of the grid, cell by cell, and the cursor.
    // A grid taller than the terminal shows its last row on the terminal's last row.
    int grid_row(const Grid& g, int r) const {
        // With 20 grid rows on 15 terminal rows, terminal row 14 shows grid row 19 and grid rows
        // 14 to 18 are not shown.
        return g.rows > rows && r == rows - 1 ? g.rows - 1 : r;
    }

    void expect_shows(const Grid& g, bool utf8 = true) const {
        for (int r = 0; r < rows && r < g.rows; ++r)
            for (int c = 0; c < cols && c < g.cols; ++c) {
                const Cell& want = g.cells[static_cast<size_t>(grid_row(g, r) * g.cols + c)];
                const Shown& got = screen[static_cast<size_t>(r * cols + c)];
                // Without UTF-8 the expected character is the ASCII replacement of the cell's
                // character, not its code point.
                uint32_t cp = utf8 ? cp437::code_point(want.ch)
                                   : static_cast<uint32_t>(cp437::ascii(want.ch));
                ASSERT_EQ(got.cp, cp) << "row " << r << " col " << c;
                // Eight colours: the bright backgrounds become their normal colours.
                int attr = eight ? want.attr & 0x7F : want.attr;
                ASSERT_EQ(got.attr, attr) << "row " << r << " col " << c;
            }
        // The cursor row follows the same mapping as the cells: of 20 rows on 15, row 19 becomes
        // 14, rows 14 to 18 become 15, which is off the screen, and the lower numbers stay as they
        // are.
        int cursor_row = g.cursor_row;
        if (g.rows > rows && cursor_row == g.rows - 1)
            cursor_row = rows - 1;
        else if (g.rows > rows && cursor_row >= rows - 1)
            cursor_row = rows;
        bool on_screen = cursor_row < rows && g.cursor_col < cols;
        // Position and shape matter only while the cursor can be seen. Otherwise the renderer may
        // leave it anywhere, as long as it is hidden.
        if (g.cursor_size > 0 && on_screen) {
            EXPECT_TRUE(cursor_visible);
            EXPECT_EQ(row, cursor_row);
            EXPECT_EQ(col, g.cursor_col);
            // Shape 1 is a block and 3 an underline; a size below 50 asks for the underline.
            EXPECT_EQ(shape, g.cursor_size < 50 ? 3 : 1);
        } else {
            EXPECT_FALSE(cursor_visible);
        }
    }
};

// The first frame knows nothing of the terminal, so it hides the cursor, goes home and resets
// before setting colours. From 0x17 to 0x70 both colours change, and with cursor_size 0 the cursor
// is not shown again.
TEST(Renderer, FirstFrameExactBytes) {
    Grid g(3, 1);
    g.at(0, 0) = Cell{'A', 0x17};
    g.at(0, 1) = Cell{'B', 0x17};
    g.at(0, 2) = Cell{'C', 0x70};
    render::State state;
    EXPECT_EQ(draw(state, g, caps(3, 1)), "\x1b[?25l\x1b[H\x1b[0;37;44mAB\x1b[30;47mC");
}

TEST(Renderer, OneCellChangeExactBytes) {
    for (bool sync : {false, true}) {
        Grid g(80, 25);
        g.cursor_row = 10;
        // The cursor is one column right of the changed cell, so a single backspace reaches it,
        // and writing X brings the cursor back to column 21 with no move at the end.
        g.cursor_col = 21;
        g.cursor_size = 25;
        render::State state;
        draw(state, g, caps(80, 25, sync));
        g.at(10, 20) = Cell{'X', 0x1E};
        std::string out = draw(state, g, caps(80, 25, sync));
        if (sync)
            EXPECT_EQ(out, "\x1b[?2026h\b\x1b[93;44mX\x1b[?2026l");
        else
            EXPECT_EQ(out, "\x1b[?25l\b\x1b[93;44mX\x1b[?25h");
    }
}

TEST(Renderer, UnchangedFrameWritesNothing) {
    Grid g(80, 25);
    g.cursor_size = 100;
    render::State state;
    draw(state, g, caps(80, 25, true));
    // Not even the brackets of a synchronized update are sent for an empty diff.
    EXPECT_EQ(draw(state, g, caps(80, 25, true)), "");
}

TEST(Renderer, NoControlByteFromAnyCharacterValue) {
    for (bool utf8 : {true, false}) {
        Grid g(16, 16);
        // Cell i has character i and attribute i, so the 256 cells cover the full range of both.
        for (int i = 0; i < 256; ++i)
            g.cells[static_cast<size_t>(i)] = Cell{uint8_t(i), uint8_t(i)};
        render::State state;
        Terminal t(16, 16);
        t.apply(draw(state, g, caps(16, 16, false, utf8)));
        EXPECT_EQ(t.glyphs, 256);
        t.expect_shows(g, utf8);
    }
}

TEST(Renderer, ClipsToASmallerTerminalWithoutWrapping) {
    Grid g(50, 20, Cell{'#', 0x1F});
    for (int c = 0; c < 50; ++c) g.at(19, c) = Cell{'s', 0x70};
    g.cursor_row = 19;
    // Column 45 is past the 40 columns shown, so the cursor is hidden at first; it appears when it
    // moves to column 30 below.
    g.cursor_col = 45;
    g.cursor_size = 25;
    render::State state;
    Terminal t(40, 15);
    t.apply(draw(state, g, caps(40, 15)));
    EXPECT_EQ(t.glyphs, 40 * 15);
    t.expect_shows(g);
    // A change past the edge sends no glyph; the grid row the status bar covers neither.
    g.at(3, 45) = Cell{'x', 0x4F};
    g.at(17, 2) = Cell{'x', 0x4F};
    g.at(14, 2) = Cell{'x', 0x4F};
    t.apply(draw(state, g, caps(40, 15)));
    EXPECT_EQ(t.glyphs, 0);
    // The status bar stays on the terminal's last row, with the cursor in it.
    g.at(19, 2) = Cell{'S', 0x70};
    g.cursor_col = 30;
    t.apply(draw(state, g, caps(40, 15)));
    EXPECT_EQ(t.glyphs, 1);
    EXPECT_EQ(t.screen[static_cast<size_t>(14 * 40 + 2)].cp, uint32_t('S'));
    t.expect_shows(g);
    // A cursor on a row the terminal cannot show is hidden.
    g.cursor_row = 16;
    t.apply(draw(state, g, caps(40, 15)));
    EXPECT_FALSE(t.cursor_visible);
}

TEST(Renderer, ALargerTerminalIsClearedAroundTheGrid) {
    Grid g(4, 2, Cell{'a', 0x17});
    render::State state;
    std::string out = draw(state, g, caps(10, 5));
    // The reset has to come before the clear, as many terminals erase in the current background
    // colour, and the clear before the first glyph, which it would otherwise wipe out.
    EXPECT_LT(out.find("\x1b[0m\x1b[2J"), out.find('a')) << out;
    Terminal t(10, 5);
    // Cell 40 is row 4, column 0, below the two rows of the grid, so only the clear can remove
    // this leftover.
    t.screen[40] = Terminal::Shown{'z', 0x11};
    t.apply(out);
    EXPECT_EQ(t.screen[40].cp, uint32_t(' '));
    t.expect_shows(g);
}

// The search resumes one character after each hit, so overlapping occurrences count too.
size_t count(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

TEST(Renderer, ColoursChangeOnlyWhereTheAttributeDoes) {
    Grid g(12, 1, Cell{'a', 0x17});
    for (int c = 4; c < 8; ++c) g.at(0, c).attr = 0x1E;  // foreground only
    for (int c = 8; c < 12; ++c) g.at(0, c).attr = 0x4E; // background only
    render::State state;
    std::string out = draw(state, g, caps(12, 1, true));
    // The cells hold only the letter a, so each m in the output ends a colour sequence: one for
    // the first cell and one for each of the two changes.
    EXPECT_EQ(count(out, "m"), 3u) << out;
    EXPECT_NE(out.find("\x1b[93m"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[41m"), std::string::npos) << out;
    EXPECT_NE(out.find("aaaa\x1b[93maaaa\x1b[41maaaa"), std::string::npos) << out;
}

TEST(Renderer, BrightBackgroundAndTrueColour) {
    // 0x97 is text 7 on background 9, the bright blue that SGR 104 sets.
    Grid g(2, 1, Cell{'a', 0x97});
    g.at(0, 1).attr = 0x06;
    render::State state;
    EXPECT_NE(draw(state, g, caps(2, 1)).find("\x1b[0;37;104ma"), std::string::npos);
    render::Caps tc = caps(2, 1);
    tc.truecolor = true;
    // The cells are unchanged, so without forgetting the old frame there would be no full output
    // to look at.
    state.forget();
    std::string out = draw(state, g, tc);
    EXPECT_NE(out.find("38;2;170;170;170;48;2;85;85;255m"), std::string::npos) << out;
    // Black is exact and shorter in the 256-colour cube.
    EXPECT_NE(out.find("38;2;170;85;0;48;5;16m"), std::string::npos) << out;
}

TEST(Renderer, EightColoursShowBrightAsBoldOrNormal) {
    Grid g(4, 1, Cell{'a', 0x9E}); // yellow on bright blue
    // Background 9 can only be shown as 1 here, so the four cells share one blue, and this cell is
    // the only one without bold text.
    g.at(0, 2).attr = 0x17;
    g.at(0, 3).attr = 0x1F;
    render::State state;
    render::Caps c = caps(4, 1, true);
    c.colours = 8;
    std::string out = draw(state, g, c);
    // Bold is set once for both bright cells: the normal one is written first.
    EXPECT_EQ(out, "\x1b[?2026h\x1b[1;3H\x1b[0;37;44ma\x1b[1ma\x1b[H\x1b[33maa\x1b[?25l\x1b[?2026l")
        << testing::PrintToString(out);
    Terminal t(4, 1);
    // This has to be set before apply: only then does the model take SGR 1 as bright text and
    // refuse the sequences for sixteen colours.
    t.eight = true;
    t.apply(out);
    t.expect_shows(g);
}

TEST(Renderer, CursorShapeAndVisibility) {
    Grid g(10, 2);
    render::State state;
    g.cursor_size = 25;
    std::string out = draw(state, g, caps(10, 2, true));
    EXPECT_NE(out.find("\x1b[3 q"), std::string::npos);
    g.cursor_size = 100;
    EXPECT_EQ(draw(state, g, caps(10, 2, true)), "\x1b[?2026h\x1b[1 q\x1b[?2026l");
    g.cursor_size = 0;
    EXPECT_EQ(draw(state, g, caps(10, 2, true)), "\x1b[?2026h\x1b[?25l\x1b[?2026l");
    // Size 50 asks for the same block as size 100, so no shape is sent again, only the move and
    // the show.
    g.cursor_size = 50;
    g.cursor_col = 3;
    // Three blanks in the colours in effect are shorter than a move.
    EXPECT_EQ(draw(state, g, caps(10, 2, true)), "\x1b[?2026h   \x1b[?25h\x1b[?2026l");
    render::Caps no_shape = caps(10, 2, true);
    no_shape.cursor_shape = false;
    // A full frame is needed here, since a diff would leave the shape out whenever it had not
    // changed.
    state.forget();
    EXPECT_EQ(draw(state, g, no_shape).find(" q"), std::string::npos);
}

// One cell changes and the cursor ends just after it: the bytes are the move there.
TEST(Renderer, CursorMovesTakeTheShortestForm) {
    // The moves are compared by length in bytes. Three columns left are three backspaces against
    // four bytes for ESC [3D, while ten columns left take five bytes as ESC [10D. A return and one
    // step right take four bytes, one fewer than ESC [39D.
    struct Case {
        int from_row, from_col, row, col;
        const char* move;
    } cases[] = {
        {10, 21, 10, 20, "\b"},
        {10, 23, 10, 20, "\b\b\b"},
        {10, 50, 10, 40, "\x1b[10D"},
        {10, 30, 10, 0, "\r"},
        {10, 40, 10, 1, "\r\x1b[C"},
        {10, 20, 9, 20, "\x1b[A"},
        {10, 20, 13, 20, "\x1b[3B"},
        {10, 20, 11, 18, "\x1b[B\b\b"},
        {10, 20, 11, 60, "\x1b[12;61H"}, // as short as a line down and 40 right
        {10, 20, 2, 70, "\x1b[3;71H"},
        {10, 20, 10, 22, "  "}, // the blanks on the way, written again
        {10, 20, 10, 30, "\x1b[10C"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << k.from_row << "," << k.from_col << " to " << k.row << "," << k.col);
        Grid g(80, 25);
        g.cursor_size = 25;
        g.cursor_row = k.from_row;
        g.cursor_col = k.from_col;
        render::State state;
        Terminal t(80, 25);
        t.apply(draw(state, g, caps(80, 25, true)));
        // Only the character changes, so no colour sequence appears between the move and the X.
        g.at(k.row, k.col).ch = 'X';
        g.cursor_row = k.row;
        // Writing X already leaves the cursor here, so nothing may follow it but the end of the
        // update.
        g.cursor_col = k.col + 1;
        const std::string out = draw(state, g, caps(80, 25, true));
        EXPECT_EQ(out, std::string("\x1b[?2026h") + k.move + "X\x1b[?2026l");
        t.apply(out);
        t.expect_shows(g);
    }
}

// With 24-bit colour a colour costs up to 16 bytes: the terminal swaps the two colours
// (SGR 7) where that keeps one it already has.
TEST(Renderer, TrueColourSwapsColoursWhereThatIsShorter) {
    // From 0x17 to 0x70 the grey text colour becomes the background. With SGR 7 it stays in place
    // as it is, and only black has to be sent, as the background that is then shown as text. 0x4F
    // shares no colour with 0x17, so there both are sent without a swap.
    struct Case {
        uint8_t first, second;
        const char* change;
    } cases[] = {
        {0x17, 0x70, "\x1b[7;48;5;16m"}, // grey on blue, then black on grey
        {0x17, 0x71, "\x1b[7m"},         // the same two colours the other way round
        {0x17, 0x1F, "\x1b[38;5;231m"},  // only the text colour changes
        {0x17, 0x4F, "\x1b[38;5;231;48;2;170;0;0m"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(k.first) << " " << int(k.second));
        Grid g(2, 1, Cell{'a', k.first});
        g.at(0, 1).attr = k.second;
        render::State state;
        render::Caps tc = caps(2, 1, true);
        tc.truecolor = true;
        const std::string out = draw(state, g, tc);
        EXPECT_NE(out.find(std::string("a") + k.change + "a"), std::string::npos)
            << testing::PrintToString(out);
        Terminal t(2, 1);
        t.apply(out);
        t.expect_shows(g);
    }
    // Back from swapped colours: SGR 27 and the colour that differs.
    Grid g(3, 1, Cell{'a', 0x17});
    g.at(0, 1).attr = 0x70;
    // 0x47 needs grey text again. Grey is still set as the text colour under the swap, so turning
    // the swap off restores it and only the red background is sent.
    g.at(0, 2).attr = 0x47;
    render::State state;
    render::Caps tc = caps(3, 1, true);
    tc.truecolor = true;
    const std::string out = draw(state, g, tc);
    EXPECT_NE(out.find("a\x1b[7;48;5;16ma\x1b[27;48;2;170;0;0ma"), std::string::npos)
        << testing::PrintToString(out);
    Terminal t(3, 1);
    t.apply(out);
    t.expect_shows(g);
}

// Whatever the previous frame, the bytes bring the terminal to exactly the new one.
// A band of rows moves up or down by some rows, as a scrolled page does; what comes in is
// new, and a cell here and there changes too.
void shift_rows(Grid& g, std::mt19937& rng) {
    // The band starts on one of the first three rows and ends on one of the last three, so rows
    // above and below it may stay still, and it moves by one to three rows.
    const int top = static_cast<int>(rng() % 3);
    const int bottom = g.rows - 1 - static_cast<int>(rng() % 3);
    const int k = 1 + static_cast<int>(rng() % 3);
    // A band of at most k + 1 rows would keep no more than one of them, so the grid is left as it
    // was.
    if (bottom - top <= k) return;
    const bool up = rng() % 2;
    // The rows are read from a copy, because a downward shift would otherwise read rows it has
    // already replaced.
    Grid before = g;
    for (int r = top; r <= bottom; ++r) {
        const int from = up ? r + k : r - k;
        for (int c = 0; c < g.cols; ++c)
            g.at(r, c) = from >= top && from <= bottom
                             ? before.at(from, c)
                             : Cell{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    }
    // Flipping one bit in each half of the attribute changes both colours, so this cell always
    // differs from what the shift put there.
    g.at(static_cast<int>(rng() % g.rows), static_cast<int>(rng() % g.cols)).attr ^= 0x11;
}

TEST(Renderer, AScrolledPageMovesItsRowsAndWritesTheRest) {
    std::mt19937 rng(7);
    Grid g(80, 25);
    // The characters run from '!' to 'z' and are random, so rows differ and a moved row can be
    // told from the others. The colour changes at column 60, which gives moved rows more than one
    // attribute.
    auto fill_row = [&](int r) {
        for (int c = 0; c < 80; ++c)
            g.at(r, c) = Cell{static_cast<uint8_t>('!' + rng() % 90),
                              static_cast<uint8_t>(c < 60 ? 0x17 : 0x97)};
    };
    for (int r = 0; r < 24; ++r) fill_row(r);
    for (int c = 0; c < 80; ++c) g.at(24, c) = Cell{'s', 0x70};
    g.cursor_size = 25;
    render::Caps c = caps(80, 25, true);
    c.scroll = true;
    for (bool up : {true, false}) {
        SCOPED_TRACE(up);
        // Each direction starts with a fresh state and terminal, so its first draw is a full frame
        // and the grid may carry over from the previous round.
        render::State state;
        Terminal t(80, 25);
        t.apply(draw(state, g, c));
        Grid before = g;
        // The page moves by one row under a status bar that stays.
        for (int r = 0; r < 23; ++r)
            for (int col = 0; col < 80; ++col)
                if (up)
                    g.at(r, col) = before.at(r + 1, col);
                else
                    g.at(r + 1, col) = before.at(r, col);
        // The row that came in is the last page row when the page moves up and the first one when
        // it moves down.
        fill_row(up ? 23 : 0);
        g.at(24, 5).ch = 't';
        const std::string out = draw(state, g, c);
        t.apply(out);
        t.expect_shows(g);
        EXPECT_EQ(t.lines_moved, 1);
        // Rows are sent from 1, so 1;24 covers rows 0 to 23 of the page.
        EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos) << "the status bar is outside";
        // The new row is 80 characters and the status cell one, against 24 * 80 = 1920 for the
        // page, which leaves room for the sequences but not for a rewrite.
        EXPECT_LT(out.size(), 400u) << "one row and a cell, not the page";
    }
    // Without the capability the page is written again.
    render::State state;
    Terminal t(80, 25);
    c.scroll = false;
    t.apply(draw(state, g, c));
    Grid before = g;
    for (int r = 0; r < 23; ++r)
        for (int col = 0; col < 80; ++col) g.at(r, col) = before.at(r + 1, col);
    t.apply(draw(state, g, c));
    t.expect_shows(g);
    EXPECT_EQ(t.lines_moved, 0);
}

TEST(Renderer, DiffsReproduceEveryFrame) {
    // The fixed seed gives the same frames on each run, so a reported step can be reproduced.
    std::mt19937 rng(20261222);
    const int cols = 30, rows = 8;
    struct Kind {
        int term_cols;
        bool eight;
        bool truecolor;
    };
    // The width of 24 cuts the 30 grid columns, which tests clipping together with diffs; the
    // others cover eight colours and 24-bit colour.
    for (const Kind& kind : {Kind{30, false, false}, Kind{24, false, false}, Kind{30, true, false},
                             Kind{30, false, true}, Kind{24, false, true}}) {
        const int term_cols = kind.term_cols;
        const bool eight = kind.eight;
        Grid g(cols, rows);
        render::State state;
        Terminal t(term_cols, rows);
        t.eight = eight;
        for (int step = 0; step < 300; ++step) {
            // Steps 0, 17, 34 and so on touch up to 200 of the 240 cells, close to a full rewrite;
            // the steps between change at most five here.
            int changes = step % 17 == 0 ? 200 : static_cast<int>(rng() % 6);
            for (int i = 0; i < changes; ++i) {
                Cell& c = g.at(static_cast<int>(rng() % rows), static_cast<int>(rng() % cols));
                if (rng() % 2) c.ch = static_cast<uint8_t>(rng());
                // Most new attributes are 0x17, which leaves long runs of one colour with a few
                // odd cells between them.
                if (rng() % 3 == 0) c.attr = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : 0x17);
            }
            if (step % 5 == 0) shift_rows(g, rng);
            g.cursor_row = static_cast<int>(rng() % rows);
            g.cursor_col = static_cast<int>(rng() % cols);
            // The sizes are 0, 50 and 100, so the cursor is either hidden or a block, and it
            // appears and disappears between frames.
            g.cursor_size = static_cast<int>(rng() % 3) * 50;
            // Synchronized output and scrolling switch on and off while the state stays the same,
            // so a diff must hold whatever the previous frame was drawn with.
            render::Caps c = caps(term_cols, rows, step % 2 == 0);
            if (eight) c.colours = 8;
            c.truecolor = kind.truecolor;
            c.scroll = step % 3 != 0;
            t.apply(draw(state, g, c));
            t.expect_shows(g);
            // Stops at the first bad step: later diffs start from a screen that is already wrong
            // and would only repeat the failure.
            if (HasFailure())
                FAIL() << "step " << step << " terminal width " << term_cols
                       << (eight            ? " eight"
                           : kind.truecolor ? " 24-bit"
                                            : "");
        }
        // The count adds up over the 300 steps. Without this check the test would also pass if the
        // renderer rewrote the rows and never moved them.
        EXPECT_GT(t.lines_moved, 0) << "some frames should have moved rows";
    }
}

} // namespace

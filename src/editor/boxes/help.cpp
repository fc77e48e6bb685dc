/*
 * Shows two pages of help as dialogs whose buttons stand for keys, then runs the command of the
 * key chosen. ShowHelp dims the editor and has run_help_page build a box from one table at a time,
 * going round while the answer is a page key. Another key ends the loop: it opens About, goes to
 * Dispatch, or does nothing for Esc. help_page_rows and help_page_aliases hand out the same
 * tables, so the boxes and other users read one source. About and InfoLines both walk info_lines
 * and move its current position.
 */
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/attributes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/boxes/help_pages.h"
#include "editor/hexedit.h"

namespace {

// In code page 437: a left-pointing triangle and a line (a backspace arrow); then an
// up-down and a left-right arrow.
const char backspace_label[] = {' ', '\x11', '\xC4', ' ', 'B', 'S', ' ', 0};
const char shift_label[] = {'S', 'h', 'f', 't', '+', '\x12', '\x1D', 0};

// A row of -1 leaves the place to the dialog. The placed rows are two apart, as a button covers
// its own row and the shadow row below.
const HelpRow help_rows[] = {
    {0x3B00, "   F1   ", "About...", -1, -1},
    {0x3C00, "F2/Ctl+J", "Goto...", -1, -1},
    {0x3D00, "F3/Ctl+F", "Search...", -1, -1},
    {0x3E00, "F4/Ctl+L", "Repeat Search", -1, -1},
    {0x3F00, "   F5   ", "Config...", -1, -1},
    {0x0010, " Ctl+P  ", "Print...", -1, -1},
    {0x0001, " Ctl+A  ", "ASCII Chart...", -1, -1},
    {0x0009, "  Tab   ", "Toggle Hex/ASCII", -1, -1},
    {0x5200, "  Ins  ", "Insert...", 2, 26},
    {0x0008, backspace_label, "Undo Edits", 4, 26},
    {0x3B00, shift_label, "Mark Block", 6, 26},
    {0x0003, " Ctl+C ", "Copy Block", 8, 26},
    {0x0018, " Ctl+X ", "Cut Block", 10, 26},
    {0x0016, " Ctl+V ", "Paste Block", 12, 26},
    {0x1F00, " Alt+S ", "Save", 14, 26},
    {0x001B, "Esc/Alt+X", "Exit", 16, 29},
};

// The second key on a label answers as the first: Ctl+J (0x000A) comes back as F2 (0x3C00), and
// Alt+X (0x2D00) as Esc.
const DialogAlias help_aliases[] = {
    {0x000A, 0x3C00},
    {0x0006, 0x3D00},
    {0x000C, 0x3E00},
    {0x2D00, 0x001B},
};

// The second page: the keys beyond the first page's commands, in its style; wider, for a
// second column of them.
constexpr uint16_t more_width = 74;
// The placed rows need not be in screen order, but no two may share a place. Of the even rows 2 to
// 16 in column 50, only 14 is free.
const HelpRow more_rows[] = {
    {key::alt_z, " Alt+Z  ", "Undo", -1, -1},
    {key::alt_y, " Alt+Y  ", "Redo", -1, -1},
    {key::shift_f4, "Shft+F4 ", "Search Back", -1, -1},
    {key::alt_r, " Alt+R  ", "Replace...", -1, -1},
    {key::alt_i, " Alt+I  ", "Inspector...", -1, -1},
    {key::shift_f2, "Shft+F2 ", "Save", -1, -1},
    {key::ctrl_z, " Ctl+Z  ", "Suspend", -1, -1},
    {key::alt_t, " Alt+T  ", "Insert Typed...", -1, -1},
    {key::alt_c, " Alt+C ", "Copy Text...", 4, 26},
    {key::alt_h, " Alt+H ", "Checksums", 8, 26},
    {key::alt_f, " Alt+F ", "Fill Block...", 12, 26},
    {key::alt_d, " Alt+D ", "Delete Bytes", 14, 26},
    {key::alt_n, " Alt+N ", "Find Number...", 12, 50},
    {key::alt_a, " Alt+A ", "Find All...", 16, 50},
    {key::page_up, " PgUp  ", "Help Page 1", 2, 26},
    {key::alt_v, " Alt+V ", "Layout", 6, 26},
    {key::alt_e, " Alt+E ", "Encoding", 10, 26},
    {key::alt_b, " Alt+B ", "Bookmark...", 4, 50},
    {key::alt_l, " Alt+L ", "Bookmarks...", 8, 50},
    {key::alt_o, " Alt+O ", "Compare...", 2, 50},
    {key::f6, "   F6  ", "Next Diff", 6, 50},
    {key::shift_f6, "Shft+F6", "Prev Diff", 10, 50},
    {0x001B, "Esc/Alt+X", "Exit", 16, 29},
};

// Alt+X becomes Esc here too, so ShowHelp sees one code for leaving, whichever page is open.
const DialogAlias more_aliases[] = {
    {0x2D00, 0x001B},
};

// While the first page is open, the status row below the dimmed page tells how to reach the
// second; the box itself stays as it always was.
class PageHint {
  public:
    PageHint(int row, int columns, uint8_t attr)
        : row(static_cast<uint16_t>(row)), columns(static_cast<uint16_t>(columns)), attr(attr),
          dimmed(static_cast<size_t>(columns)) {
        // Must run after DimPage, so that the cells saved are the dimmed ones. The this-> picks
        // the narrowed members over the int parameters of the same names.
        con_get_cells(this->row, 0, this->columns, 1, dimmed.data());
    }
    // Puts the saved row back before anything else, so a call gives the same result whatever the
    // row showed before, and Show(false) is a plain restore.
    void Show(bool shown) {
        con_put_cells(row, 0, columns, 1, dimmed.data());
        if (!shown) return;
        con_write_text(row, 0, std::string(columns, ' ').c_str());
        con_fill_attr(row, 0, columns, 1, attr);
        con_write_text(row, 1, "PgDn or Shift+F1 shows Help page 2");
    }

  private:
    uint16_t row, columns;
    uint8_t attr;
    std::vector<Cell> dimmed;
};

// The array references let the compiler deduce both table sizes, so a row can be added without a
// count to update. The key starts at 0, which ShowHelp treats as nothing chosen.
template <size_t Rows, size_t Aliases>
uint16_t run_help_page(const char* title, const HelpRow (&rows)[Rows],
                       const DialogAlias (&aliases)[Aliases],
                       std::initializer_list<DialogAlias> turns, uint16_t width = 49) {
    Dialog box;
    box.SetTitle(title);
    // Each button takes its row and the shadow row under it.
    int height = 18;
    // Both tables reach row 16 at most, and 16 + 2 is the 18 set above; a button on row 18 would
    // raise the height to 20.
    for (const HelpRow& r : rows) height = std::max(height, r.row + 2);
    box.SetSize(width, static_cast<uint16_t>(height));
    for (const HelpRow& r : rows) {
        if (r.row < 0)
            box.AddButton(r.key, r.label, r.text);
        else
            box.AddButtonAt(r.key, r.label, r.text, r.row, r.column);
    }
    for (const DialogAlias& a : aliases) box.AddKeyAlias(a.key, a.result);
    // The page-turning keys are aliased to a page key, which is what keeps the loop in ShowHelp
    // going.
    for (const DialogAlias& t : turns) box.AddKeyAlias(t.key, t.result);
    uint16_t key = 0;
    box.Run(&key);
    return key;
}

} // namespace

// A page other than 1 gives the second table. The span views a static array, so it stays valid for
// the whole run.
std::span<const HelpRow> help_page_rows(int page) {
    if (page == 1) return help_rows;
    return more_rows;
}

std::span<const DialogAlias> help_page_aliases(int page) {
    if (page == 1) return help_aliases;
    return more_aliases;
}

DispatchResult HexEdit::Help() {
    return ShowHelp(false);
}

// The first key is made up: it is the one that turns to the wanted page, so the first pass of the
// loop opens that page with no special case.
DispatchResult HexEdit::ShowHelp(bool second_page) {
    DimPage();
    // PgDn and PgUp turn between the pages; the first page looks as it always did.
    uint16_t key = second_page ? key::page_down : key::page_up;
    PageHint hint(view.StatusRow(), view.ShownCols(), Attr(attr::status_bar));
    while (key == key::page_down || key == key::page_up) {
        hint.Show(key == key::page_up);
        if (key == key::page_up)
            // Shift+F1 too, as it shows the second page from the editor.
            key =
                run_help_page("Nibla/32 Help", help_rows, help_aliases,
                              {{key::page_down, key::page_down}, {key::shift_f1, key::page_down}});
        else
            key = run_help_page("Nibla/32 Help 2", more_rows, more_aliases,
                                {{key::page_up, key::page_up}}, more_width);
    }
    // The hint has to go before About opens, as the page stays dimmed behind that box.
    hint.Show(false);
    if (key == 0x3B00) About();
    UndimPage();
    // About has already been shown by now, so F1 must not reach Dispatch as well.
    if (key == 0 || key == 0x001B || key == 0x3B00) return DispatchResult::go_on;
    Key chosen{key};
    // Runs after UndimPage, so a command that opens a box of its own starts from an undimmed page.
    return Dispatch(&chosen);
}

void HexEdit::About() {
    Dialog box;
    box.SetTitle("About Nibla/32");
    if (info_lines.First() == 0) {
        // First has already made a line current, so the body runs before Next is asked for
        // another.
        do box.AddLine(static_cast<const char*>(info_lines.Current()));
        while (info_lines.Next() == 0);
    }
    box.AddButton(0x001B, "Esc", "Return to Nibla/32");
    uint16_t key = 0;
    box.Run(&key);
}

// Copies the lines into strings of their own. It moves the same current position as About, so it
// must not be called inside another walk of info_lines.
std::vector<std::string> HexEdit::InfoLines() {
    std::vector<std::string> lines;
    if (info_lines.First() == 0) {
        do lines.emplace_back(static_cast<const char*>(info_lines.Current()));
        while (info_lines.Next() == 0);
    }
    return lines;
}

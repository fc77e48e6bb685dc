/*
 * Asks for a search string in a dialog, finds it from the cursor and moves there, or tells that it
 * was not found. Search repeats the last search or runs AskSearchString, which draws the box and
 * leaves the typing to EditSearchString. The string lives in search_text and search_len, with
 * search_open marking the bits of each byte that may hold anything; SearchMask turns these into
 * the bits that must match. SetSearchBytes and SetSearchMask load the same state without the box,
 * and RefuseOpenString stops a string without a fixed byte.
 */
#include <algorithm>
#include <cstring>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "editor/search/byte_field.h"
#include "editor/search/find_bytes.h"

namespace {

keyboard kb;

constexpr int char_row = 3;
constexpr int first_hex_row = 5;
// Beside the last button: where a refused key is told.
constexpr int refused_row = 15;
constexpr int refused_column = 18;

// The Case Sensitive answer: Yes when the case counts.
void show_answer(const ByteField& field, int ignore_case) {
    field.text(11, 27, ignore_case ? "No " : "Yes");
    field.fill(11, 27, 3, 1, box_colour::answer);
}

} // namespace

// A repeat of 1 takes the last string, or the last number while number_active holds, without
// asking; with no string to repeat, the box opens all the same.
void HexEdit::Search(int repeat, bool backward) {
    if (repeat == 1 && number_active && search_len != 0) {
        SearchNumber(backward);
        return;
    }
    // A string typed anew is the box's own.
    number_active = false;
    FieldsAnswer answer = FieldsAnswer::enter;
    bool ask = repeat != 1 || search_len == 0;
    // A string refused is asked for again.
    for (; ask; ask = answer != FieldsAnswer::esc && search_len != 0 && RefuseOpenString())
        answer = AskSearchString();
    // The loop has tested a string typed in the box; this test is for a repeated one, which did
    // not pass through the loop.
    if (answer == FieldsAnswer::esc || search_len == 0 || RefuseOpenString()) return;

    file_offset at = CursorOffset();
    // Both finders return 0 on a hit and leave its offset in at.
    if ((backward ? FindStringBackward(&at, doc.Stream()) : FindString(&at, doc.Stream())) == 0) {
        GotoOffset(at);
        return;
    }
    TellNotFound();
}

void HexEdit::TellNotFound() {
    DimPage();
    Dialog box;
    box.SetTitle("String Not Found");
    // The string as the character pane shows it, open bytes as the placeholder.
    uint8_t shown[sizeof search_text];
    for (int i = 0; i < search_len; ++i)
        shown[i] = search_open[i] ? ByteField::placeholder : shown_glyph(encoding, search_text[i]);
    box.AddPaddedLine(shown, search_len);
    box.AddButton(13, "Enter", "OK");
    box.AddKeyAlias(27, 13);
    uint16_t chosen = 0;
    box.Run(&chosen);
    UndimPage();
}

FieldsAnswer HexEdit::AskSearchString() {
    Dialog box;
    box.SetTitle("Search");
    box.AddLine("Search For:");
    for (int i = 0; i < 5; ++i) box.AddLine("                                      ");
    box.AddButton(9, " Tab ", "Toggle Hex/ASCII");
    box.AddButton(0x2E00, "Alt C", "Case Sensitive?: No");
    box.AddButton(13, "Enter", "Search");
    box.AddButton(27, " Esc ", "Cancel");
    box.AddTypedRow(char_row);
    DimPage();
    box.Show();
    int32_t top_row = 0, left_column = 0;
    uint16_t width = 0, height = 0;
    // Esc is the answer until the box has given its frame, so a box that cannot counts as
    // canceled.
    FieldsAnswer answer = FieldsAnswer::esc;
    if (box.GetFrame(&top_row, &left_column, &width, &height) == BoxResult::done) {
        box.DrawAttr(char_row, ByteField::column, ByteField::max_bytes, 1, box_colour::field);
        box.DrawAttr(first_hex_row, ByteField::column, ByteField::max_bytes, 3, box_colour::field);
        answer = EditSearchString(top_row, left_column, &box);
    }
    box.Hide();
    UndimPage();
    return answer;
}

FieldsAnswer HexEdit::EditSearchString(int32_t top_row, int32_t left_column, const Dialog* box) {
    // Backspace blanks two cells of the character row: the byte's and the one after it,
    // where a half-typed byte that was taken back may still show.
    const ByteField field{top_row,     left_column, char_row, first_hex_row, search_text,
                          &search_len, "  ",        encoding, search_open,   box};
    con_cursor_shape(25);
    show_answer(field, ignore_case);
    for (int i = 0; i < search_len; ++i) field.byte(i, search_text[i]);
    // The box types into the pane the editor is in, and leaves the editor in the one it ends in.
    FieldEntry entry{view.pane()};
    field.end(entry);

    uint8_t half = 0;
    bool refused = false;
    for (;;) {
        const uint16_t key = kb.get_key().code;
        // A refusal stays on show until the next key, whichever it is.
        if (refused) {
            field.text(refused_row, refused_column, "                    ");
            refused = false;
        }
        if (key == 13 || key == 27) {
            // The half-typed byte belongs to the box; the editor resumes on a whole byte.
            view.SetPane(entry.pane);
            // Both keys clear the entry just past the string, so search_open needs room for one
            // more than search_len.
            search_open[search_len] = 0;
            return static_cast<FieldsAnswer>(key);
        }
        if (key == 0x2E00) {
            // Changed at once in the editor's own setting, so Esc does not take it back.
            ignore_case = !ignore_case;
            show_answer(field, ignore_case);
            field.end(entry);
        } else if (key == 9) {
            entry = FieldEntry{entry.pane == Pane::ascii ? Pane::hex : Pane::ascii};
            field.end(entry);
        } else if (field.key(key, &entry, &half)) {
            field.end(entry);
        } else if (ByteField::refused_in_hex(key, entry)) {
            field.text(refused_row, refused_column, ByteField::refused_text);
            refused = true;
            field.end(entry);
        }
    }
}

// Longer input is cut to one byte less than search_text holds. The old string is zeroed before the
// copy, so bytes must not be a view of search_text itself.
void HexEdit::SetSearchBytes(std::span<const uint8_t> bytes) {
    const size_t n = std::min(bytes.size(), sizeof search_text - 1);
    std::memset(search_text, 0, sizeof search_text);
    std::memset(search_open, 0, sizeof search_open);
    number_active = false;
    // An empty span may have a null pointer, which memcpy must not get even for a count of zero.
    if (n != 0) std::memcpy(search_text, bytes.data(), n);
    search_len = static_cast<uint8_t>(n);
}

// SetSearchBytes goes first because it clears search_open. Bytes beyond the end of open stay fully
// fixed, and open bits are zeroed in the text: 0x4F with open 0x0F is stored as 0x40.
void HexEdit::SetSearchMask(std::span<const uint8_t> bytes, std::span<const uint8_t> open) {
    SetSearchBytes(bytes);
    for (size_t i = 0; i < search_len && i < open.size(); ++i) {
        search_open[i] = open[i];
        search_text[i] = static_cast<uint8_t>(search_text[i] & ~open[i]);
    }
}

bool HexEdit::SearchMasked() const {
    for (int i = 0; i < search_len; ++i)
        if (search_open[i] != 0) return true;
    return false;
}

// The complement of the open bits: open 0x0F gives mask 0xF0, a fixed byte 0xFF. Only search_len
// entries are written, so the caller's array must hold that many.
void HexEdit::SearchMask(uint8_t* mask) const {
    for (int i = 0; i < search_len; ++i) mask[i] = static_cast<uint8_t>(~search_open[i]);
}

// True means the string was refused and the user has been told. An empty string gives false, so
// callers test search_len themselves.
bool HexEdit::RefuseOpenString() {
    uint8_t mask[36];
    SearchMask(mask);
    if (search_len == 0 || has_fixed_byte(mask, search_len)) return false;
    DimPage();
    Dialog box;
    box.SetTitle("Search");
    box.AddLine("A search needs at least one fixed byte");
    box.AddButton(key::enter, "Enter", "OK");
    box.AddKeyAlias(key::esc, key::enter);
    uint16_t chosen = 0;
    box.Run(&chosen);
    UndimPage();
    return true;
}

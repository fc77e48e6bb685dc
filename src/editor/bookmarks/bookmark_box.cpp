/*
 * Connects the editor to its bookmarks: loads and stores them for the open file, moves them along
 * with edits, and offers the boxes to set, remove and list them. LoadBookmarks fixes
 * bookmark_store, the path that StoreBookmarks later writes to, and bookmarks_on_disk records
 * whether a store is there. Changes made in the boxes go to the list first and then through
 * StoreBookmarks, which holds back while a work file exists.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "platform/files.h"

namespace {

keyboard kb;

constexpr uint8_t row_colour = box_colour::button_text;
constexpr uint8_t selected_colour = box_colour::key_label;

} // namespace

uint8_t bookmark_attr(uint8_t attr) {
    // The byte keeps its own foreground on a cyan ground, unless it is cyan already.
    uint8_t foreground = attr & 0x0F;
    // The mask ignores the bright bit, so 3 and 0x0B both turn white: 0x1B gives 0x3F, while 0x1E
    // gives 0x3E.
    if ((foreground & 0x07) == 3) foreground = 0x0F;
    return static_cast<uint8_t>(0x30 | foreground);
}

void HexEdit::LoadBookmarks(bool told) {
    // Cleared first, because a failed read or Parse adds nothing: the file then starts with no
    // bookmarks rather than those of the file before it.
    bookmarks.Clear();
    bookmarks_on_disk = false;
    // Empty when the real path or the state folder is not known; StoreBookmarks then returns at
    // once.
    bookmark_store = bookmark_store_path(bookmark_real_path(doc.Name()));
    std::string text;
    uint64_t size = 0;
    int64_t modified = 0;
    if (!read_bookmark_text(bookmark_store, &text) ||
        !bookmarks.Parse(text, bookmark_real_path(doc.Name()), &size, &modified))
        return;
    bookmarks_on_disk = true;
    const platform::FileId now = platform::identify_path(doc.Name());
    // The size or the modification time differing is enough. Discarded passes false for told and
    // so reloads without this message.
    if (told && now.valid && (now.size != size || now.modified != modified)) {
        DimPage();
        Tell("Bookmarks", "This file changed since its bookmarks were set");
        UndimPage();
        // Told once: the bookmarks now belong to the file as it is.
        StoreBookmarks();
    }
}

void HexEdit::StoreBookmarks() {
    // While a work file holds the edit, the offsets are the work file's; the save stores them.
    if (doc.WorkName()[0] || bookmark_store.empty()) return;
    // An empty list is still written over an existing store, or the last bookmark removed would
    // come back at the next load. A file that never had bookmarks gets no store.
    if (bookmarks.Empty() && !bookmarks_on_disk) return;
    const platform::FileId now = platform::identify_path(doc.Name());
    const std::string text = bookmarks.Text(bookmark_real_path(doc.Name()), now.size, now.modified);
    // Without a valid identity the size and time in the text mean nothing, so it is not written
    // and the failure is told instead.
    if (now.valid && store_bookmark_text(bookmark_store, text) == StoreResult::stored) {
        bookmarks_on_disk = true;
        return;
    }
    if (bookmark_store_told) return;
    // While this is set, later failures pass silently, so the message does not return with each
    // bookmark change.
    bookmark_store_told = true;
    // With progress set the page is left as it is. The result is kept so that DimPage and
    // UndimPage stay paired.
    const bool dimmed = progress == nullptr;
    if (dimmed) DimPage();
    Tell("Bookmarks", "Unable to store the bookmarks", bookmark_store.c_str());
    if (dimmed) UndimPage();
}

void HexEdit::LengthChanged(file_offset at, file_offset removed, file_offset added) {
    bookmarks.Follow(at, removed, added);
}

// Has an effect once the work file's name is gone; until then StoreBookmarks returns without
// writing.
void HexEdit::Saved() {
    StoreBookmarks();
}

void HexEdit::Discarded() {
    // What moved with the dropped edits is back where the store has it.
    LoadBookmarks(false);
}

void HexEdit::BookmarkHere() {
    const file_offset offset = CursorOffset();
    // The end position holds no byte to mark.
    if (offset >= doc.Size()) return;
    const Bookmark* mark = bookmarks.Find(offset);
    // The box edits this copy, so Cancel leaves the bookmark's own note untouched.
    char note[Bookmarks::note_room + 1] = {};
    if (mark) std::snprintf(note, sizeof note, "%s", mark->note.c_str());
    DimPage();
    Dialog box;
    box.SetTitle("Bookmark");
    box.AddLine("Note:                                                             ");
    box.AddButton(key::enter, "Enter", "Set");
    // Offered for an existing bookmark alone, so the Remove answer below has something to remove.
    if (mark) box.AddButton(key::del, " Del ", "Remove");
    box.AddButton(key::esc, " Esc ", "Cancel");
    box.SetField(2, 7, Bookmarks::note_room, note, nullptr);
    // Stands when Run cannot show the box, which then counts as Cancel.
    uint16_t answer = key::esc;
    box.Run(&answer);
    UndimPage();
    if (answer == key::enter)
        bookmarks.Set(offset, note);
    else if (answer == key::del)
        bookmarks.Remove(offset);
    else
        return;
    StoreBookmarks();
}

void HexEdit::ListBookmarks() {
    if (bookmarks.Empty()) {
        DimPage();
        Tell("Bookmarks", "No bookmarks are set");
        UndimPage();
        return;
    }
    const int offset_width = DumpWidth();
    // One space, the offset, two spaces, the note and one space at the end: 8 digits give 1 + 8 +
    // 2 + 60 + 1 = 72.
    const int row_width = offset_width + 4 + static_cast<int>(Bookmarks::note_room);
    DimPage();
    Dialog box;
    box.SetTitle("Bookmarks");
    const std::string blank(static_cast<size_t>(row_width), ' ');
    // As many as the window shows of the grid has rows for, with the title and the buttons.
    const int room = std::max(std::min(view.Rows(), view.ShownRows()) - 11, 1);
    const int shown = std::min(static_cast<int>(bookmarks.All().size()), room);
    for (int i = 0; i < shown; ++i) box.AddLine(blank.c_str());
    box.AddButton(key::enter, "Enter", "Go");
    box.AddButton(key::del, " Del ", "Remove");
    box.AddButton(key::esc, " Esc ", "Close");
    box.Show();
    // Stands for no choice; Esc and an emptied list leave it so, and the cursor stays where it is.
    file_offset chosen = UINT64_MAX;
    bool changed = false;
    // The frame's position is not needed; the result alone decides whether the key loop may run.
    if (box.GetFrame(nullptr, nullptr, nullptr, nullptr) == BoxResult::done) {
        int selection = 0, first = 0;
        for (;;) {
            const auto& all = bookmarks.All();
            const int count = static_cast<int>(all.size());
            if (count == 0) break;
            // The keys below move selection without checking the ends; this brings it back each
            // round. After removing the last of five, selection 4 becomes 3.
            selection = std::clamp(selection, 0, count - 1);
            // Scrolls just far enough to keep the selection in view: with 5 rows, selection 7 and
            // first 0, first becomes 3 and rows 3 to 7 show.
            first = std::clamp(first, std::max(selection - shown + 1, 0), selection);
            for (int i = 0; i < shown; ++i) {
                // Through the box, on its own line rows: cut at the window's edge, never
                // carried onto the next row.
                const int32_t y = 2 + i;
                std::string text = blank;
                if (first + i < count) {
                    const Bookmark& b = all[static_cast<size_t>(first + i)];
                    char place[24];
                    std::snprintf(place, sizeof place, " %0*llx  ", offset_width,
                                  static_cast<unsigned long long>(b.offset));
                    text = place + b.note;
                    // Padded to full width so that a shorter note wipes out what the row held
                    // before.
                    text.resize(blank.size(), ' ');
                }
                box.DrawText(y, 1, text.c_str());
                box.DrawAttr(y, 1, row_width, 1,
                             first + i == selection ? selected_colour : row_colour);
            }
            const uint16_t code = kb.get_key().code;
            if (code == key::esc) break;
            if (code == key::enter) {
                chosen = all[static_cast<size_t>(selection)].offset;
                break;
            }
            if (code == key::del) {
                bookmarks.Remove(all[static_cast<size_t>(selection)].offset);
                changed = true;
            } else if (code == key::up) {
                --selection;
            } else if (code == key::down) {
                ++selection;
            } else if (code == key::page_up) {
                selection -= shown;
            } else if (code == key::page_down) {
                selection += shown;
            } else if (code == key::home) {
                selection = 0;
            } else if (code == key::end) {
                selection = count - 1;
            }
        }
    }
    box.Hide();
    UndimPage();
    // Several removals cost one write. It comes after UndimPage because StoreBookmarks may dim the
    // page for a message of its own.
    if (changed) StoreBookmarks();
    if (chosen != UINT64_MAX) GotoOffset(chosen);
}

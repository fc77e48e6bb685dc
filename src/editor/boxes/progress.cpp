/*
 * Manages the single progress box held in progress, and shows short messages. Opening closes a box
 * still up before making another, UpdateProgress paints over the open one, and CloseProgress hides
 * and deletes it. When memory runs out progress stays null, and updating or closing then does
 * nothing.
 */
#include <cstdio>
#include <new>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/hexedit.h"
#include "util/shown_text.h"

namespace {

Dialog* new_progress(const char* title) {
    Dialog* box = new (std::nothrow) Dialog;
    if (box) box->SetTitle(title);
    return box;
}

void show_progress(Dialog* box) {
    box->AddLine("          0%        ");
    box->Show();
}

} // namespace

void HexEdit::OpenProgress(const char* title) {
    CloseProgress();
    progress = new_progress(title);
    if (!progress) return;
    progress->AddButton(key::esc, "Esc", "Abort");
    show_progress(progress);
}

void HexEdit::OpenProgressNoAbort(const char* title) {
    CloseProgress();
    progress = new_progress(title);
    if (progress) show_progress(progress);
}

void HexEdit::UpdateProgress(uint32_t percent) {
    int32_t row, column;
    uint16_t width, height;
    if (!progress || progress->GetFrame(&row, &column, &width, &height) != BoxResult::done) return;
    if (percent > 100) percent = 100;
    char text[8];
    // The percentage is capped at 100 and padded to three places, so each text is four characters
    // and covers the last one completely.
    std::snprintf(text, sizeof text, "%3u%%", percent);
    const uint16_t line = static_cast<uint16_t>(row + 2);
    con_write_text(line, static_cast<uint16_t>(column + 9), text);
    // Each of the 20 cells stands for 5 percent. At 50 the cells 0 to 10 are coloured, and at 0
    // the first one already is.
    for (uint32_t i = 0; i < 20; ++i)
        con_write_attr(line, static_cast<uint16_t>(column + 1 + static_cast<int32_t>(i)),
                       i * 5 <= percent ? box_colour::bar_done : box_colour::body);
}

void HexEdit::CloseProgress() {
    if (!progress) return;
    progress->Hide();
    delete progress;
    progress = nullptr;
}

void HexEdit::Tell(const char* title, const char* line, const char* name) {
    Dialog box;
    box.SetTitle(title);
    box.AddLine(line);
    if (name) box.AddLine(glyph_text(name).c_str());
    box.AddButton(key::enter, "Enter", "OK");
    uint16_t answer = 0;
    box.Run(&answer);
}

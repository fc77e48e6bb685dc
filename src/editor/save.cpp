#include <cstdio>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/chunk_copy.h"
#include "editor/hexedit.h"
#include "platform/file_io.h"

namespace {

// The box that ends a save which could not put the work file over the user's file.
void build_failure(Dialog& box, const char* first_line, const char* file_name,
                   const char* work_name) {
    box.SetTitle("Save");
    box.AddLine(first_line);
    box.AddLine(file_name);
    box.AddLine("Work can be recoverd in");
    box.AddLine(work_name);
    box.AddButton(key::enter, "Enter", "Exit Nibla/32");
}

} // namespace

int HexEdit::WriteChanges(const char* name) {
    // Drops what stdio read ahead, so the page is read again from the file itself.
    std::fflush(file);
    int32_t written = 0;
    bool ok = true;
    if (changes.Count() != 0 && changes.First() == 0) {
        do {
            ChangeRecord rec;
            changes.CopyCurrent(&rec);
            // Written past stdio: a byte that could not be written is not left in a buffer
            // that a later close or discard would still put on disk.
            if (!platform::write_at(file, &rec.new_byte, 1, rec.offset)) {
                ok = false;
                break;
            }
            ++written;
        } while (changes.Next() == 0);
    }
    if (written > 0 && !platform::sync(file)) {
        ok = false;
        written = 0;
    }
    for (int32_t i = 0; i < written; ++i) {
        changes.First();
        changes.RemoveCurrent();
    }
    // What was written is the file's own content now, not a change to undo.
    if (ok || written > 0) history.Clear();
    if (ok) return 0;
    Tell("Save", "Unable to write this file", name);
    return -1;
}

int HexEdit::Save() {
    if (WriteChanges(work_name[0] ? work_name : file_name) != 0) return 0;
    if (!work_name[0]) return 1;
    // The work file is the only copy while the user's file is rewritten.
    if (!platform::sync(file)) {
        Tell("Save", "Unable to write this file", work_name);
        return 0;
    }

    Dialog open_failure;
    build_failure(open_failure, "Unable to open this file", file_name, work_name);
    ChunkCopy copy(*this, false);
    FILE* out = open_stream(file_name, "wb");
    if (!out) Abort(&open_failure, nullptr);
    OpenProgressNoAbort("Saving Work File...");
    fseeko(file, 0, SEEK_SET);
    copy.Phase(file, out, ChunkCopy::to_end, 0, file_size);
    bool ok = copy.Result() == copy_done;
    ok = ok && std::fflush(out) == 0;
    ok = ok && platform::sync(out);
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        Dialog write_failure;
        build_failure(write_failure, "Unable to write this file", file_name, work_name);
        Abort(&write_failure, nullptr);
    }

    std::fclose(file);
    file = open_stream(file_name, "rb+");
    if (!file) Abort(&open_failure, nullptr);
    std::remove(work_name);
    work_name[0] = 0;
    CloseProgress();
    return 1;
}

void HexEdit::KeepCursorInFile() {
    if (CursorOffset() <= file_size) return;
    // The discarded copy was longer: the cursor goes to the end position.
    const file_offset at = file_size - top;
    cursor_row = static_cast<int32_t>(at / static_cast<file_offset>(bytes_per_row));
    cursor_col = static_cast<int32_t>(at % static_cast<file_offset>(bytes_per_row));
}

int HexEdit::ConfirmSave() {
    EraseCursor();
    con_dim_screen();
    Dialog box;
    box.SetTitle("Confirm Save");
    box.AddLine("  Would you like to save");
    box.AddLine("      these changes?    ");
    box.AddButton('Y', " Y ", "Yes, save changes");
    box.AddButton('N', " N ", "No, discard changes");
    box.AddButton(key::esc, "Esc", "Cancel");
    box.AddKeyAlias(key::enter, 'Y');
    uint16_t answer = key::esc;
    box.Run(&answer);
    if (answer >= 'a' && answer <= 'z') answer = static_cast<uint16_t>(answer - 0x20);

    // A save that could not write everything counts as not done: nothing may be dropped.
    if (answer == 'Y' && !Save()) answer = key::esc;
    con_undim_screen();

    if (answer == 'N') {
        if (work_name[0]) {
            std::fclose(file);
            file = open_stream(file_name, "rb+");
            if (!file) {
                Dialog failure;
                failure.SetTitle("Save");
                failure.AddLine("Unable to open this file");
                failure.AddLine(file_name);
                failure.AddButton(key::enter, "Enter", "Exit Nibla/32");
                Abort(&failure, nullptr);
            }
            std::remove(work_name);
            work_name[0] = 0;
            fseeko(file, 0, SEEK_END);
            file_size = static_cast<file_offset>(ftello(file));
            if (top >= file_size && file_size > 0) {
                // Also when the page began exactly at the old end: a page without bytes.
                top = file_size - 1;
                top -= top % static_cast<file_offset>(bytes_per_row);
            } else if (file_size == 0) {
                top = 0;
            }
        }
        changes.Clear();
        history.Clear();
        KeepCursorInFile();
    }
    if (answer == 'Y' || answer == 'N') {
        ReloadPage();
        DrawPage();
    }
    DrawCursor();
    return answer;
}

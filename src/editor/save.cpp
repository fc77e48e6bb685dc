#include <cerrno>
#include <cstdio>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/chunk_copy.h"
#include "editor/hexedit.h"
#include "util/shown_text.h"
#include "platform/file_io.h"
#include "platform/signals.h"

namespace {

// The box that ends a save which could not put the work file over the user's file.
void build_failure(Dialog& box, const char* first_line, const char* file_name,
                   const char* work_name) {
    box.SetTitle("Save");
    box.AddLine(first_line);
    box.AddLine(glyph_text(file_name).c_str());
    box.AddLine("Work can be recoverd in");
    box.AddLine(glyph_text(work_name).c_str());
    box.AddButton(key::enter, "Enter", "Exit Nibla/32");
}

// The box that ends the editor when the saved file cannot be opened again as its stream.
void build_reopen_failure(Dialog& box, const char* file_name) {
    box.SetTitle("Save");
    box.AddLine("Unable to open this file");
    box.AddLine(glyph_text(file_name).c_str());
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

bool HexEdit::FileIsAsLeft() const {
    const platform::FileId now = platform::identify_path(file_name);
    return platform::same_file(now, disk_file) && now.size == disk_file.size;
}

int HexEdit::Save() {
    if (changes.Count() == 0 && !work_name[0]) return 1;
    // Another program truncated, deleted or replaced the file: writing now would extend it
    // with zeros or go into a file nobody sees.
    if (!FileIsAsLeft()) {
        Tell("Save", "This file was changed by another program", file_name);
        return 0;
    }
    if (work_name[0]) return SaveWorkFile();
    if (WriteChanges(file_name) != 0) return 0;
    disk_file = platform::identify_open(file);
    return 1;
}

int HexEdit::SaveWorkFile() {
    FILE* work = file;
    if (!platform::prepare_replace(work, file_name)) return SaveInPlace();
    if (WriteChanges(work_name) != 0) return 0;
    OpenProgressNoAbort("Saving Work File...");
    con_present();
    if (!platform::sync(work)) {
        last_error = errno;
        CloseProgress();
        Tell("Save", "Unable to write this file", work_name);
        return 0;
    }
    // Only the moment of the rename is kept from a signal, so that what it says is true.
    platform::hold_end_signals();
    const bool replaced =
        platform::replace(&file, work_name, file_name) == platform::Replaced::done;
    if (replaced) {
        // The stream is the user's file now.
        work_name[0] = 0;
        NoteWorkFile();
        disk_file = platform::identify_open(file);
    }
    platform::release_end_signals();
    if (!file) {
        // The stream had to be closed for the rename and could not be opened again.
        CloseProgress();
        Dialog failure;
        if (replaced) {
            build_reopen_failure(failure, file_name);
            Abort(&failure, nullptr);
        }
        build_failure(failure, "Unable to write this file", file_name, work_name);
        Abort(&failure, WorkFileNote());
    }
    if (!replaced) return SaveInPlace();
    UpdateProgress(100);
    CloseProgress();
    return 1;
}

int HexEdit::SaveInPlace() {
    const uint64_t size = file_size;
    FILE* out = open_stream(file_name, "rb+");
    if (!out) {
        last_error = errno;
        CloseProgress();
        Tell("Save", "Unable to open this file", file_name);
        return 0;
    }
    // Nothing of the file changes before the new content is sure to fit.
    if (!platform::reserve_space(out, size)) {
        last_error = errno;
        std::fclose(out);
        CloseProgress();
        Tell("Save", "Unable to make room for this file", file_name);
        return 0;
    }
    // The work file is the only whole copy while the user's file is rewritten.
    if (WriteChanges(work_name) != 0) {
        std::fclose(out);
        CloseProgress();
        return 0;
    }
    if (!platform::sync(file)) {
        last_error = errno;
        std::fclose(out);
        CloseProgress();
        Tell("Save", "Unable to write this file", work_name);
        return 0;
    }

    platform::hold_end_signals();
    if (!progress) OpenProgressNoAbort("Saving Work File...");
    bool ok;
    {
        ChunkCopy copy(*this, false);
        copy.WriteBack(out);
        fseeko(file, 0, SEEK_SET);
        copy.Phase(file, out, ChunkCopy::to_end, 0, size);
        ok = copy.Result() == copy_done && copy.Moved() == size;
    }
    ok = ok && platform::set_length(out, size);
    ok = ok && platform::sync(out);
    if (!ok) last_error = errno;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        platform::release_end_signals();
        CloseProgress();
        if (creating) return 0;
        Dialog failure;
        build_failure(failure, "Unable to write this file", file_name, work_name);
        Abort(&failure, WorkFileNote());
    }

    std::fclose(file);
    file = open_stream(file_name, "rb+");
    if (!file) {
        platform::release_end_signals();
        Dialog failure;
        build_failure(failure, "Unable to open this file", file_name, work_name);
        Abort(&failure, WorkFileNote());
    }
    std::remove(work_name);
    work_name[0] = 0;
    NoteWorkFile();
    disk_file = platform::identify_open(file);
    CloseProgress();
    platform::release_end_signals();
    return 1;
}

int HexEdit::ConfirmSave() {
    DimPage();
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
                build_reopen_failure(failure, file_name);
                Abort(&failure, nullptr);
            }
            std::remove(work_name);
            work_name[0] = 0;
            NoteWorkFile();
            disk_file = platform::identify_open(file);
            fseeko(file, 0, SEEK_END);
            file_size = static_cast<file_offset>(ftello(file));
        }
        changes.Clear();
        history.Clear();
        // The discarded copy may have been longer.
        view.KeepInFile(file_size);
    }
    if (answer == 'Y' || answer == 'N') {
        ReloadPage();
    }
    // What follows may be another box over this page, or the end of the run.
    Render();
    return answer;
}

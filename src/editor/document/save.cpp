#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/document/chunk_copy.h"
#include "editor/document/document.h"
#include "platform/file_io.h"
#include "platform/signals.h"
#include "util/shown_text.h"

namespace {

// The box that ends a save which could not put the work file over the user's file.
void build_failure(Dialog& box, const char* first_line, const char* file_name,
                   const char* work_file) {
    box.SetTitle("Save");
    box.AddLine(first_line);
    box.AddLine(glyph_text(file_name).c_str());
    box.AddLine("Work can be recoverd in");
    box.AddLine(glyph_text(work_file).c_str());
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

bool Document::WriteChanges(const char* shown_name) {
    // Drops what stdio read ahead, so the page is read again from the file itself.
    std::fflush(file);
    // Every change below this offset is in the file.
    file_offset written_below = 0;
    bool any = false;
    bool ok = true;
    uint8_t run[4096];
    PendingChanges::Position p = changes.Seek(0);
    uint64_t at = 0;
    uint8_t byte = 0;
    while (ok && changes.At(p, &at, &byte)) {
        // Neighbouring changes go in one write.
        const file_offset start = at;
        size_t n = 0;
        do {
            run[n++] = byte;
            changes.Advance(&p);
        } while (n < sizeof run && changes.At(p, &at, &byte) && at == start + n);
        // Written past stdio: a byte that could not be written is not left in a buffer
        // that a later close or discard would still put on disk.
        ok = platform::write_at(file, run, n, start);
        // A run that stopped part way is tried byte by byte, so that what reached the file
        // stops being pending and what did not stays.
        for (size_t k = 0; !ok && k < n && platform::write_at(file, run + k, 1, start + k); ++k)
            written_below = start + k + 1;
        if (ok) written_below = start + n;
        any = any || written_below > start;
    }
    if (any && !platform::sync(file)) {
        ok = false;
        any = false;
    }
    if (any) changes.EraseBefore(written_below);
    // What was written is the file's own content now, not a change to undo.
    if (ok || any) history.Clear();
    if (ok) return true;
    host.Tell("Save", "Unable to write this file", shown_name);
    return false;
}

bool Document::FileIsAsLeft() const {
    return platform::same_state(platform::identify_path(name), disk_file);
}

SaveResult Document::Save() {
    const bool work = HasUnsavedWork();
    const SaveResult result = SaveChanges();
    if (work && result == SaveResult::saved && watcher) watcher->Saved();
    return result;
}

SaveResult Document::SaveChanges() {
    if (!HasUnsavedWork()) return SaveResult::saved;
    last_error = 0;
    // Another program truncated, deleted or replaced the file: writing now would extend it
    // with zeros or go into a file nobody sees.
    if (!FileIsAsLeft()) {
        host.Tell("Save", "This file was changed by another program", name);
        return SaveResult::not_saved;
    }
    const SaveResult saved = work_name[0] ? SaveWorkFile() : SaveInFile();
    // The saved file is the base now: nothing before it can be undone.
    if (saved == SaveResult::saved) ForgetLengthSteps();
    return saved;
}

SaveResult Document::SaveInFile() {
    const bool written = WriteChanges(name);
    // Also after a failed write: what did reach the file was the editor's own doing.
    disk_file = platform::identify_open(file);
    return written ? SaveResult::saved : SaveResult::not_saved;
}

SaveResult Document::SaveWorkFile() {
    FILE* work = file;
    if (!platform::prepare_replace(work, name)) return SaveInPlace();
    if (!WriteChanges(work_name)) return SaveResult::not_saved;
    host.OpenProgressNoAbort("Saving Work File...");
    con_present();
    if (!platform::sync(work)) {
        last_error = errno;
        host.CloseProgress();
        host.Tell("Save", "Unable to write this file", work_name);
        return SaveResult::not_saved;
    }
    // Only the moment of the rename is kept from a signal, so that what it says is true.
    // The old file's blocks are freed after the save, not during the rename.
    const int old_file = platform::hold_file(name);
    platform::hold_end_signals();
    const bool replaced = platform::replace(&file, work_name, name) == platform::Replaced::done;
    if (replaced) {
        // The stream is the user's file now.
        work_name[0] = 0;
        NoteWorkFile();
        disk_file = platform::identify_open(file);
    }
    platform::release_end_signals();
    platform::release_later(old_file);
    if (!file) {
        // The stream had to be closed for the rename and could not be opened again.
        host.CloseProgress();
        Dialog failure;
        if (replaced) {
            build_reopen_failure(failure, name);
            host.Abort(&failure, nullptr);
        }
        build_failure(failure, "Unable to write this file", name, work_name);
        host.Abort(&failure, WorkFileNote());
    }
    if (!replaced) return SaveInPlace();
    host.UpdateProgress(100);
    host.CloseProgress();
    return SaveResult::saved;
}

SaveResult Document::SaveInPlace() {
    const uint64_t length = size;
    // Room that a save before gave back counts as free.
    platform::wait_released();
    FILE* out = open_stream(name, "rb+");
    if (!out) {
        last_error = errno;
        host.CloseProgress();
        host.Tell("Save", "Unable to open this file", name);
        return SaveResult::not_saved;
    }
    // The file opened by name is the one compared before the save began, still untouched.
    if (!platform::same_state(platform::identify_open(out), disk_file)) {
        std::fclose(out);
        host.CloseProgress();
        host.Tell("Save", "This file was changed by another program", name);
        return SaveResult::not_saved;
    }
    // Nothing of the file changes before the new content is sure to fit.
    if (!platform::reserve_space(out, length)) {
        last_error = errno;
        std::fclose(out);
        host.CloseProgress();
        host.Tell("Save", "Unable to make room for this file", name);
        return SaveResult::not_saved;
    }
    // The work file is the only whole copy while the user's file is rewritten.
    if (!WriteChanges(work_name)) {
        std::fclose(out);
        host.CloseProgress();
        return SaveResult::not_saved;
    }
    if (!platform::sync(file)) {
        last_error = errno;
        std::fclose(out);
        host.CloseProgress();
        host.Tell("Save", "Unable to write this file", work_name);
        return SaveResult::not_saved;
    }
    // From here a rewrite cut off by anything is found again at the next open.
    save_note.Write(name, out, work_name, file, length);
    if (!platform::claim_space(out, length)) {
        last_error = errno;
        std::fclose(out);
        save_note.Drop();
        host.CloseProgress();
        host.Tell("Save", "Unable to make room for this file", name);
        return SaveResult::not_saved;
    }

    platform::hold_end_signals();
    if (!host.ProgressShown()) host.OpenProgressNoAbort("Saving Work File...");
    bool ok;
    {
        ChunkCopy copy(*this, host, false);
        copy.WriteBack(out);
        copy.DropBehind(file);
        fseeko(file, 0, SEEK_SET);
        copy.Phase(file, out, ChunkCopy::to_end, 0, length);
        ok = copy.Result() == CopyResult::done && copy.Moved() == length;
    }
    ok = ok && platform::set_length(out, length);
    ok = ok && platform::sync(out);
    if (!ok && last_error == 0) last_error = errno;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        platform::release_end_signals();
        host.CloseProgress();
        // The note stays with the half-written file: the next open offers to finish it.
        if (creating) {
            save_note.Drop();
            return SaveResult::not_saved;
        }
        Dialog failure;
        build_failure(failure, "Unable to write this file", name, work_name);
        host.Abort(&failure, WorkFileNote());
    }
    // The new content is on disk: first the note goes, then the copy it names.
    save_note.Drop();

    std::fclose(file);
    file = open_stream(name, "rb+");
    if (!file) {
        platform::release_end_signals();
        Dialog failure;
        build_failure(failure, "Unable to open this file", name, work_name);
        host.Abort(&failure, WorkFileNote());
    }
    char saved_work[sizeof work_name];
    std::memcpy(saved_work, work_name, sizeof saved_work);
    work_name[0] = 0;
    const bool removed = RemoveWorkFile(saved_work);
    NoteWorkFile();
    disk_file = platform::identify_open(file);
    host.CloseProgress();
    platform::release_end_signals();
    if (!removed) TellLeftWorkFile("Save");
    return SaveResult::saved;
}

void Document::Discard() {
    if (work_name[0]) {
        std::fclose(file);
        file = open_stream(name, "rb+");
        if (!file) {
            Dialog failure;
            build_reopen_failure(failure, name);
            host.Abort(&failure, nullptr);
        }
        char dropped[sizeof work_name];
        std::memcpy(dropped, work_name, sizeof dropped);
        work_name[0] = 0;
        if (!RemoveWorkFile(dropped)) TellLeftWorkFile("Save");
        NoteWorkFile();
        disk_file = platform::identify_open(file);
        MeasureAgain();
        if (watcher) watcher->Discarded();
    }
    changes.Clear();
    history.Clear();
    ForgetLengthSteps();
}

#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/chunk_copy.h"
#include "editor/clip_links.h"
#include "editor/hexedit.h"
#include "platform/file_io.h"

char* HexEdit::AskFileName(const char* title) {
    Dialog box;
    box.SetTitle(title);
    box.AddLine("File:                                         ");
    box.AddButton(key::enter, "Enter", "OK");
    box.AddButton(key::esc, " Esc ", "Cancel");
    box.SetField(2, 7, 40, clip_name, nullptr);
    uint16_t answer = key::esc;
    box.Run(&answer);
    return answer == key::enter ? clip_name : nullptr;
}

// "wb" on the file being edited, or on the user's file behind a work file, would empty it.
bool HexEdit::IsEditedFile(const char* name) const {
    return platform::same_file(name, file) || platform::same_file(name, file_name);
}

int HexEdit::CopyBlockTo(FILE* clip) {
    const uint64_t length = static_cast<uint64_t>(view.BlockEnd()) - view.BlockStart() + 1;
    fseeko(file, static_cast<off_t>(view.BlockStart()), SEEK_SET);
    ChunkCopy copy(*this);
    OpenProgress("Copying to Clipboard...");
    copy.Phase(file, clip, length, 0, length, true);
    CloseProgress();
    return copy.Result();
}

void HexEdit::BlockCopy() {
    if (!view.Marking()) return;
    DimPage();
    bool stopped = false;
    if (const char* name = AskFileName("Select Copy File")) {
        const platform::BrokenPipeHeld reader_may_leave;
        const platform::WriteWaitHeld esc_stops(esc_pressed);
        char staged[sizeof work_name];
        FILE* clip = IsEditedFile(name) ? nullptr : OpenClipFile(name, staged);
        if (!clip) {
            Tell("Block Copy", "Unable to open this file", name);
        } else {
            int result = CopyBlockTo(clip);
            // Esc while a FIFO or device took nothing: stopped, as Esc between chunks.
            if (result == copy_write_failed && platform::write_given_up_by_user())
                result = copy_canceled;
            const bool closed = CloseClipFile(clip, staged, name, result != copy_write_failed);
            if (result == copy_write_failed || !closed)
                Tell("Block Copy", "Unable to write this file", name);
            else if (result == copy_read_failed)
                Tell("Block Copy", "Unable to read this file",
                     work_name[0] ? work_name : file_name);
            else if (result == copy_canceled)
                stopped = true;
        }
    }
    UndimPage();
    if (!stopped) {
        view.Unmark();
    }
}

void HexEdit::BlockCut() {
    if (view.Marking() && view.BlockStart() == 0 && view.BlockEnd() >= file_size - 1) {
        DimPage();
        Tell("Block Cut", "Unable to cut entire file.");
        UndimPage();
        return;
    }
    if (!view.Marking()) return;
    if (changes.Count() != 0) {
        const file_offset size_before = file_size;
        ConfirmSave();
        // A discarded work file leaves a file whose offsets the block no longer names.
        if (changes.Count() != 0 || file_size != size_before) return;
    }

    DimPage();
    const char* name = AskFileName("Select Cut File");
    if (!name) {
        UndimPage();
        return;
    }
    // The work file first: a cut that cannot be made must not have emptied the named file.
    const platform::BrokenPipeHeld reader_may_leave;
    // A cut file that takes nothing ends the cut with nothing cut.
    const platform::WriteWaitHeld esc_stops(esc_pressed);
    char work_file[sizeof work_name];
    FILE* work = IsEditedFile(name) ? nullptr : OpenNewWorkFile(work_file);
    char staged[sizeof work_name];
    FILE* cut = work ? OpenClipFile(name, staged) : nullptr;
    if (!cut) {
        if (work) {
            std::fclose(work);
            DropNewWorkFile(work_file);
        }
        UndimPage();
        return;
    }

    OpenProgress("Creating Work File...");
    const uint64_t size = file_size;
    int result;
    bool cut_failed = false;
    {
        ChunkCopy copy(*this);
        copy.WriteBack(work);
        fseeko(file, 0, SEEK_SET);
        copy.Phase(file, work, view.BlockStart(), 0, size);
        const int before_block = copy.Result();
        copy.Phase(file, cut, static_cast<uint64_t>(view.BlockEnd()) - view.BlockStart() + 1,
                   copy.Moved(), size);
        // The block must be safe in the cut file before it may leave the edited file.
        cut_failed = copy.Result() == copy_write_failed && before_block == copy_done;
        // Only a write that failed keeps the old file: Esc leaves what was copied, as ever.
        const bool written = copy.Result() != copy_write_failed;
        cut_failed = (!CloseClipFile(cut, staged, name, written) && copy.Result() == copy_done) ||
                     cut_failed;
        if (!cut_failed) copy.Phase(file, work, ChunkCopy::to_end, copy.Moved(), size);
        result = copy.Result();
    }
    CloseProgress();
    const bool closed = FinishWorkFile(work) == 0;

    if (cut_failed) {
        DropNewWorkFile(work_file);
        Tell("Block Cut", "Unable to write this file", name);
    } else if (result != copy_done || !closed) {
        AbandonWorkFile(work_file, closed ? result : copy_write_failed, "Block Cut",
                        "Cut Canceled");
    } else {
        SwitchToWorkFile(work_file, "Block Cut");
        GotoOffset(view.BlockStart());
        view.Unmark();
        ReloadPage();
    }
    UndimPage();
}

void HexEdit::BlockPaste() {
    if (changes.Count() != 0) {
        ConfirmSave();
        if (changes.Count() != 0) return;
    }
    DimPage();
    const char* name = AskFileName("Select Paste File");
    if (!name) {
        UndimPage();
        return;
    }
    FILE* paste = unbuffered(open_clip_name(name, "rb"));
    if (!paste) {
        Tell("Block Paste", "Unable to read this paste file", name);
        UndimPage();
        return;
    }
    fseeko(paste, 0, SEEK_END);
    const off_t measured = ftello(paste);
    fseeko(paste, 0, SEEK_SET);
    // The pasted file may not take the size past what a file offset can hold.
    const file_offset room = max_file_size - file_size;
    if (measured < 0 || static_cast<file_offset>(measured) > room) {
        Tell("Block Paste",
             measured < 0 ? "Unable to read this paste file" : "This paste file is too large",
             name);
        std::fclose(paste);
        UndimPage();
        return;
    }
    const uint64_t paste_length = static_cast<uint64_t>(measured);
    char work_file[sizeof work_name];
    FILE* work = OpenNewWorkFile(work_file);
    if (!work) {
        std::fclose(paste);
        UndimPage();
        return;
    }

    OpenProgress("Creating Work File...");
    const file_offset at = CursorOffset();
    const uint64_t total = file_size + paste_length;
    int result;
    {
        ChunkCopy copy(*this);
        copy.WriteBack(work);
        fseeko(file, 0, SEEK_SET);
        const uint64_t head = copy.Phase(file, work, at, 0, total);
        copy.Phase(paste, work, room, head, total);
        copy.Phase(file, work, ChunkCopy::to_end, head + paste_length, total);
        result = copy.Result();
    }
    CloseProgress();
    const bool closed = FinishWorkFile(work) == 0;

    if (result == copy_read_failed && std::ferror(paste)) {
        DropNewWorkFile(work_file);
        Tell("Block Paste", "Unable to read this paste file", name);
    } else if (result != copy_done || !closed) {
        AbandonWorkFile(work_file, closed ? result : copy_write_failed, "Block Paste",
                        "Paste Canceled");
    } else {
        SwitchToWorkFile(work_file, "Block Paste");
        GotoOffset(at);
        ReloadPage();
    }
    std::fclose(paste);
    UndimPage();
}

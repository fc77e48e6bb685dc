/*
 * Inserts zero bytes at the cursor by writing a new copy of the file. InsertPrompt asks for the
 * count and InsertBytes builds the work file, which replaces the edited file only once it is
 * complete and closed.
 */
#include <cstdio>
#include <cstdlib>

#include "console/keyboard.h"
#include "dialog/dialog.h"
#include "editor/chunk_copy.h"
#include "editor/hexedit.h"

namespace {

const uint16_t digit_keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0};

} // namespace

void HexEdit::InsertPrompt() {
    DimPage();
    char count_text[11] = "";
    Dialog box;
    box.SetTitle("Insert Bytes");
    box.AddLine("Number of bytes to insert:           ");
    box.AddButton(key::enter, "Enter", "Insert bytes");
    box.AddButton(key::esc, " Esc ", "Cancel");
    box.SetField(2, 28, 10, count_text, digit_keys);
    uint16_t answer = key::esc;
    box.Run(&answer);
    // An empty field converts to 0 and is refused below.
    const unsigned long long count = std::strtoull(count_text, nullptr, 10);
    const file_offset at = CursorOffset();
    // A count that would take the size past what a file offset can hold is refused like 0.
    if (answer == key::esc || count == 0 || count > max_file_size - file_size) {
        UndimPage();
        return;
    }
    if (InsertBytes(at, count)) {
        GotoOffset(at);
        ReloadPage();
    }
    UndimPage();
}

int HexEdit::InsertBytes(file_offset offset, file_offset count) {
    // The first test keeps the subtraction in the second from wrapping.
    if (file_size > max_file_size || count > max_file_size - file_size) return 0;
    last_error = 0;
    char work_file[sizeof work_name];
    FILE* work = OpenNewWorkFile(work_file);
    if (!work) {
        Tell("Insert Bytes", "Unable to open this work file", work_file);
        return 0;
    }

    OpenProgress("Creating Work File...");
    const uint64_t size = file_size;
    const uint64_t total = size + count;
    int result;
    {
        // The scope ends the copier's life before the work file is finished.
        ChunkCopy copy(*this);
        copy.WriteBack(work);
        fseeko(file, 0, SEEK_SET);
        const uint64_t head = copy.Phase(file, work, offset, 0, total);
        copy.Zeros(work, count, head, total);
        // Reading resumes at the insertion point, after the zeros. Inserting 16 bytes at 100 puts
        // old byte 100 at 116.
        fseeko(file, static_cast<off_t>(offset), SEEK_SET);
        copy.Phase(file, work, ChunkCopy::to_end, head, size);
        result = copy.Result();
    }
    const bool closed = FinishWorkFile(work) == 0;
    CloseProgress();
    if (result != copy_done || !closed) {
        // A failed close counts as a write failure, even when the copy itself went through.
        AbandonWorkFile(work_file, closed ? result : copy_write_failed, "Insert Bytes",
                        "Insert Canceled");
        return 0;
    }
    SwitchToWorkFile(work_file, "Insert Bytes");
    return 1;
}

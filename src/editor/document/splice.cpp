/*
 * Removes or inserts bytes by building a new work file from three parts: what lies before the
 * place, the given bytes, and what follows the removed ones. Delete and InsertBytes only turn
 * their arguments into a Splice. The document switches to the new file once it is complete and
 * closed; until then a failure drops the copy and keeps the current file.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "editor/document/chunk_copy.h"
#include "editor/document/document.h"

bool Document::Splice(file_offset first, file_offset removed, const uint8_t* bytes, size_t count,
                      const char* title, const char* canceled_line) {
    // Compared by subtraction, so that first + removed cannot overflow; the first test keeps size
    // - first from going below zero.
    if (first > size || removed > size - first) return false;
    if (count > max_file_size - (size - removed)) return false;
    last_error = 0;
    char work_file[sizeof work_name];
    FILE* work = OpenNewWorkFile(work_file);
    if (!work) {
        host.Tell(title, "Unable to open this work file", work_file);
        return false;
    }
    // The pending changes go into the copy; the step keeps them for its undo.
    std::vector<ChangeRecord> before = ChangeList();

    host.OpenProgress("Creating Work File...");
    const uint64_t old_size = size;
    const uint64_t total = old_size - removed + count;
    CopyResult result;
    bool typed_failed = false;
    {
        ChunkCopy copy(*this, host);
        copy.WriteBack(work);
        fseeko(file, 0, SEEK_SET);
        const uint64_t head = copy.Phase(file, work, first, 0, total, true);
        if (copy.Result() == CopyResult::done && count != 0) {
            if (fseeko(work, static_cast<off_t>(head), SEEK_SET) != 0 ||
                std::fwrite(bytes, 1, count, work) != count) {
                last_error = errno;
                typed_failed = true;
            }
        }
        // Skips the removed bytes: with first 100 and removed 20, reading goes on at 120.
        fseeko(file, static_cast<off_t>(first + removed), SEEK_SET);
        if (!typed_failed) copy.Phase(file, work, ChunkCopy::to_end, head + count, total, true);
        result = typed_failed ? CopyResult::write_failed : copy.Result();
    }
    const bool closed = FinishWorkFile(work);
    host.CloseProgress();
    if (result != CopyResult::done || !closed) {
        AbandonWorkFile(work_file, closed ? result : CopyResult::write_failed, title,
                        canceled_line);
        return false;
    }
    // Filled only after a complete copy, so a failed splice leaves the earlier undo record alone.
    step_changes.swap(before);
    step_at = first;
    SwitchToWorkFile(work_file, title);
    changes.Clear();
    return true;
}

bool Document::Delete(file_offset first, file_offset last) {
    // last is inclusive: 4 to 6 removes three bytes.
    if (last < first || last >= size) return false;
    return Splice(first, last - first + 1, nullptr, 0, "Delete Bytes", "Delete Canceled");
}

bool Document::InsertBytes(file_offset at, const uint8_t* bytes, size_t count) {
    if (count == 0) return false;
    return Splice(at, 0, bytes, count, "Insert Bytes", "Insert Canceled");
}

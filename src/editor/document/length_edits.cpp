/*
 * Changes the file's length by copying it into a new work file, leaving bytes out or putting them
 * in on the way. Insert, cut and paste follow one course: open the work file, run the ChunkCopy
 * phases in file order, close with FinishWorkFile, then drop the copy or call SwitchToWorkFile and
 * after it LengthChanged. Until that switch the old stream stays the edited one, so a failure has
 * no edit to take back. CopyTo needs no work file: it writes only the named file.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/document/chunk_copy.h"
#include "editor/document/clip_links.h"
#include "editor/document/document.h"
#include "platform/file_io.h"

bool Document::InsertZeros(file_offset offset, file_offset count) {
    // The first test keeps the subtraction from wrapping, and the subtraction avoids a sum that
    // could wrap. At a size of max_file_size only a count of 0 passes.
    if (size > max_file_size || count > max_file_size - size) return false;
    last_error = 0;
    char work_file[sizeof work_name];
    FILE* work = OpenNewWorkFile(work_file);
    if (!work) {
        host.Tell("Insert Bytes", "Unable to open this work file", work_file);
        return false;
    }

    host.OpenProgress("Creating Work File...");
    const uint64_t old_size = size;
    const uint64_t total = old_size + count;
    CopyResult result;
    {
        ChunkCopy copy(*this, host);
        copy.WriteBack(work);
        fseeko(file, 0, SEEK_SET);
        // With a size of 1000 and 500 zeros at 400, the work file gets bytes 0..399, the zeros,
        // then 400..999: 1500 bytes in all.
        const uint64_t head = copy.Phase(file, work, offset, 0, total);
        copy.Zeros(work, count, head, total);
        fseeko(file, static_cast<off_t>(offset), SEEK_SET);
        copy.Phase(file, work, ChunkCopy::to_end, head, old_size);
        result = copy.Result();
    }
    const bool closed = FinishWorkFile(work);
    host.CloseProgress();
    // A copy that ran to its end still fails when the close does, and is then reported as a failed
    // write.
    if (result != CopyResult::done || !closed) {
        AbandonWorkFile(work_file, closed ? result : CopyResult::write_failed, "Insert Bytes",
                        "Insert Canceled");
        return false;
    }
    // The watcher is told after the switch, so that it finds the new file in place when it looks
    // at the document.
    SwitchToWorkFile(work_file, "Insert Bytes");
    LengthChanged(offset, 0, count);
    return true;
}

BlockResult Document::CopyTo(file_offset first, file_offset last, const char* clip_name) {
    last_error = 0;
    // Both holders stand at function level so that they last through the opening and closing of
    // the named file, not just the copy.
    const platform::BrokenPipeHeld reader_may_leave;
    const platform::WriteWaitHeld esc_stops(esc_pressed);
    char staged[sizeof work_name];
    FILE* clip = IsEditedFile(clip_name) ? nullptr : OpenClipFile(clip_name, staged);
    if (!clip) {
        host.Tell("Block Copy", "Unable to open this file", clip_name);
        return BlockResult::not_started;
    }
    // Both ends belong to the block: 10..19 is 10 bytes.
    const uint64_t length = static_cast<uint64_t>(last) - first + 1;
    fseeko(file, static_cast<off_t>(first), SEEK_SET);
    CopyResult result;
    {
        ChunkCopy copy(*this, host);
        host.OpenProgress("Copying to Clipboard...");
        const uint64_t copied = copy.Phase(file, clip, length, 0, length, true);
        host.CloseProgress();
        result = copy.Result();
        // The file ended inside the block (which may end on the end position): another
        // program cut it short.
        const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(last) + 1, size);
        // With a size of 1000, the block 990..1000 ends on the end position, so 10 bytes are
        // expected although length is 11; 7 copied means a failed read. The test of end against
        // first keeps the subtraction from wrapping when the block starts past the end.
        if (result == CopyResult::done && end > first && copied < end - first)
            result = CopyResult::read_failed;
    }
    // Esc while a FIFO or device took nothing: stopped, as Esc between chunks.
    if (result == CopyResult::write_failed && platform::write_given_up_by_user())
        result = CopyResult::canceled;
    // A block that could not be read whole does not replace what the file held.
    const bool kept = result != CopyResult::write_failed && result != CopyResult::read_failed;
    // Esc counts as kept, so the part copied before it becomes the content of the named file.
    const bool closed = CloseClipFile(clip, staged, clip_name, kept);
    // A failed close matters only when the content was to be kept; otherwise a failed read would
    // be reported as a failed write.
    if (result == CopyResult::write_failed || (!closed && kept)) {
        host.Tell("Block Copy", "Unable to write this file", clip_name);
        return BlockResult::failed;
    }
    if (result == CopyResult::read_failed) {
        host.Tell("Block Copy", "Unable to read this file", SourceName());
        return BlockResult::failed;
    }
    return result == CopyResult::canceled ? BlockResult::canceled : BlockResult::done;
}

BlockResult Document::Cut(file_offset first, file_offset last, const char* clip_name) {
    last_error = 0;
    // The work file first: a cut that cannot be made must not have emptied the named file.
    const platform::BrokenPipeHeld reader_may_leave;
    // A cut file that takes nothing ends the cut with nothing cut.
    const platform::WriteWaitHeld esc_stops(esc_pressed);
    if (IsEditedFile(clip_name)) {
        host.Tell("Block Cut", "Unable to open this file", clip_name);
        return BlockResult::not_started;
    }
    char work_file[sizeof work_name];
    FILE* work = OpenNewWorkFile(work_file);
    if (!work) {
        host.Tell("Block Cut", "Unable to open this work file", work_file);
        return BlockResult::not_started;
    }
    char staged[sizeof work_name];
    FILE* cut = OpenClipFile(clip_name, staged);
    if (!cut) {
        // The work file is closed here because FinishWorkFile is not reached on this path.
        std::fclose(work);
        DropNewWorkFile(work_file);
        host.Tell("Block Cut", "Unable to open this file", clip_name);
        return BlockResult::not_started;
    }

    host.OpenProgress("Creating Work File...");
    const uint64_t old_size = size;
    CopyResult result;
    bool cut_failed = false;
    bool short_block = false;
    {
        ChunkCopy copy(*this, host);
        copy.WriteBack(work);
        fseeko(file, 0, SEEK_SET);
        // Cutting 200..299 from 1000 bytes sends 0..199 to the work file, the block to the cut
        // file and 300..999 to the work file. No seek stands between the phases: each goes on from
        // where the one before stopped reading.
        copy.Phase(file, work, first, 0, old_size);
        // Taken before the block is copied, to tell a failed write to the work file from one to
        // the cut file.
        const CopyResult before_block = copy.Result();
        const uint64_t taken =
            copy.Phase(file, cut, static_cast<uint64_t>(last) - first + 1, copy.Moved(), old_size);
        // The file ended before the block did (which may end on the end position): another
        // program cut it short, and the cut would take bytes the user no longer sees.
        const uint64_t end = std::min<uint64_t>(static_cast<uint64_t>(last) + 1, old_size);
        short_block = copy.Result() == CopyResult::done && end > first && taken < end - first;
        // The block must be safe in the cut file before it may leave the edited file.
        cut_failed = copy.Result() == CopyResult::write_failed && before_block == CopyResult::done;
        // Only a write that failed keeps the old file: Esc leaves what was copied, as ever.
        const bool written = copy.Result() != CopyResult::write_failed && !short_block;
        // CloseClipFile must stay the first operand, with the old cut_failed last:
        // short-circuiting would otherwise skip the call and leave the cut file open.
        cut_failed = (!CloseClipFile(cut, staged, clip_name, written) &&
                      copy.Result() == CopyResult::done && !short_block) ||
                     cut_failed;
        if (!cut_failed && !short_block)
            copy.Phase(file, work, ChunkCopy::to_end, copy.Moved(), old_size);
        result = copy.Result();
    }
    host.CloseProgress();
    const bool closed = FinishWorkFile(work);

    // These two cases are checked ahead of result, which can still be done when the cut file
    // failed to close or the block came up short. The work file then lacks its tail and must not
    // be switched to.
    if (cut_failed) {
        DropNewWorkFile(work_file);
        host.Tell("Block Cut", "Unable to write this file", clip_name);
        return BlockResult::failed;
    }
    if (short_block) {
        DropNewWorkFile(work_file);
        // The size is taken anew because the file proved shorter than known; if that fails, the
        // old size stays.
        MeasureAgain();
        host.Tell("Block Cut", "Unable to read this file", SourceName());
        return BlockResult::failed;
    }
    if (result != CopyResult::done || !closed) {
        AbandonWorkFile(work_file, closed ? result : CopyResult::write_failed, "Block Cut",
                        "Cut Canceled");
        // A failed close outranks Esc: the outcome is canceled only when the work file closed
        // well.
        return result == CopyResult::canceled && closed ? BlockResult::canceled
                                                        : BlockResult::failed;
    }
    SwitchToWorkFile(work_file, "Block Cut");
    LengthChanged(first, static_cast<file_offset>(last) - first + 1, 0);
    return BlockResult::done;
}

BlockResult Document::Paste(file_offset at, const char* paste_name) {
    last_error = 0;
    FILE* paste = unbuffered(open_clip_name(paste_name, "rb"));
    if (!paste) {
        host.Tell("Block Paste", "Unable to read this paste file", paste_name);
        return BlockResult::not_started;
    }
    // The length is found by seeking, so a source that cannot seek, such as a pipe, measures -1
    // and is refused before a work file is made.
    fseeko(paste, 0, SEEK_END);
    const off_t measured = ftello(paste);
    fseeko(paste, 0, SEEK_SET);
    // The pasted file may not take the size past what a file offset can hold.
    const file_offset room = max_file_size - size;
    if (measured < 0 || static_cast<file_offset>(measured) > room) {
        host.Tell("Block Paste",
                  measured < 0 ? "Unable to read this paste file" : "This paste file is too large",
                  paste_name);
        std::fclose(paste);
        return BlockResult::not_started;
    }
    const uint64_t paste_length = static_cast<uint64_t>(measured);
    char work_file[sizeof work_name];
    FILE* work = OpenNewWorkFile(work_file);
    if (!work) {
        std::fclose(paste);
        host.Tell("Block Paste", "Unable to open this work file", work_file);
        return BlockResult::not_started;
    }

    host.OpenProgress("Creating Work File...");
    const uint64_t total = size + paste_length;
    CopyResult result;
    {
        ChunkCopy copy(*this, host);
        copy.WriteBack(work);
        fseeko(file, 0, SEEK_SET);
        // Pasting 50 bytes at 200 into 1000 gives 200 + 50 + 800 = 1050. The paste has its own
        // stream, so the edited file's position stays at the tail and needs no second seek.
        const uint64_t head = copy.Phase(file, work, at, 0, total);
        copy.Phase(paste, work, room, head, total);
        copy.Phase(file, work, ChunkCopy::to_end, head + paste_length, total);
        result = copy.Result();
    }
    host.CloseProgress();
    const bool closed = FinishWorkFile(work);

    BlockResult outcome = BlockResult::done;
    // Two files are read here, and the error flag on paste tells which one failed. It must
    // therefore still be open at this point; a failed read of the edited file goes to the next
    // branch.
    if (result == CopyResult::read_failed && std::ferror(paste)) {
        DropNewWorkFile(work_file);
        host.Tell("Block Paste", "Unable to read this paste file", paste_name);
        outcome = BlockResult::failed;
    } else if (result != CopyResult::done || !closed) {
        AbandonWorkFile(work_file, closed ? result : CopyResult::write_failed, "Block Paste",
                        "Paste Canceled");
        outcome =
            result == CopyResult::canceled && closed ? BlockResult::canceled : BlockResult::failed;
    } else {
        SwitchToWorkFile(work_file, "Block Paste");
        LengthChanged(at, 0, paste_length);
    }
    // Success, Esc and failure all meet here, so the paste file is closed once; the earlier
    // returns close it themselves.
    std::fclose(paste);
    return outcome;
}

/*
 * Fills a block by writing the whole file anew: Document::Fill copies the bytes before the block
 * into a work file, writes the repeated pattern in place of the block, copies the rest and then
 * switches to the work file. write_fill is the callback that makes the pattern bytes for each
 * chunk of the block.
 */
#include <cstdio>
#include <vector>

#include "editor/document/chunk_copy.h"
#include "editor/document/document.h"
#include "editor/tools/hex_text.h"

namespace {

struct FillSink {
    std::span<const uint8_t> pattern;
    file_offset first;
    FILE* work;
    std::vector<uint8_t> bytes;
};

// Takes the place of the block's bytes in the work file: the copy reads them only to move
// on, show its progress and take Esc.
int write_fill(void* context, file_offset offset, const uint8_t*, uint32_t count) {
    FillSink& sink = *static_cast<FillSink*>(context);
    sink.bytes.resize(count);
    fill_bytes(sink.pattern, sink.first, offset, sink.bytes.data(), count);
    return std::fwrite(sink.bytes.data(), 1, count, sink.work) == count ? 0 : 1;
}

} // namespace

// The byte at last belongs to the block: 100 to 149 are 50 bytes.
BlockResult Document::Fill(file_offset first, file_offset last, std::span<const uint8_t> pattern) {
    last_error = 0;
    char work_file[sizeof work_name];
    FILE* work = OpenNewWorkFile(work_file);
    if (!work) {
        host.Tell("Fill Block", "Unable to open this work file", work_file);
        return BlockResult::not_started;
    }
    host.OpenProgress("Filling Block...");
    CopyResult result;
    {
        ChunkCopy copy(*this, host);
        copy.WriteBack(work);
        fseeko(file, 0, SEEK_SET);
        copy.Phase(file, work, first, 0, size);
        FillSink sink{pattern, first, work, {}};
        // No work file is passed here, since write_fill does the writing through the sink.
        copy.Phase(file, nullptr, last - first + 1, copy.Moved(), size, false, write_fill, &sink);
        copy.Phase(file, work, ChunkCopy::to_end, copy.Moved(), size);
        result = copy.Result();
    }
    host.CloseProgress();
    // Finishing the file can fail too, and that outranks the copy's result: a canceled fill whose
    // file did not close is reported as failed.
    const bool closed = FinishWorkFile(work);
    if (result != CopyResult::done || !closed) {
        AbandonWorkFile(work_file, closed ? result : CopyResult::write_failed, "Fill Block",
                        "Fill Canceled");
        return result == CopyResult::canceled && closed ? BlockResult::canceled
                                                        : BlockResult::failed;
    }
    SwitchToWorkFile(work_file, "Fill Block");
    return BlockResult::done;
}

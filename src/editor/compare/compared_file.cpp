#include "editor/compare/compared_file.h"

#include <cerrno>
#include <utility>

#include "editor/document/chunk_copy.h"
#include "editor/document/document.h"
#include "platform/file_io.h"

ComparedFile::ComparedFile(std::string file_name, FILE* file, file_offset file_size)
    : name(std::move(file_name)), stream(file), size(file_size) {}

ComparedFile::~ComparedFile() {
    std::fclose(stream);
}

std::unique_ptr<ComparedFile> ComparedFile::Open(const char* name, const Document& first,
                                                 Refusal* why) {
    // The edited file, or the user's file behind its work file: comparing it with itself
    // would show no difference but the pending ones, which the page shows already.
    if (first.IsEditedFile(name)) {
        *why = Refusal::same_file;
        return nullptr;
    }
    FILE* stream = platform::open_user_file(name, "rb");
    if (!stream) {
        *why = Refusal::unopened;
        return nullptr;
    }
    *why = platform::is_directory(stream) ? Refusal::directory
           : platform::is_pipe(stream)    ? Refusal::pipe
                                          : Refusal::none;
    off_t end = -1;
    if (*why == Refusal::none) {
        // A device tells its size by its end, not by its status.
        end = fseeko(stream, 0, SEEK_END) == 0 ? ftello(stream) : -1;
        if (end < 0) *why = Refusal::unmeasured;
    }
    if (*why != Refusal::none) {
        const int error = errno;
        std::fclose(stream);
        errno = error;
        return nullptr;
    }
    return std::unique_ptr<ComparedFile>(
        new ComparedFile(name, unbuffered(stream), static_cast<file_offset>(end)));
}

size_t ComparedFile::ReadAt(file_offset offset, uint8_t* bytes, size_t count) {
    if (offset >= size) return 0;
    if (count > size - offset) count = static_cast<size_t>(size - offset);
    errno = 0;
    const size_t got = platform::read_at(stream, bytes, count, offset);
    if (got < count) {
        // Shorter than when it was opened, or unreadable there: either way the bytes
        // compared would not be the file's.
        if (errno == 0) errno = EIO;
        failed = true;
    }
    return got;
}

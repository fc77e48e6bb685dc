/*
 * Holds the open stream, its known size and the byte edits not yet saved. Recording or undoing a
 * byte touches only the change list and the history, not the file; a reader fetches the bytes from
 * the stream and lays the changes over them. An edit is noted in the history first, then the redo
 * files are dropped, then the change list is updated.
 */
#include "editor/document/document.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_io.h"

Document::Document(DocumentHost& owner) : host(owner) {}

Document::~Document() {
    ForgetLengthSteps();
    std::free(name);
    if (file) std::fclose(file);
}

// The old copy is freed before new_name is read, so the pointer that Name() returns must not be
// passed in.
void Document::SetName(const char* new_name) {
    std::free(name);
    name = nullptr;
    if (!new_name) return;
    const size_t length = std::strlen(new_name);
    name = static_cast<char*>(host.Alloc(static_cast<int32_t>(length + 1)));
    std::memcpy(name, new_name, length + 1);
}

bool Document::MeasureAtStart(file_offset* measured) {
    const off_t end = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
    // The seek back to the start can overwrite errno, so the reason is taken before it.
    const int reason = errno;
    fseeko(file, 0, SEEK_SET);
    if (end < 0) {
        errno = reason;
        return false;
    }
    size = static_cast<file_offset>(end);
    *measured = size;
    return true;
}

bool Document::MeasureAgain() {
    if (fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
    if (end < 0) return false;
    size = static_cast<file_offset>(end);
    return true;
}

bool Document::IsEditedFile(const char* other) const {
    if (platform::same_file(other, file) || platform::same_file(other, name)) return true;
    // The files kept for undo and redo hold the file as it was and will be again.
    for (const std::vector<LengthStep>* steps : {&lengths.done, &lengths.undone})
        for (const LengthStep& step : *steps)
            for (const std::string* kept : {&step.before, &step.after})
                if (!kept->empty() && platform::same_file(other, kept->c_str())) return true;
    return false;
}

void Document::ApplyChanges(uint8_t* buffer, file_offset offset, size_t count) const {
    if (changes.Count() != 0) changes.Overlay(buffer, offset, count);
}

size_t Document::ShownBytes(file_offset offset, uint8_t* bytes, size_t count) {
    // Read past the stream's buffer: a seek first hands anything buffered to the file.
    fseeko(file, 0, SEEK_CUR);
    const size_t n = platform::read_at(file, bytes, count, offset);
    ApplyChanges(bytes, offset, n);
    return n;
}

file_offset Document::NextChange(file_offset from) const {
    ChangeRecord next{};
    return changes.NextAt(from, &next) ? next.offset : UINT64_MAX;
}

file_offset Document::PastLastChange(file_offset from, file_offset to) const {
    file_offset past = from;
    for (file_offset at = NextChange(from); at < to; at = NextChange(at + 1)) past = at + 1;
    return past;
}

file_offset Document::UnchangedPart(file_offset offset, file_offset length) const {
    // With no change ahead, NextChange gives UINT64_MAX and the whole length comes back. For
    // offset 100 and length 50, a change at 120 gives 20 and one at 100 gives 0.
    return std::min<file_offset>(length, NextChange(offset) - offset);
}

Recorded Document::Record(file_offset offset, uint8_t shown, uint8_t new_byte) {
    if (new_byte == shown || offset >= size) return Recorded::nothing;
    history.Note(offset, shown, new_byte);
    DropRedoFiles();
    const ChangeRecord* record = changes.Find(offset);
    if (!record) {
        // A record that cannot be stored leaves the byte as typed on the page only.
        changes.Insert(ChangeRecord{offset, shown, new_byte});
        return Recorded::changed;
    }
    // old_byte stays the file's value however often the byte is retyped: 41 typed to 42 and 43
    // keeps 41, and typing 41 again erases the record.
    if (new_byte == record->old_byte) {
        changes.Erase(offset);
        return Recorded::restored;
    }
    changes.SetNewByte(offset, new_byte);
    return Recorded::changed;
}

bool Document::Undo(file_offset offset, uint8_t* old_byte) {
    const ChangeRecord* record = changes.Find(offset);
    if (!record) return false;
    // The undo is itself noted, from the new value to the old. The record is read before Erase
    // takes it out of the list.
    history.Note(offset, record->new_byte, record->old_byte);
    DropRedoFiles();
    *old_byte = record->old_byte;
    changes.Erase(offset);
    return true;
}

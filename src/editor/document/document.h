#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "editor/document/file_offset.h"
#include "editor/document/length_history.h"
#include "editor/document/pending_changes.h"
#include "editor/document/save_note.h"
#include "editor/document/undo_history.h"
#include "platform/files.h"

class Dialog;
enum class CopyResult;

// What the document asks of the editor around it: its boxes and the end of the program.
class DocumentHost {
  public:
    // A box with the line, the name below it when given, and Enter "OK".
    virtual void Tell(const char* title, const char* line, const char* name = nullptr) = 0;
    virtual void OpenProgress(const char* title) = 0;
    virtual void OpenProgressNoAbort(const char* title) = 0;
    virtual bool ProgressShown() const = 0;
    virtual void UpdateProgress(uint32_t percent) = 0;
    virtual void CloseProgress() = 0;
    // Runs the box, gives the console back, writes the note and ends the program.
    [[noreturn]] virtual void Abort(Dialog* box, const char* note) = 0;
    // Memory that must exist: the program ends when there is none.
    virtual void* Alloc(int32_t size) = 0;
    // A steady clock in milliseconds: a long copy looks for keys by it.
    virtual uint64_t Milliseconds() = 0;

  protected:
    ~DocumentHost() = default;
};

// Told when bytes were taken out of the file or put in (the offsets after them move), and
// when the file on disk was written.
class DocumentWatcher {
  public:
    virtual void LengthChanged(file_offset at, file_offset removed, file_offset added) = 0;
    virtual void Saved() = 0;
    // The edits that changed the length were dropped: the file is as on disk again.
    virtual void Discarded() = 0;

  protected:
    ~DocumentWatcher() = default;
};

enum class OpenResult : int {
    left = -2,    // a cut-off save was left as it is at the user's word; already told
    refused = -1, // no terminal to answer the box that opening needed
    failed = 0,   // errno says why
    opened = 1,
};

enum class SaveResult : int {
    not_saved = 0, // the user was told why; nothing pending was dropped
    saved = 1,
};

// How a change to a byte came out.
enum class Recorded {
    nothing,  // the byte already shows that value, or lies at the end position
    changed,  // a change is pending; also when it could not be stored (no memory)
    restored, // the byte holds its file value again
};

// A block copy or cut into a named file, or a paste from one.
enum class BlockResult {
    done,
    canceled,    // Esc, after what was copied so far
    not_started, // the named file or the work file could not be opened; already told
    failed,      // already told
};

// The file being edited: its stream, name, size and identity, the work file that holds it
// while its length differs, the pending byte changes and their undo history; opening,
// saving and the edits that change the length.
class Document {
  public:
    explicit Document(DocumentHost& host);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The name the user gave, copied.
    void SetName(const char* name);
    const char* Name() const { return name; }
    // Opens the named file (the boxes for a missing or read-only file run before the
    // editor has the console).
    OpenResult Open();
    // -r: the next Open reads the file only, and nothing in it can change.
    void AskReadOnly() { read_only_asked = true; }
    // The size when the editing starts: false when it cannot be told (errno says why).
    bool MeasureAtStart(file_offset* size);
    // After a read found the file shorter than known: false when it cannot be told.
    bool MeasureAgain();
    // Before the file is open: the size that the command line's offsets are read against.
    void AssumeSize(file_offset assumed) { size = assumed; }

    file_offset Size() const { return size; }
    bool ReadOnly() const { return read_only; }
    // The work file that holds the edited copy, or "".
    const char* WorkName() const { return work_name; }
    // The file the bytes are read from, which a failed read names: the work file, else the
    // user's.
    const char* SourceName() const { return work_name[0] ? work_name : name; }
    bool HasUnsavedWork() const { return changes.Count() != 0 || work_name[0] != 0; }
    // Why the last file operation failed (an errno value); 0 when it was not a failure.
    int LastError() const { return last_error; }
    void NoteError(int error) { last_error = error; }
    // The stream, for the readers that seek or map it themselves; they lay the changes over
    // what they read.
    FILE* Stream() const { return file; }
    // True when name is the edited file, the user's file behind a work file or a file kept
    // to undo or redo a length change, which "wb" would empty.
    bool IsEditedFile(const char* name) const;

    // The pending changes.
    size_t ChangeCount() const { return changes.Count(); }
    const ChangeRecord* FindChange(file_offset offset) const { return changes.Find(offset); }
    const PendingChanges& Changes() const { return changes; }
    // Lays the new bytes of the changes in [offset, offset + count) over buffer.
    void ApplyChanges(uint8_t* buffer, file_offset offset, size_t count) const;
    // Reads up to count bytes at offset as they are shown: the changes laid over.
    size_t ShownBytes(file_offset offset, uint8_t* bytes, size_t count);
    // The offset of the first pending change at or after from; UINT64_MAX when none.
    file_offset NextChange(file_offset from) const;
    // The offset just past the last pending change in [from, to); from when none.
    file_offset PastLastChange(file_offset from, file_offset to) const;
    // Of the length bytes from offset (a hole the copies and the search pass over), how
    // many come before the first pending change.
    file_offset UnchangedPart(file_offset offset, file_offset length) const;

    // The byte at offset, now shown as shown, becomes new_byte; the history notes it.
    Recorded Record(file_offset offset, uint8_t shown, uint8_t new_byte);
    // Takes the change of offset back; false when there is none. old_byte: its file value.
    bool Undo(file_offset offset, uint8_t* old_byte);
    UndoHistory& History() { return history; }
    const UndoHistory& History() const { return history; }

    // Writes the pending changes and the work file into the user's file.
    SaveResult Save();
    // Drops the pending changes and the work file; the user's file is edited again.
    void Discard();

    // The edits that change the length: each builds a work file by a copy and edits it from
    // then on. A failure is told; the document stays as it was.
    bool InsertZeros(file_offset offset, file_offset count);
    BlockResult Cut(file_offset first, file_offset last, const char* clip_name);
    BlockResult Paste(file_offset at, const char* paste_name);
    // Removes the bytes first..last; inserts count bytes before at. The pending changes go
    // into the copy. Failures and Esc are told; the document then stays as it was.
    bool Delete(file_offset first, file_offset last);
    bool InsertBytes(file_offset at, const uint8_t* bytes, size_t count);
    // Takes the last length step back, or does it again: the file before or after it is
    // edited again (length_history.cpp). False when the length history has no such step.
    bool UndoLength(file_offset* at);
    bool RedoLength(file_offset* at);
    // Copies the bytes first..last, as shown, into the named file.
    BlockResult CopyTo(file_offset first, file_offset last, const char* clip_name);
    // The bytes first..last become the pattern repeated, through a work file; the pending
    // changes must have been saved or dropped (tools/fill_work_file.cpp).
    BlockResult Fill(file_offset first, file_offset last, std::span<const uint8_t> pattern);

    // One watcher at a time; null for none.
    void Watch(DocumentWatcher* watching) { watcher = watching; }

    // A new empty work file where work files go; its name, or null (errno says why).
    const char* MakeWorkFile();

    // What the user is told after the end about a work file that could not be deleted after
    // its content was saved; null when there is none.
    const char* LeftWorkFileNote() const;

  private:
    friend struct DocumentProbe;

    // [first, first + removed) becomes the count bytes given, in a new work file.
    bool Splice(file_offset first, file_offset removed, const uint8_t* bytes, size_t count,
                const char* title, const char* canceled_line);
    std::vector<ChangeRecord> ChangeList() const;
    // The edit just made switched from the file before (a work file, or "": the user's).
    void NoteLengthStep(const char* before);
    // After a byte's note: a redo that the note ended takes its kept files along.
    void DropRedoFiles();
    void ForgetLengthSteps();
    // The stream becomes the kept file (or the user's own, for "").
    void OpenKept(const std::string& kept);

    // Creates a new work file and writes its name (sizeof work_name bytes) into name.
    FILE* OpenNewWorkFile(char* name);
    bool FinishWorkFile(FILE* work);
    // Deletes a work file that a copy did not finish.
    void DropNewWorkFile(const char* name);
    void AbandonWorkFile(const char* made, CopyResult result, const char* title,
                         const char* canceled_line);
    // The edited file becomes the finished work file name.
    void SwitchToWorkFile(const char* name, const char* title);
    // The named copy or cut file. An existing one is written under a new name beside it
    // (written into staged, else "") and takes its place only when no write failed.
    FILE* OpenClipFile(const char* name, char* staged);
    // Closes it; written: no write to it failed. True when the named file holds what was
    // written.
    bool CloseClipFile(FILE* clip, const char* staged, const char* name, bool written);
    // What the user is told when the program ends with the work file kept.
    const char* WorkFileNote() const;
    // Keeps that note ready for a signal that ends the program.
    void NoteWorkFile();

    // Deletes a work file whose content is safe elsewhere; false when it stays, which is
    // then noted for the end. TellLeftWorkFile names it in a box with the title given.
    bool RemoveWorkFile(const char* work);
    void TellLeftWorkFile(const char* title);
    // Before the file is opened: a save of it that was cut off is offered to be finished.
    // opened: go on opening; left or refused: end.
    OpenResult OfferRecovery();
    // Where work files (and so their notes) may be.
    std::vector<std::string> WorkFolders() const;

    // For every edit that moves offsets, once it is done.
    void LengthChanged(file_offset at, file_offset removed, file_offset added) {
        if (watcher) watcher->LengthChanged(at, removed, added);
    }
    // After a length step taken back or done again: the file grew or shrank at at from was.
    void LengthChangedFrom(file_offset at, file_offset was) {
        if (size > was) LengthChanged(at, 0, size - was);
        if (size < was) LengthChanged(at, was - size, 0);
    }
    SaveResult SaveChanges();

    bool FileIsAsLeft() const;
    // Undoes a new file that could not be filled; returns failed with errno set.
    OpenResult FailedCreation(int error, int reason);
    SaveResult SaveWorkFile();
    SaveResult SaveInFile();
    SaveResult SaveInPlace();
    // The pending changes into the stream, in offset order, neighbours in one write.
    bool WriteChanges(const char* shown_name);

    DocumentHost& host;
    FILE* file = nullptr;
    char* name = nullptr;
    file_offset size = 0;
    // The user's file as it was opened or last saved: a save first checks that the name
    // still names it, at that size.
    platform::FileId disk_file;
    bool read_only = false;
    bool read_only_asked = false;
    char work_name[256] = {};
    PendingChanges changes;
    UndoHistory history;
    LengthHistory lengths;
    // For the step the next switch to a work file notes: the changes before and where.
    std::vector<ChangeRecord> step_changes;
    file_offset step_at = 0;
    // While a new file is being filled: a failed save leaves nothing worth keeping.
    bool creating = false;
    int last_error = 0;
    // A work file that could not be deleted after its content was saved.
    char left_work_file[256] = {};
    // On disk while a save rewrites the user's file in place.
    SaveNote save_note;
    DocumentWatcher* watcher = nullptr;
};

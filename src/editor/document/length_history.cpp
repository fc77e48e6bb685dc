/*
 * Undo and redo of edits that changed the length work by switching between whole files, not by
 * reversing bytes. NoteLengthStep puts a step on done; UndoLength and RedoLength move the newest
 * step between done and undone, and OpenKept makes the file it names the current stream. A kept
 * file is deleted only after its step has left both lists, so that Remove can tell from the steps
 * that remain which names are still needed.
 */
#include "editor/document/length_history.h"

#include <algorithm>
#include <cstdio>

#include "dialog/dialog.h"
#include "editor/document/chunk_copy.h"
#include "editor/document/document.h"
#include "platform/file_io.h"

// With the step "" to A in done, A to B dropped and A current, only B is removed: A is still
// named, and "" is never a file to delete.
void LengthHistory::Remove(const std::vector<LengthStep>& dropped,
                           const std::string& current) const {
    auto kept = [&](const std::string& name) {
        if (name.empty() || name == current) return true;
        for (const LengthStep& s : done)
            if (s.before == name || s.after == name) return true;
        for (const LengthStep& s : undone)
            if (s.before == name || s.after == name) return true;
        return false;
    };
    std::vector<std::string> gone;
    for (const LengthStep& s : dropped)
        for (const std::string* name : {&s.before, &s.after})
            if (!kept(*name) && std::find(gone.begin(), gone.end(), *name) == gone.end())
                gone.push_back(*name);
    for (const std::string& name : gone) platform::remove_file(name.c_str());
}

void LengthHistory::DropRedo(const std::string& current) {
    if (undone.empty()) return;
    std::vector<LengthStep> dropped;
    dropped.swap(undone);
    Remove(dropped, current);
}

void LengthHistory::Forget(const std::string& current) {
    std::vector<LengthStep> dropped;
    dropped.swap(done);
    dropped.insert(dropped.end(), undone.begin(), undone.end());
    undone.clear();
    Remove(dropped, current);
}

std::vector<ChangeRecord> Document::ChangeList() const {
    std::vector<ChangeRecord> list;
    list.reserve(changes.Count());
    ChangeRecord next{};
    // Each lookup resumes one past the record just found. After the highest possible offset that
    // sum would wrap to 0 and the walk would start over, hence the break.
    for (file_offset at = 0; changes.NextAt(at, &next); at = next.offset + 1) {
        list.push_back(next);
        if (next.offset == UINT64_MAX) break;
    }
    return list;
}

// Must run once work_name already names the edited file, since that name becomes the step's after.
void Document::NoteLengthStep(const char* before) {
    lengths.DropRedo(work_name);
    LengthStep step;
    step.before = before;
    step.after = work_name;
    // The swap also leaves step_changes empty for the next edit.
    step.changes.swap(step_changes);
    step.at = step_at;
    step_at = 0;
    lengths.done.push_back(std::move(step));
    history.Note(length_step_mark, 0, 0);
}

void Document::DropRedoFiles() {
    if (history.RedoSteps() == 0) lengths.DropRedo(work_name);
}

void Document::ForgetLengthSteps() {
    lengths.Forget(work_name);
}

void Document::OpenKept(const std::string& kept) {
    std::fclose(file);
    // An empty kept selects the user's file and leaves work_name empty too, which is how the
    // document says it has no work file.
    file = open_stream(kept.empty() ? name : kept.c_str(), "rb+");
    std::snprintf(work_name, sizeof work_name, "%s", kept.c_str());
    NoteWorkFile();
    if (!file) {
        Dialog box;
        box.SetTitle("Undo");
        box.AddLine("Unable to open this file");
        box.AddLine(kept.empty() ? name : kept.c_str());
        box.AddButton(key::enter, "Enter", "Exit Nibla/32");
        host.Abort(&box, nullptr);
    }
    MeasureAgain();
}

bool Document::UndoLength(file_offset* at) {
    // Changes the history does not hold would be lost with the file they lie over.
    if (lengths.done.empty() || changes.Count() != 0) return false;
    LengthStep step = std::move(lengths.done.back());
    lengths.done.pop_back();
    // Read before OpenKept switches files, so that LengthChangedFrom gets the length held until
    // now.
    const file_offset was = size;
    OpenKept(step.before);
    LengthChangedFrom(step.at, was);
    // Copied, not moved: the step goes to undone with its list whole, ready for another undo after
    // a redo.
    for (const ChangeRecord& record : step.changes) changes.Insert(record);
    *at = step.at;
    lengths.undone.push_back(std::move(step));
    return true;
}

bool Document::RedoLength(file_offset* at) {
    if (lengths.undone.empty()) return false;
    LengthStep step = std::move(lengths.undone.back());
    lengths.undone.pop_back();
    const file_offset was = size;
    OpenKept(step.after);
    LengthChangedFrom(step.at, was);
    // The edit took them into its copy.
    changes.Clear();
    *at = step.at;
    lengths.done.push_back(std::move(step));
    return true;
}

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/document/file_offset.h"
#include "editor/document/pending_changes.h"

// The undo history's note of an edit that changed the length: the step of its own that
// the document's length history stands behind.
constexpr uint64_t length_step_mark = UINT64_MAX;

// The edits that changed the length, for undo and redo. Work files are never written once a
// copy has finished (changes stay pending until a save), so each step keeps the file before
// and after it: going back or forth opens the other one. A name "" is the user's own file.
struct LengthStep {
    std::string before;
    std::string after;
    // The pending changes just before the edit (an edit may have copied them into after).
    std::vector<ChangeRecord> changes;
    // Where the edit was made: the cursor goes there.
    file_offset at = 0;
};

class LengthHistory {
  public:
    std::vector<LengthStep> done;
    std::vector<LengthStep> undone;

    // The steps that could be redone are gone: their files go, but for the ones still
    // named by a step that can be undone or by current.
    void DropRedo(const std::string& current);
    // Every step is gone: every file kept for one goes, but for current.
    void Forget(const std::string& current);

  private:
    void Remove(const std::vector<LengthStep>& dropped, const std::string& current) const;
};

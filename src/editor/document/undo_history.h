#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The byte changes the user made, grouped in steps (one user action each), for undo and
// redo. It only remembers: the document applies a step through its pending changes.
class UndoHistory {
  public:
    struct Edit {
        uint64_t offset;
        uint8_t before;
        uint8_t after;
    };

    // At most limit edits are kept; the oldest steps go first.
    explicit UndoHistory(size_t limit = size_t{1} << 20) : limit(limit) {}

    // One byte changed from before to after: a step of its own, unless a group is open or
    // it is the low digit of a byte whose high digit made the last step.
    void Note(uint64_t offset, uint8_t before, uint8_t after);
    // Said just before a typed hex digit is recorded.
    void HighDigit();
    void LowDigit();
    // Every note between the two is one step (nested pairs count once).
    void OpenGroup();
    void CloseGroup();
    void Clear();

    // The edits of the last step, in the order they were made; false when there is none.
    // The step moves to the other side (redo after an undo, and back).
    bool TakeUndo(std::vector<Edit>* step);
    bool TakeRedo(std::vector<Edit>* step);

    size_t UndoSteps() const { return done_steps.size(); }
    size_t RedoSteps() const { return undone_steps.size(); }

    // While set, notes are ignored: the editor is replaying a step.
    bool replaying = false;

  private:
    enum class Digit { none, high, low };
    void DropOldest();

    size_t limit;
    // Edits of all steps in order, and the number of edits in each step.
    std::deque<Edit> done;
    std::deque<size_t> done_steps;
    std::vector<Edit> undone;
    std::vector<size_t> undone_steps;
    int group_depth = 0;
    bool group_started = false;
    // A group that outgrew the limit cannot be undone whole; it and all before it are gone.
    bool group_lost = false;
    Digit digit = Digit::none;
    // The last step is a high digit whose low digit may still join it.
    bool high_open = false;
};

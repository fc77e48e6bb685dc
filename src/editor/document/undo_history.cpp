/*
 * Keeps edits in two flat lists, done and undone, each with a parallel list of step lengths that
 * must add up to its size. Note appends to done and empties undone; TakeUndo and TakeRedo move the
 * last step across. The caller sets replaying while it applies a step, or its own notes would wipe
 * the redo side.
 */
#include "editor/document/undo_history.h"

void UndoHistory::HighDigit() {
    digit = Digit::high;
    high_open = false;
}

void UndoHistory::LowDigit() {
    digit = Digit::low;
}

void UndoHistory::Note(uint64_t offset, uint8_t before, uint8_t after) {
    if (replaying) return;
    const Digit said = digit;
    // A digit mark serves one note only.
    digit = Digit::none;
    undone.clear();
    undone_steps.clear();
    if (group_lost) return;

    // Typing 5 then 2 over 0x41 notes 41 to 51, then 51 to 52; the second is folded in, leaving
    // one step from 41 to 52.
    if (said == Digit::low && high_open && group_depth == 0 && done_steps.back() == 1 &&
        done.back().offset == offset) {
        high_open = false;
        done.back().after = after;
        // Both digits together gave the byte its file value back: nothing to undo.
        if (done.back().before == done.back().after) {
            done.pop_back();
            done_steps.pop_back();
        }
        return;
    }
    high_open = false;

    done.push_back(Edit{offset, before, after});
    if (group_depth > 0 && group_started) {
        ++done_steps.back();
    } else {
        done_steps.push_back(1);
        group_started = group_depth > 0;
        high_open = said == Digit::high && group_depth == 0;
    }
    // Whole steps go, never parts: with a limit of 3 and steps of 2, 1 and 1 edits, the first goes
    // and 2 edits remain.
    while (done.size() > limit) {
        if (done_steps.size() == 1) {
            // The open group alone is past the limit.
            Clear();
            group_lost = group_depth > 0;
            return;
        }
        DropOldest();
    }
}

void UndoHistory::DropOldest() {
    for (size_t n = done_steps.front(); n > 0; --n) done.pop_front();
    done_steps.pop_front();
}

void UndoHistory::OpenGroup() {
    if (group_depth++ == 0) {
        group_started = false;
        group_lost = false;
        high_open = false;
    }
}

void UndoHistory::CloseGroup() {
    if (group_depth > 0 && --group_depth == 0) {
        group_started = false;
        group_lost = false;
    }
}

// Leaves group_depth alone: an open group still awaits its CloseGroup.
void UndoHistory::Clear() {
    done.clear();
    done_steps.clear();
    undone.clear();
    undone_steps.clear();
    group_started = false;
    high_open = false;
    digit = Digit::none;
}

bool UndoHistory::TakeUndo(std::vector<Edit>* step) {
    if (done_steps.empty()) return false;
    const size_t n = done_steps.back();
    step->assign(done.end() - static_cast<std::ptrdiff_t>(n), done.end());
    done.erase(done.end() - static_cast<std::ptrdiff_t>(n), done.end());
    done_steps.pop_back();
    // Edits keep their order within the step, and the step undone last lies at the end, where
    // TakeRedo finds it first.
    undone.insert(undone.end(), step->begin(), step->end());
    undone_steps.push_back(n);
    high_open = false;
    digit = Digit::none;
    return true;
}

bool UndoHistory::TakeRedo(std::vector<Edit>* step) {
    if (undone_steps.empty()) return false;
    const size_t n = undone_steps.back();
    step->assign(undone.end() - static_cast<std::ptrdiff_t>(n), undone.end());
    undone.erase(undone.end() - static_cast<std::ptrdiff_t>(n), undone.end());
    undone_steps.pop_back();
    done.insert(done.end(), step->begin(), step->end());
    done_steps.push_back(n);
    high_open = false;
    digit = Digit::none;
    return true;
}

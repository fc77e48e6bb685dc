#pragma once

#include <random>
#include <string>
#include <vector>

#include "scenario/fileops_helpers.h"

// Long random runs of edits, Shift-marked cuts, copies, pastes, inserts, saves and discards
// on files that cross chunk boundaries, against a model of what the user should see.
// With a base, the file is a hole up to base and the runs work on the bytes after it.
class Model : public EditorTest {
  protected:
    std::mt19937 random;
    file_offset base = 0;       // the offset of shown[0]
    std::vector<uint8_t> shown; // the file as the editor shows it
    std::vector<uint8_t> saved; // the user's file on disk
    std::vector<uint8_t> clip;  // Nibla32.clp
    bool clip_exists = false;
    bool work_active = false;
    // What Alt+Z and Alt+Y lead back to: the shown bytes and whether a work file held them.
    struct State {
        std::vector<uint8_t> shown;
        bool work_active;
    };
    std::vector<State> undos;
    std::vector<State> redos;
    // An edit that the history keeps is about to change shown.
    void Step() {
        undos.push_back({shown, work_active});
        redos.clear();
    }
    // A save or a discard ends the history.
    void EndHistory() {
        undos.clear();
        redos.clear();
    }

    uint32_t Below(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random); }

    // The bytes from base on.
    virtual std::vector<uint8_t> Bytes(const std::string& file) const { return read_file(file); }
    // Makes data.bin: a hole up to base, then shown.
    virtual void WriteWithBase() { FAIL() << "a base needs a file with a hole"; }
    std::vector<uint8_t> OnDisk() const { return Bytes(path); }

    std::vector<uint8_t> Edited() const {
        return ed->Doc().WorkName()[0] ? Bytes(dir->file(ed->Doc().WorkName())) : OnDisk();
    }

    // Cut, paste and insert ask first when byte changes are pending; the answer is random.
    // Asked here, before the command, so the model knows the offsets the command will use.
    void SettleChanges() {
        if (ed->Doc().ChangeCount() == 0) return;
        const bool keep = Below(2) == 0;
        Answer({static_cast<uint16_t>(keep ? 'y' : 'N')});
        ASSERT_EQ(ed->ConfirmSave(), keep ? 'Y' : 'N');
        if (keep)
            saved = shown;
        else
            shown = saved;
        work_active = false;
        EndHistory();
    }

    void Edit() {
        const file_offset at = Below(static_cast<uint32_t>(shown.size()));
        const uint8_t value = static_cast<uint8_t>(Below(256));
        ed->GotoOffset(base + at);
        static const char digits[] = "0123456789abcdef";
        // Both digits make one step, and none when the byte keeps its value.
        if (shown[at] != value) Step();
        Keys(
            {static_cast<uint16_t>(digits[value >> 4]), static_cast<uint16_t>(digits[value & 15])});
        shown[at] = value;
    }

    // Marks with Shift and the arrows from a random offset; returns the block.
    void MarkBlock(file_offset* from, file_offset* to) {
        *from = Below(static_cast<uint32_t>(shown.size()) + 1);
        ed->GotoOffset(base + *from);
        const int rights = 1 + static_cast<int>(Below(4));
        const int downs = static_cast<int>(Below(3));
        const int pages = Below(6) == 0 ? 1 + static_cast<int>(Below(200)) : 0;
        for (int i = 0; i < rights; ++i) Press(key::right, control_flag::shift);
        for (int i = 0; i < downs; ++i) Press(key::down, control_flag::shift);
        for (int i = 0; i < pages; ++i) Press(key::page_down, control_flag::shift);
        *to = ed->CursorOffset() - base;
        ASSERT_EQ(ed->view.Marking(), 1);
        ASSERT_EQ(ed->view.BlockStart(), base + std::min(*from, *to));
        ASSERT_EQ(ed->view.BlockEnd(), base + std::max(*from, *to));
        if (*to < *from) std::swap(*from, *to);
    }

    // The block's bytes as shown; a block may end on the end position.
    std::vector<uint8_t> BlockBytes(file_offset from, file_offset to) const {
        const size_t end = std::min<size_t>(to, shown.size() - 1);
        if (from >= shown.size()) return {};
        return fileops::slice(shown, from, end);
    }

    void Copy() {
        file_offset from, to;
        MarkBlock(&from, &to);
        if (HasFatalFailure()) return;
        Answer({key::enter});
        Press(key::ctrl_c);
        clip = BlockBytes(from, to);
        clip_exists = true;
    }

    void Cut() {
        SettleChanges();
        if (HasFatalFailure()) return;
        file_offset from, to;
        MarkBlock(&from, &to);
        if (HasFatalFailure()) return;
        if (base == 0 && from == 0 && to + 1 >= shown.size()) {
            Answer({key::enter});
            Press(key::ctrl_x);
            ASSERT_NE(memdev::find_frame("Unable to cut entire file."), nullptr);
            return;
        }
        Answer({key::enter});
        Step();
        Press(key::ctrl_x);
        clip = BlockBytes(from, to);
        clip_exists = true;
        if (from < shown.size())
            shown.erase(shown.begin() + from,
                        shown.begin() + std::min<size_t>(to + 1, shown.size()));
        work_active = true;
        ASSERT_EQ(ed->CursorOffset(), base + from);
    }

    void Paste() {
        SettleChanges();
        if (HasFatalFailure()) return;
        const file_offset target = Below(static_cast<uint32_t>(shown.size()) + 1);
        ed->GotoOffset(base + target);
        Answer({key::enter});
        if (!clip_exists) Answer({key::enter}); // "Unable to read this paste file"
        Press(key::ctrl_v);
        if (!clip_exists) return;
        Step();
        shown = fileops::spliced(shown, target, clip);
        work_active = true;
        ASSERT_EQ(ed->CursorOffset(), base + target);
    }

    void Insert() {
        SettleChanges();
        if (HasFatalFailure()) return;
        const file_offset target = Below(static_cast<uint32_t>(shown.size()) + 1);
        const uint32_t count = Below(4) == 0 ? 1 + Below(140000) : 1 + Below(300);
        ed->GotoOffset(base + target);
        fileops::answer_count(std::to_string(count));
        Press(key::ins);
        Step();
        shown = fileops::spliced(shown, target, std::vector<uint8_t>(count, 0));
        work_active = true;
        ASSERT_EQ(ed->CursorOffset(), base + target);
    }

    // With nothing to save the history stays, and so do the files kept for a redo.
    void SaveNow() {
        const bool unsaved = ed->Doc().HasUnsavedWork();
        Press(key::alt_s);
        saved = shown;
        work_active = false;
        if (unsaved) EndHistory();
    }

    void Discard() {
        Answer({'N'});
        ASSERT_EQ(ed->ConfirmSave(), 'N');
        shown = saved;
        work_active = false;
        EndHistory();
    }

    // Alt+T with 1 to 64 bytes, typed in hex or as characters; the pending changes go into
    // the copy, nothing is asked.
    void InsertTyped() {
        ASSERT_EQ(ed->view.pane(), Pane::hex);
        const file_offset target = Below(static_cast<uint32_t>(shown.size()) + 1);
        ed->GotoOffset(base + target);
        std::vector<uint8_t> typed(1 + Below(64));
        bool hex = true;
        static const char digits[] = "0123456789abcdef";
        for (uint8_t& b : typed) {
            if (Below(4) == 0) {
                Answer({key::tab});
                hex = !hex;
            }
            if (hex) {
                b = static_cast<uint8_t>(Below(256));
                Answer(
                    {static_cast<uint16_t>(digits[b >> 4]), static_cast<uint16_t>(digits[b & 15])});
            } else {
                b = static_cast<uint8_t>(0x20 + Below(0x5F));
                Answer({b});
            }
        }
        // The editor takes the pane the box ends in.
        if (!hex) Answer({key::tab});
        Answer({key::enter});
        Press(key::alt_t);
        Step();
        shown = fileops::spliced(shown, target, typed);
        work_active = true;
        ASSERT_EQ(ed->CursorOffset(), base + target);
    }

    // Alt+D on a block, or on the byte under the cursor.
    void Delete() {
        file_offset from, to;
        if (Below(2) == 0) {
            MarkBlock(&from, &to);
            if (HasFatalFailure()) return;
        } else {
            ed->view.Unmark();
            from = to = Below(static_cast<uint32_t>(shown.size()) + 1);
            ed->GotoOffset(base + from);
        }
        to = std::min<file_offset>(to, shown.size() - 1);
        if (from >= shown.size()) {
            Press(key::alt_d);
            ed->view.Unmark();
            return;
        }
        if (base == 0 && from == 0 && to + 1 == shown.size()) {
            if (shown.size() == 1) {
                Answer({key::enter}); // "A file cannot be left empty."
                Press(key::alt_d);
                return;
            }
            const bool yes = Below(2) == 0;
            Answer({static_cast<uint16_t>(yes ? 'y' : 'N')});
            Press(key::alt_d);
            if (!yes) {
                ed->view.Unmark();
                return;
            }
            from = 1;
        } else {
            Press(key::alt_d);
        }
        Step();
        shown.erase(shown.begin() + from, shown.begin() + to + 1);
        work_active = true;
        ASSERT_EQ(ed->CursorOffset(), base + (from == 1 && shown.size() == 1 ? 0 : from));
    }

    void UndoStep() {
        Press(key::alt_z);
        if (undos.empty()) return;
        redos.push_back({shown, work_active});
        shown = undos.back().shown;
        work_active = undos.back().work_active;
        undos.pop_back();
    }

    void RedoStep() {
        Press(key::alt_y);
        if (redos.empty()) return;
        undos.push_back({shown, work_active});
        shown = redos.back().shown;
        work_active = redos.back().work_active;
        redos.pop_back();
    }

    // What the page shows on its first row.
    void CheckPage() {
        memdev::Frame f = Screen();
        for (int j = 0; j < ed->view.BytesPerRow(); ++j) {
            const file_offset o = ed->view.Top() + static_cast<file_offset>(j);
            char hex[3] = "  ";
            if (o < base)
                std::snprintf(hex, sizeof hex, "00");
            else if (o - base < shown.size())
                std::snprintf(hex, sizeof hex, "%02x", shown[o - base]);
            ASSERT_EQ(f.text(0, 3 * j, 2), hex) << "offset " << o;
        }
    }

    void Run(unsigned seed, int steps) {
        random.seed(seed);
        const size_t size = 1 + Below(200000);
        saved = shown = pattern_bytes(size);
        clip.clear();
        clip_exists = false;
        std::remove(dir->file("Nibla32.clp").c_str());
        work_active = false;
        EndHistory();
        if (base == 0) {
            ASSERT_EQ(Open(shown), 0);
        } else {
            WriteWithBase();
            if (HasFatalFailure()) return;
            ASSERT_EQ(OpenExisting("data.bin"), 0);
        }
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
            memdev::clear_frames();
            // Keep the file at a size that moves in a few chunks.
            const uint32_t pick = Below(shown.size() > 400000 ? 6 : 10) + 10 * Below(2);
            const bool checked = pick == 8 || pick == 9 || pick == 18;
            SCOPED_TRACE("action " + std::to_string(pick));
            switch (pick) {
            case 0:
            case 1:
                Edit();
                break;
            case 2:
            case 3:
                Cut();
                break;
            case 4:
                Copy();
                break;
            case 5:
                Paste();
                break;
            case 6:
                Insert();
                break;
            case 7:
                Edit();
                break;
            case 8:
                SaveNow();
                break;
            case 9:
                Discard();
                break;
            case 10:
            case 11:
                UndoStep();
                break;
            case 12:
                RedoStep();
                break;
            case 13:
            case 14:
                Delete();
                break;
            case 15:
            case 16:
                InsertTyped();
                break;
            case 17:
                Edit();
                break;
            case 18:
                Below(2) == 0 ? SaveNow() : Discard();
                break;
            case 19:
                UndoStep();
                break;
            }
            if (HasFatalFailure()) return;
            ASSERT_EQ(ed->Doc().Size(), base + shown.size());
            ASSERT_EQ(ed->Doc().WorkName()[0] != 0, work_active);
            ASSERT_LE(ed->CursorOffset(), ed->Doc().Size());
            ASSERT_EQ(memdev::pending(), 0u) << "every queued answer was used";
            CheckPage();
            if (HasFatalFailure()) return;
            if (checked) {
                ASSERT_EQ(OnDisk(), saved);
                ASSERT_EQ(Edited(), shown);
                ASSERT_EQ(ed->Doc().ChangeCount(), 0);
                if (undos.empty() && redos.empty()) {
                    ASSERT_TRUE(work_files_in(dir->path()).empty());
                }
            }
            if (clip_exists) {
                ASSERT_EQ(read_file(dir->file("Nibla32.clp")), clip);
            }
        }
        SaveNow();
        ASSERT_EQ(OnDisk(), shown);
        ed->RestoreConsole();
    }
};

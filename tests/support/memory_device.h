#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_event.h"

// The device the tests link: a window of any size, a script of key events, and a record
// of every distinct frame the console presented.
namespace memdev {

struct Frame {
    int cols = 0;
    int rows = 0;
    std::vector<Cell> cells;
    int cursor_row = 0;
    int cursor_col = 0;
    int cursor_size = 0;
    uint64_t presented_at = 0; // on the scripted clock

    const Cell& at(int row, int col) const { return cells[static_cast<size_t>(row * cols + col)]; }
    // The characters of one row, from col, count cells (to the row's end when -1).
    std::string text(int row, int col = 0, int count = -1) const;
    // True when some row holds the text.
    bool contains(const std::string& text) const;
};

// A fresh device and keyboard: the window size, no queued input, no frames; the console is
// released so the next bind takes the window again.
void reset(int cols = 80, int rows = 25);

// The user changes the window's size (as SIGWINCH reports it on a terminal).
void resize_window(int cols, int rows);
// The same in its place among the queued events, as a resize while a box is open.
void queue_resize(int cols, int rows);

void queue_event(const KeyEvent& event);
// One key press that forms this key code; control adds Shift/Ctrl/Alt flags.
void queue_key(uint16_t code, uint32_t control = 0);
void queue_keys(std::initializer_list<uint16_t> codes);
void queue_text(const char* text);
// The Ctrl+C interrupt, in its place among the queued events.
void queue_interrupt();
size_t pending();

const std::vector<Frame>& frames();
void clear_frames();
// The console grid as it is now, even between presents.
Frame grid();
// What a terminal of the window's size shows of the frame, as the renderer puts it there:
// the grid's top-left part, and of a grid taller than the window its last row (the status
// bar) on the window's last row. The cursor is hidden where it falls outside.
Frame on_window(const Frame& frame);
// The last frame that contains the text, or null.
const Frame* find_frame(const std::string& text);

bool taken();
int take_over_count();
int give_back_count();
// How often the program suspended itself; with job control off (as on Windows) it cannot.
int suspend_count();
void set_job_control(bool on);
int requested_cols();
int requested_rows();
// How often a wait found no input left in the script.
int starved();
// Called each time the program looks for input without waiting (between the blocks of a
// long operation, for one), until reset; null removes it.
void on_input_check(void (*hook)(void* context), void* context);
// The clock frames are paced by: it stands still unless a test moves it (or a wait with a
// time-out passes on it). After reset every frame is presented at once; pace_frames turns
// the program's pacing on, with its times on this clock.
uint64_t clock_ms();
void advance_clock(int ms);
// The window takes this size, or the key is pressed, once the clock reaches at_ms: a wait
// for input with nothing queued moves the clock on to the next of these, in time order.
void schedule_resize(uint64_t at_ms, int cols, int rows);
void schedule_key(uint64_t at_ms, uint16_t code);
size_t scheduled();
void pace_frames(int hold_ms = 16, int settle_ms = 16);
// Text written to the terminal's normal screen.
const std::string& written_text();
// The text last put on the clipboard; refused: the clipboard acts as an unsupported terminal's.
const std::string& clipboard();
void refuse_clipboard(bool refused);

} // namespace memdev

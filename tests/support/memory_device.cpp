/*
 * Stands in for the terminal: it implements the term functions on one State object that tests
 * script and inspect through memdev. Keys, resizes and interrupts wait in a queue that read_events
 * empties, while timed ones wait on a timeline that wait_input plays by moving a simulated clock,
 * so no real time passes. Frames the program presents are recorded for later searches. Call reset
 * before scripting, because it throws away everything queued, recorded and counted.
 */
#include "support/memory_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>

#include "console/keyboard.h"
#include "console/terminal.h"

namespace {

// One step of the script. A resize is recognised by resize_cols above 0, and read_events looks for
// it before it looks at interrupt.
struct Item {
    bool interrupt;
    KeyEvent event;
    int resize_cols = 0; // above 0: the window takes this size here
    int resize_rows = 0;
};

struct State {
    // The size of the window, which can differ from the console's own grid until the program has
    // reacted to a resize.
    int cols = 80;
    int rows = 25;
    bool taken = false;
    int take_overs = 0;
    int give_backs = 0;
    int suspends = 0;
    bool job_control = true;
    int requested_cols = 0;
    int requested_rows = 0;
    int starved = 0;
    bool window_changed = false;
    std::deque<Item> input;
    std::vector<memdev::Frame> frames;
    std::string written;
    std::string clipboard;
    bool clipboard_refused = false;
    void (*input_check)(void*) = nullptr;
    void* input_check_context = nullptr;
    uint64_t clock = 1000;
    struct Timed {
        uint64_t at;
        int cols; // 0: a key
        int rows;
        uint16_t code;
    };
    // wait_input looks only at the front and the schedule functions append, so tests must schedule
    // in ascending time.
    std::deque<Timed> timeline; // in time order
};

State state;

constexpr size_t frame_limit = 4000;

} // namespace

namespace memdev {

std::string Frame::text(int row, int col, int count) const {
    std::string s;
    // A negative count means the rest of the row. A longer one stops at the edge: with 80 columns,
    // col 70 and count 20 give 10 characters.
    int end = count < 0 ? cols : std::min(cols, col + count);
    for (int c = col; c < end; ++c) s += static_cast<char>(at(row, c).ch);
    return s;
}

bool Frame::contains(const std::string& needle) const {
    // Rows are searched one by one, so text that wraps onto the next row is not found.
    for (int r = 0; r < rows; ++r)
        if (text(r).find(needle) != std::string::npos) return true;
    return false;
}

uint64_t scripted_clock() {
    return state.clock;
}

void reset(int cols, int rows) {
    // Released while the old state is still there, so that a give_back it causes does not land in
    // the fresh counters.
    con_release();
    state = State{};
    state.cols = cols;
    state.rows = rows;
    the_keyboard().reset();
    // A scripted key stands for one typed after the last frame was seen.
    con_set_clock(scripted_clock);
    // With both pauses at 0, frames are not held back unless a test asks for it through
    // pace_frames.
    con_set_pacing(0, 0);
}

uint64_t clock_ms() {
    return state.clock;
}

void advance_clock(int ms) {
    state.clock += static_cast<uint64_t>(ms);
}

void schedule_resize(uint64_t at_ms, int cols, int rows) {
    state.timeline.push_back(State::Timed{at_ms, cols, rows, 0});
}

void schedule_key(uint64_t at_ms, uint16_t code) {
    // Zero columns mark the entry as a key, which is why a scheduled resize needs cols above 0.
    state.timeline.push_back(State::Timed{at_ms, 0, 0, code});
}

size_t scheduled() {
    return state.timeline.size();
}

void pace_frames(int hold_ms, int settle_ms) {
    con_set_pacing(hold_ms, settle_ms);
}

void resize_window(int cols, int rows) {
    state.cols = cols;
    state.rows = rows;
    // Only the window changes here. The program learns of it when it asks window_changed.
    state.window_changed = true;
}

void queue_event(const KeyEvent& event) {
    state.input.push_back(Item{false, event});
}

void queue_key(uint16_t code, uint32_t control) {
    KeyEvent e{true, 0, 0, 0, control};
    if (code & 0xFF)
        e.ch = static_cast<uint8_t>(code & 0xFF);
    else
        e.scan = static_cast<uint16_t>(code >> 8);
    queue_event(e);
}

void queue_keys(std::initializer_list<uint16_t> codes) {
    for (uint16_t c : codes) queue_key(c);
}

void queue_text(const char* text) {
    for (const char* p = text; *p; ++p) queue_key(static_cast<uint8_t>(*p));
}

// Goes through the same queue as the keys, so the window changes only after the keys queued before
// it have been read.
void queue_resize(int cols, int rows) {
    Item item{false, {}};
    item.resize_cols = cols;
    item.resize_rows = rows;
    state.input.push_back(item);
}

void queue_interrupt() {
    state.input.push_back(Item{true, {}});
}

size_t pending() {
    return state.input.size();
}

const std::vector<Frame>& frames() {
    return state.frames;
}
void clear_frames() {
    state.frames.clear();
}

// Reads the console's cells as they are now, which may be newer than the last frame presented.
Frame grid() {
    Frame f;
    f.cols = con_columns();
    f.rows = con_rows();
    f.cells.resize(static_cast<size_t>(f.cols * f.rows));
    if (!f.cells.empty())
        con_get_cells(0, 0, static_cast<uint16_t>(f.cols), static_cast<uint16_t>(f.rows),
                      f.cells.data());
    f.cursor_row = con_cursor_row();
    f.cursor_col = con_cursor_column();
    f.cursor_size = con_cursor_size();
    return f;
}

Frame on_window(const Frame& frame) {
    Frame f;
    f.cols = std::min(frame.cols, state.cols);
    f.rows = std::min(frame.rows, state.rows);
    // When the window is shorter than the frame, its last row shows the frame's last row, the
    // status row. With 25 rows in a window of 20, row 19 shows frame row 24, and frame rows 19 to
    // 23 are hidden.
    const bool status_moved = frame.rows > f.rows && f.rows > 0;
    auto grid_row = [&](int r) { return status_moved && r == f.rows - 1 ? frame.rows - 1 : r; };
    for (int r = 0; r < f.rows; ++r)
        for (int c = 0; c < f.cols; ++c) f.cells.push_back(frame.at(grid_row(r), c));
    // Stays -1 when the cursor's row is one of the hidden ones, and the cursor size then becomes
    // 0. A cursor on frame row 24 moves to row 19 in the example above.
    f.cursor_row = -1;
    for (int r = 0; r < f.rows; ++r)
        if (grid_row(r) == frame.cursor_row) f.cursor_row = r;
    f.cursor_col = frame.cursor_col;
    const bool shown = f.cursor_row >= 0 && f.cursor_col >= 0 && f.cursor_col < f.cols;
    f.cursor_size = shown ? frame.cursor_size : 0;
    return f;
}

// Searches from the newest frame back. The pointer leads into the recorded frames, so use it
// before the program presents again or the frames are cleared or reset.
const Frame* find_frame(const std::string& text) {
    for (auto it = state.frames.rbegin(); it != state.frames.rend(); ++it)
        if (it->contains(text)) return &*it;
    return nullptr;
}

bool taken() {
    return state.taken;
}
int suspend_count() {
    return state.suspends;
}

void set_job_control(bool on) {
    state.job_control = on;
}

int take_over_count() {
    return state.take_overs;
}
int give_back_count() {
    return state.give_backs;
}
int requested_cols() {
    return state.requested_cols;
}
int requested_rows() {
    return state.requested_rows;
}
int starved() {
    return state.starved;
}
// The hook runs at the start of each read_events call, before the queue is looked at, so keys it
// queues are delivered by that same call.
void on_input_check(void (*hook)(void*), void* context) {
    state.input_check = hook;
    state.input_check_context = context;
}

const std::string& written_text() {
    return state.written;
}

const std::string& clipboard() {
    return state.clipboard;
}
void refuse_clipboard(bool refused) {
    state.clipboard_refused = refused;
}

} // namespace memdev

namespace term {

const char* refusal() {
    return nullptr;
}

void use_mouse(bool) {}
void type_eight_bit(bool) {}

bool take_over() {
    // Counts changes of state, not calls: taking over a terminal already taken adds nothing.
    // give_back counts the same way.
    if (!state.taken) ++state.take_overs;
    state.taken = true;
    return true;
}

void give_back() {
    if (state.taken) ++state.give_backs;
    state.taken = false;
}

// A stop and a continue at once: given back, then taken over, with the page to repaint.
bool suspend() {
    if (!state.taken || !state.job_control) return false;
    // A suspend therefore adds one to both the take-over and the give-back count.
    give_back();
    ++state.suspends;
    take_over();
    return true;
}

void window_size(int* cols, int* rows) {
    *cols = state.cols;
    *rows = state.rows;
}

void request_size(int cols, int rows) {
    // Only noted for the test. The window keeps its size until a test resizes it.
    state.requested_cols = cols;
    state.requested_rows = rows;
}

void present(const Frame& frame) {
    memdev::Frame f;
    f.cols = frame.cols;
    f.rows = frame.rows;
    // The cells are copied because the record must outlive the caller's buffer.
    f.cells.assign(frame.cells, frame.cells + static_cast<size_t>(frame.cols * frame.rows));
    f.cursor_row = frame.cursor_row;
    f.cursor_col = frame.cursor_col;
    f.cursor_size = frame.cursor_size;
    f.presented_at = state.clock;
    if (!state.frames.empty()) {
        const memdev::Frame& last = state.frames.back();
        // A frame equal to the last one is dropped, so the list holds changes, and presented_at is
        // the time a picture first appeared. Sizes are compared first because std::equal reads as
        // many cells from the second frame as the first one has.
        if (last.cols == f.cols && last.rows == f.rows && last.cursor_row == f.cursor_row &&
            last.cursor_col == f.cursor_col && last.cursor_size == f.cursor_size &&
            std::equal(
                last.cells.begin(), last.cells.end(), f.cells.begin(),
                [](const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr; }))
            return;
    }
    // The oldest frame goes once 4000 are held, so a long test can no longer find its earliest
    // pictures.
    if (state.frames.size() >= frame_limit) state.frames.erase(state.frames.begin());
    state.frames.push_back(std::move(f));
}

bool wants_frame() {
    return false;
}

bool window_changed() {
    bool changed = state.window_changed;
    // Reading clears the flag, so several resizes between two looks are reported as one.
    state.window_changed = false;
    return changed;
}

int read_events(KeyEvent* out, int max) {
    if (state.input_check) state.input_check(state.input_check_context);
    int n = 0;
    while (n < max && !state.input.empty()) {
        Item item = state.input.front();
        // The keyboard gets the interrupt directly but the other events only through out, after
        // the return. Stopping here keeps the order, and the next call starts with the interrupt.
        if (item.interrupt && n > 0) break; // the events before it go into the ring first
        state.input.pop_front();
        if (item.resize_cols > 0) {
            memdev::resize_window(item.resize_cols, item.resize_rows);
            // A resize gives the caller no event and uses none of its places.
            continue;
        }
        if (item.interrupt) {
            // Queued in order with the events around it; it takes one of the places asked for.
            the_keyboard().put(0x9200);
            // With max 2 and an interrupt, A and B queued, this call puts the interrupt and
            // returns A, and B waits for the next call.
            --max;
            continue;
        }
        out[n++] = item.event;
    }
    return n;
}

void wait_input(int timeout_ms) {
    if (!state.input.empty()) return;
    if (!state.timeline.empty()) {
        const State::Timed next = state.timeline.front();
        // A negative timeout waits for the next entry however late it is. From clock 1000 with a
        // timeout of 50, an entry at 1040 is played and sets the clock to 1040, while one at 1100
        // stays and the clock goes to 1050.
        if (timeout_ms < 0 || next.at <= state.clock + static_cast<uint64_t>(timeout_ms)) {
            state.timeline.pop_front();
            // An entry already overdue is played without turning the clock back.
            if (next.at > state.clock) state.clock = next.at;
            if (next.cols > 0)
                memdev::resize_window(next.cols, next.rows);
            else
                memdev::queue_key(next.code);
            return;
        }
    }
    if (timeout_ms >= 0) {
        state.clock += static_cast<uint64_t>(timeout_ms);
        return;
    }
    // The script ran out while the program waits: fail, and feed Esc so boxes close.
    ++state.starved;
    ADD_FAILURE() << "the key script ran out while the program waited for a key";
    // A program that keeps waiting in spite of the Esc keys would otherwise loop without end.
    if (state.starved > 200) std::abort();
    memdev::queue_key(0x1B);
}

void wake() {}

void write_text(const char* text, size_t length) {
    state.written.append(text, length);
}

ClipboardResult set_clipboard(const char* text, size_t length) {
    // A refusal leaves the text of the last accepted call in place.
    if (state.clipboard_refused) return ClipboardResult::unsupported;
    state.clipboard.assign(text, length);
    return ClipboardResult::sent;
}

} // namespace term

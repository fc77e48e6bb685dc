// One key through the main loop on an 80 x 25 page: the key taken, dispatched, the page
// drawn and the frame presented; with the terminal bytes the renderer writes for each frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench_support.h"
#include "console/keyboard.h"
#include "console/renderer.h"

namespace {

HexEdit* editor = nullptr;

// One turn of the program's main loop for the key.
void turn(uint16_t code) {
    memdev::queue_key(code);
    editor->Turn();
}

// The terminal bytes of the last frame presented, into shown.
size_t frame_bytes(render::State& shown, const render::Caps& caps) {
    const auto& all = memdev::frames();
    if (all.empty()) return 0;
    const memdev::Frame& f = all.back();
    std::string out;
    render::frame(
        shown,
        term::Frame{f.cells.data(), f.cols, f.rows, f.cursor_row, f.cursor_col, f.cursor_size},
        caps, out);
    if (all.size() > 256) memdev::clear_frames();
    return out.size();
}

// Keys forward steps times, then back as many, over and over.
void keys(benchmark::State& state, uint16_t forward, uint16_t back, int steps) {
    render::Caps caps;
    caps.term_cols = 80;
    caps.term_rows = 25;
    render::State shown;
    // Every run starts from the top of the file.
    turn(key::ctrl_home);
    frame_bytes(shown, caps);
    // The bytes of whole cycles, at least 200 keys, counted apart from the timing.
    const int keys_counted = 2 * steps * std::max(1, 100 / steps);
    size_t bytes = 0;
    for (int i = 0; i < keys_counted; ++i) {
        turn(i % (2 * steps) < steps ? forward : back);
        bytes += frame_bytes(shown, caps);
    }
    int step = 0;
    bool ahead = true;
    for (auto _ : state) {
        turn(ahead ? forward : back);
        frame_bytes(shown, caps);
        if (++step == steps) {
            step = 0;
            ahead = !ahead;
        }
    }
    state.counters["terminal_bytes_per_key"] =
        benchmark::Counter(static_cast<double>(bytes) / keys_counted);
}

void right(benchmark::State& s) {
    keys(s, key::right, key::left, 600);
}
void down(benchmark::State& s) {
    keys(s, key::down, key::up, 200);
}
void page_down(benchmark::State& s) {
    keys(s, key::page_down, key::page_up, 50);
}
void home_end(benchmark::State& s) {
    keys(s, key::end, key::home, 1);
}

// count keys queued at once, then the turns that take them and present what they left; the
// clock stands still, so only the last frame goes out. Against one key the same way.
void burst(benchmark::State& state, uint16_t forward, uint16_t back, int count) {
    memdev::pace_frames(16, 16);
    render::Caps caps;
    caps.term_cols = 80;
    caps.term_rows = 25;
    render::State shown;
    turn(key::ctrl_home);
    editor->Render();
    the_keyboard().poll();
    frame_bytes(shown, caps);
    bool ahead = true;
    size_t bytes = 0, bursts = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) memdev::queue_key(ahead ? forward : back);
        for (int i = 0; i < count; ++i) editor->Turn();
        // The turn that finds no key waiting draws and presents before it would wait.
        if (the_keyboard().frame_due()) editor->Render();
        the_keyboard().poll();
        bytes += frame_bytes(shown, caps);
        ++bursts;
        ahead = !ahead;
    }
    memdev::pace_frames(0, 0);
    state.counters["terminal_bytes_per_burst"] =
        benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(bursts));
}

void page_down_1(benchmark::State& s) {
    burst(s, key::page_down, key::page_up, 1);
}
void page_down_100_at_once(benchmark::State& s) {
    burst(s, key::page_down, key::page_up, 100);
}
void right_1(benchmark::State& s) {
    burst(s, key::right, key::left, 1);
}
void right_1000_at_once(benchmark::State& s) {
    burst(s, key::right, key::left, 1000);
}

// The page, cursor and status row drawn into the console grid, not presented.
void render_only(benchmark::State& state) {
    for (auto _ : state) editor->Render();
}

BENCHMARK(right);
BENCHMARK(down);
BENCHMARK(page_down);
BENCHMARK(home_end);
BENCHMARK(render_only);
BENCHMARK(page_down_1);
BENCHMARK(page_down_100_at_once);
BENCHMARK(right_1);
BENCHMARK(right_1000_at_once);

} // namespace

int main(int argc, char** argv) {
    const std::string path = "page_keys.bin";
    if (!bench::write_random_file(path, size_t{1} << 20, 256)) return 1;
    const bool ran = bench::run_on_file(path.c_str(), &editor, &argc, argv);
    std::remove(path.c_str());
    return ran ? 0 : 1;
}

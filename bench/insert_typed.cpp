// Alt+T on a large file from the page cache: four typed bytes inserted at offset 0 and the
// file saved, against cp + fsync of the same file in the same run; and Alt+Z of that
// insert, against the insert itself.
//
//   bench_insert_typed [--benchmark_...]     NIBLA_BENCH_MB=1024 (file size in MiB)
//
// Targets: ratio (cp + fsync / insert + save) >= 0.9; undo_ratio (undo / insert) <= 1.1.
// Best of five runs each.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/keyboard.h"
#include "platform/file_io.h"

namespace {

uint64_t file_bytes = 0;
HexEdit* editor = nullptr;

// The baseline: cp's read and write loop, then fsync.
double copy_and_sync(const char* from, const char* to) {
    static uint8_t buffer[1 << 17];
    const auto start = std::chrono::steady_clock::now();
    int in = open(from, O_RDONLY);
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) std::abort();
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n <= 0) break;
        if (write(out, buffer, static_cast<size_t>(n)) != n) std::abort();
    }
    if (fsync(out) != 0) std::abort();
    close(in);
    close(out);
    const double s = bench::seconds_since(start);
    unlink(to);
    return s;
}

void settle() {
    // The blocks a save gave back are freed on a thread: not while the baseline runs.
    platform::wait_released();
    sync();
    memdev::clear_frames();
}

// Alt+T with four bytes at the start of the file.
double insert_four() {
    editor->GotoOffset(0);
    memdev::queue_text("deadbeef");
    memdev::queue_key(key::enter);
    const auto start = std::chrono::steady_clock::now();
    editor->InsertTyped();
    const double s = bench::seconds_since(start);
    if (!editor->Doc().WorkName()[0]) std::abort();
    return s;
}

void BM_InsertTypedAndSave(benchmark::State& state) {
    double base_best = 1e9, op_best = 1e9, insert_best = 1e9, save_best = 1e9;
    for (auto _ : state) {
        settle();
        base_best = std::min(base_best, copy_and_sync("big.bin", "baseline.out"));
        settle();
        const double insert = insert_four();
        const auto start = std::chrono::steady_clock::now();
        if (editor->Doc().Save() != SaveResult::saved) std::abort();
        const double save = bench::seconds_since(start);
        state.SetIterationTime(insert + save);
        op_best = std::min(op_best, insert + save);
        insert_best = std::min(insert_best, insert);
        save_best = std::min(save_best, save);
    }
    state.counters["ratio"] = base_best / op_best;
    state.counters["cp_fsync_ms"] = base_best * 1e3;
    state.counters["insert_ms"] = insert_best * 1e3;
    state.counters["save_ms"] = save_best * 1e3;
    state.counters["MiB/s"] = static_cast<double>(file_bytes) / (1 << 20) / op_best;
}

void BM_UndoInsertTyped(benchmark::State& state) {
    double insert_best = 1e9, undo_best = 1e9;
    for (auto _ : state) {
        settle();
        insert_best = std::min(insert_best, insert_four());
        settle();
        const auto start = std::chrono::steady_clock::now();
        editor->Undo();
        const double undo = bench::seconds_since(start);
        if (editor->Doc().WorkName()[0]) std::abort();
        state.SetIterationTime(undo);
        undo_best = std::min(undo_best, undo);
        // The redo's work file goes with the discard.
        editor->Doc().Discard();
    }
    state.counters["undo_ratio"] = undo_best / insert_best;
}

BENCHMARK(BM_InsertTypedAndSave)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoInsertTyped)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    file_bytes = static_cast<uint64_t>(mb ? std::atoll(mb) : 1024) << 20;
    char pattern[] = "/tmp/nibla-bench-insert-typed-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string temp_dir = pattern;
    if (chdir(temp_dir.c_str()) != 0) return 1;
    if (!bench::make_pattern_file("big.bin", file_bytes)) return 1;
    if (!bench::run_on_file("big.bin", &editor, &argc, argv)) return 1;
    unlink("big.bin");
    if (chdir("/") == 0) rmdir(temp_dir.c_str());
    return 0;
}

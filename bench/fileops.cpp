// Cut, paste, insert and save (with a work file) on a large file from the page cache, each
// against a plain 65000-byte read()/write() loop that moves the same bytes, in one run; the
// save and its baseline both end with fsync.
//
//   bench_fileops [--benchmark_...]     NIBLA_BENCH_MB=1024 (file size in MiB)
//
// Target: ratio (baseline time / operation time) >= 0.8 for every operation, best of five
// runs each. For the save, ratio_incl_delete also counts deleting a file of the same size in
// the baseline, as the save deletes its work file.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/keyboard.h"
#include "platform/file_io.h"

namespace {

std::string temp_dir;
uint64_t file_bytes = 0;
HexEdit* editor = nullptr;

// How long deleting the baseline's copy took: a save deletes its work file, a same-sized file.
double last_unlink = 0;

uint64_t copy_fd(int in, int out, uint64_t bytes) {
    static uint8_t buffer[65000];
    uint64_t done = 0;
    while (done < bytes) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n <= 0) break;
        if (write(out, buffer, static_cast<size_t>(n)) != n) std::abort();
        done += static_cast<uint64_t>(n);
    }
    return done;
}

// The baseline: what any program must do to move the bytes. over_old: the destination first
// holds a file of that size on disk, as the user's file does when a save rewrites it.
double plain_copy(const char* from, const char* to, uint64_t bytes, bool with_fsync,
                  bool over_old) {
    if (over_old) {
        int in = open(from, O_RDONLY);
        int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) std::abort();
        copy_fd(in, out, bytes);
        close(in);
        close(out);
        sync();
    }
    const auto start = std::chrono::steady_clock::now();
    int in = open(from, O_RDONLY);
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) std::abort();
    copy_fd(in, out, bytes);
    if (with_fsync && fsync(out) != 0) std::abort();
    close(in);
    close(out);
    const double s = bench::seconds_since(start);
    const auto unlink_start = std::chrono::steady_clock::now();
    unlink(to);
    last_unlink = bench::seconds_since(unlink_start);
    return s;
}

// Throws the work file away, as N in Confirm Save does.
void discard() {
    memdev::queue_key('N');
    editor->ConfirmSave();
    memdev::clear_frames();
}

void settle() {
    // The blocks a save gave back are freed on a thread: not while the baseline runs.
    platform::wait_released();
    sync();
    memdev::clear_frames();
}

// Best of the iterations for both, so that a slow writeback in one run does not decide.
template <typename Operation>
void run(benchmark::State& state, bool with_fsync, Operation operation) {
    double base_best = 1e9, op_best = 1e9, with_delete_best = 1e9;
    for (auto _ : state) {
        settle();
        const double base =
            plain_copy("big.bin", "baseline.out", file_bytes, with_fsync, with_fsync);
        settle();
        const double op = operation();
        state.SetIterationTime(op);
        base_best = std::min(base_best, base);
        with_delete_best = std::min(with_delete_best, base + last_unlink);
        op_best = std::min(op_best, op);
    }
    state.counters["ratio"] = base_best / op_best;
    // Save also deletes the work file; the plain loop, counted with deleting its copy.
    if (with_fsync) state.counters["ratio_incl_delete"] = with_delete_best / op_best;
    state.counters["MiB/s"] = static_cast<double>(file_bytes) / (1 << 20) / op_best;
}

void BM_Insert(benchmark::State& state) {
    run(state, false, [] {
        editor->GotoOffset(static_cast<file_offset>(file_bytes / 2));
        const auto start = std::chrono::steady_clock::now();
        if (!editor->InsertBytes(static_cast<file_offset>(file_bytes / 2), 1)) std::abort();
        const double s = bench::seconds_since(start);
        discard();
        return s;
    });
}

void BM_Cut(benchmark::State& state) {
    run(state, false, [] {
        const file_offset from = static_cast<file_offset>(file_bytes / 2);
        editor->view.Mark(from, from + 999);
        memdev::queue_key(key::enter);
        const auto start = std::chrono::steady_clock::now();
        editor->BlockCut();
        const double s = bench::seconds_since(start);
        if (!editor->Doc().WorkName()[0]) std::abort();
        discard();
        return s;
    });
}

void BM_Paste(benchmark::State& state) {
    run(state, false, [] {
        editor->GotoOffset(static_cast<file_offset>(file_bytes / 2));
        memdev::queue_key(key::enter);
        const auto start = std::chrono::steady_clock::now();
        editor->BlockPaste();
        const double s = bench::seconds_since(start);
        if (!editor->Doc().WorkName()[0]) std::abort();
        discard();
        return s;
    });
}

void BM_SaveWorkFile(benchmark::State& state) {
    run(state, true, [] {
        // Untimed: a work file to save, written back to the disk like the user's file.
        if (!editor->InsertBytes(0, 1)) std::abort();
        settle();
        const auto start = std::chrono::steady_clock::now();
        if (editor->Doc().Save() != SaveResult::saved) std::abort();
        const double s = bench::seconds_since(start);
        if (editor->Doc().WorkName()[0]) std::abort();
        return s;
    });
}

BENCHMARK(BM_Cut)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Insert)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWorkFile)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    file_bytes = static_cast<uint64_t>(mb ? std::atoll(mb) : 1024) << 20;
    char pattern[] = "/tmp/nibla-bench-fileops-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    temp_dir = pattern;
    if (chdir(temp_dir.c_str()) != 0) return 1;
    if (!bench::make_pattern_file("big.bin", file_bytes) ||
        !bench::make_pattern_file("Nibla32.clp", 1000))
        return 1;
    if (truncate("Nibla32.clp", 1000) != 0) return 1;

    if (!bench::run_on_file("big.bin", &editor, &argc, argv)) return 1;
    for (const char* name : {"big.bin", "Nibla32.clp"}) unlink(name);
    if (chdir("/") == 0) rmdir(temp_dir.c_str());
    return 0;
}

// Search and print over a 1 GiB file with 0, 10 000 and 100 000 pending changes spread over
// it, each against the same operation with none in the same run (target: within 1.2x), and
// the cost of recording the 100 000th change against the first (target: no more).
//
//   bench_pending_changes [--benchmark_...]     NIBLA_BENCH_MB=1024 (file size in MiB)

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr int most_changes = 100000;
constexpr int timed_edits = 1000;
const int change_counts[] = {0, 10000, most_changes};

std::string temp_dir, data_path;
size_t data_size = 0;
double best_search[3] = {}, best_print[3] = {};
double first_edits = 0, last_edits = 0;

// Random bytes without 0xFF, so that a string ending in 0xFF is never found.
bool make_data(size_t size) {
    data_size = size;
    return bench::write_random_file(data_path, size, 255);
}

// The offset of change i of most_changes, spread evenly over the file.
file_offset change_offset(int i) {
    const uint64_t stride = data_size / most_changes;
    return static_cast<file_offset>(static_cast<uint64_t>(i) * stride + (i % 7));
}

// Changes number from up to to, in an order that interleaves them over the file.
bool record_changes(HexEdit& ed, int from, int to) {
    const int fd = fileno(ed.Doc().Stream());
    for (int i = from; i < to; ++i) {
        // Every tenth of the offsets first, so that the first 10 000 lie over the whole file.
        const int k = (i % 10000) * 10 + i / 10000;
        uint8_t b = 0;
        if (pread(fd, &b, 1, static_cast<off_t>(change_offset(k))) != 1) return false;
        ed.RecordChange(change_offset(k), b, static_cast<uint8_t>(b == 254 ? 0 : b + 1));
    }
    return true;
}

// Seconds for recording timed_edits more changes, best of five; each time they are taken
// back afterwards, untimed. Their offsets lie between those of the spread changes.
double time_new_changes(HexEdit& ed) {
    std::vector<file_offset> where(timed_edits);
    std::vector<uint8_t> shown(timed_edits);
    const int fd = fileno(ed.Doc().Stream());
    for (int j = 0; j < timed_edits; ++j) {
        where[j] = change_offset(j * (most_changes / timed_edits)) +
                   static_cast<file_offset>(data_size / most_changes / 2);
        if (pread(fd, &shown[j], 1, static_cast<off_t>(where[j])) != 1) return -1;
    }
    double best = 0;
    for (int round = 0; round < 5; ++round) {
        auto t0 = std::chrono::steady_clock::now();
        for (int j = 0; j < timed_edits; ++j)
            ed.RecordChange(where[j], shown[j], static_cast<uint8_t>(shown[j] ^ 0x01));
        const double t = bench::seconds_since(t0);
        if (round == 0 || t < best) best = t;
        for (int j = 0; j < timed_edits; ++j)
            ed.RecordChange(where[j], static_cast<uint8_t>(shown[j] ^ 0x01), shown[j]);
    }
    return best;
}

void BM_PendingChanges(benchmark::State& state) {
    HexEdit ed;
    if (!bench::open_for_reading(&ed, data_path.c_str(), data_path)) {
        state.SkipWithError("cannot open the data");
        return;
    }
    const uint8_t needle[16] = {'a', 'Q', '7', 'z', 'k', '2', 'L', 'm',
                                '9', 'P', 'q', '4', 'R', 't', '8', 0xFF};
    ed.SetSearchBytes(needle);
    int held = 0;
    for (auto _ : state) {
        for (int c = 0; c < 3; ++c) {
            const int want = change_counts[c];
            if (held == 0) first_edits = time_new_changes(ed);
            if (held < want) {
                if (!record_changes(ed, held, want)) {
                    state.SkipWithError("cannot read the data");
                    return;
                }
                held = want;
            }
            if (held == most_changes) last_edits = time_new_changes(ed);
            if (first_edits < 0 || last_edits < 0) {
                state.SkipWithError("cannot read the data");
                return;
            }
            for (int run = 0; run < 3; ++run) {
                file_offset at = 0;
                auto t0 = std::chrono::steady_clock::now();
                const int found = ed.FindString(&at, ed.Doc().Stream());
                double t = bench::seconds_since(t0);
                if (found == 0) state.SkipWithError("the string should not occur");
                if (best_search[c] == 0 || t < best_search[c]) best_search[c] = t;
                t0 = std::chrono::steady_clock::now();
                const PrintResult printed = ed.PrintRange("/dev/null", 0, ed.Doc().Size());
                t = bench::seconds_since(t0);
                if (printed != PrintResult::printed) state.SkipWithError("the printout failed");
                if (best_print[c] == 0 || t < best_print[c]) best_print[c] = t;
            }
        }
    }
    if (ed.Doc().ChangeCount() != most_changes) state.SkipWithError("changes went missing");
    ed.Doc().Discard();
    bench::close_editor(&ed);
}

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    const size_t size = static_cast<size_t>(mb ? std::atoi(mb) : 1024) << 20;
    char pattern[] = "/tmp/nibla-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    temp_dir = pattern;
    data_path = temp_dir + "/data.bin";
    if (!make_data(size)) {
        std::fprintf(stderr, "cannot make the data file in %s\n", pattern);
        std::remove(data_path.c_str());
        rmdir(temp_dir.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("pending_changes", BM_PendingChanges)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nPending changes over %zu MiB (best of 3), against none in the same run:\n",
                size >> 20);
    for (int c = 0; c < 3; ++c) {
        const double s = best_search[c] / best_search[0], p = best_print[c] / best_print[0];
        std::printf(
            "  %6d changes: search %7.1f ms %.2fx  print %7.1f ms %.2fx  (target 1.2x) %s\n",
            change_counts[c], best_search[c] * 1e3, s, best_print[c] * 1e3, p,
            s <= 1.2 && p <= 1.2 ? "met" : "MISSED");
    }
    const double ratio = last_edits / first_edits;
    std::printf("  recording a change: %.3f us with none pending, %.3f us with %d pending, "
                "%.2fx (target 1x) %s\n",
                first_edits / timed_edits * 1e6, last_edits / timed_edits * 1e6, most_changes,
                ratio, ratio <= 1.0 ? "met" : "MISSED");
    std::remove(data_path.c_str());
    rmdir(temp_dir.c_str());
    return 0;
}

// The editor's print dump (HexEdit::PrintRange) of a 256 MiB file to a file, against
// `xxd` on the same file to /dev/null, in one run; the target is at least twice as fast.
//
//   bench_print [--benchmark_...]     NIBLA_BENCH_MB=256 (file size in MiB)

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"

// Fills a temporary file with random data, then times the editor's printout of it and xxd in turn,
// keeping the fastest run of each. The paths, the size and the best times sit in file-level
// variables, which BM_Print uses and main reads again for its summary. main must set the paths
// before it makes the data and starts the benchmark.
extern char** environ;

namespace {

std::string temp_dir, data_path, dump_path;
size_t data_size = 0;
// In seconds; 0 means no run has finished yet, so the first result is taken whatever it is.
double best_print = 0, best_xxd = 0;
// Turns false at the first failed xxd run; from then on the editor is timed alone and no speedup
// is given.
bool have_xxd = true;

bool make_data(size_t size) {
    data_size = size;
    return bench::write_random_file(data_path, size, 256);
}

// xxd on the data with its output to /dev/null; the seconds it took, or -1.
double run_xxd() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char program[] = "xxd";
    // argv takes pointers to writable characters, so the path is copied and given its own
    // terminating zero.
    std::vector<char> path(data_path.begin(), data_path.end());
    path.push_back(0);
    char* argv[] = {program, path.data(), nullptr};
    // The time runs from before the spawn to the child's exit, so it includes starting the
    // process.
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // A program that cannot be executed may show up only here, as exit status 127, and not as an
    // error from posix_spawnp.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return bench::seconds_since(t0);
}

// Alternates the editor's printout and xxd, so that the machine's load affects both alike.
void BM_Print(benchmark::State& state) {
    HexEdit ed;
    if (!bench::open_for_reading(&ed, "data.bin", data_path)) {
        state.SkipWithError("cannot open the data");
        return;
    }
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const PrintResult result = ed.PrintRange(dump_path.c_str(), 0, ed.Doc().Size());
        const double t = bench::seconds_since(t0);
        // Removed outside the timed span and before the result is checked, so a failed printout
        // leaves no dump behind.
        std::remove(dump_path.c_str());
        if (result != PrintResult::printed) {
            state.SkipWithError("the printout failed");
            break;
        }
        if (best_print == 0 || t < best_print) best_print = t;
        if (!have_xxd) continue;
        const double x = run_xxd();
        if (x < 0) {
            have_xxd = false;
            continue;
        }
        if (best_xxd == 0 || x < best_xxd) best_xxd = x;
    }
    // MB is a million bytes here, not a MiB: 268435456 bytes in 0.5 s come to about 537 MB/s.
    state.counters["print_MBps"] = static_cast<double>(data_size) / best_print / 1e6;
    if (have_xxd) {
        state.counters["xxd_MBps"] = static_cast<double>(data_size) / best_xxd / 1e6;
        state.counters["speedup"] = best_xxd / best_print;
    }
    bench::close_editor(&ed);
}

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    const size_t size = static_cast<size_t>(mb ? std::atoi(mb) : 256) << 20;
    char pattern[] = "/tmp/nibla-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    temp_dir = pattern;
    data_path = temp_dir + "/data.bin";
    dump_path = temp_dir + "/dump.txt";
    if (!make_data(size)) {
        std::fprintf(stderr, "cannot make the data file in %s\n", pattern);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // The "best of 3" in the summary below relies on these three iterations.
    benchmark::RegisterBenchmark("print", BM_Print)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nPrint dump of %zu MiB to a file (best of 3): %.0f MB/s of input\n", size >> 20,
                static_cast<double>(size) / best_print / 1e6);
    if (have_xxd && best_xxd > 0) {
        const double speedup = best_xxd / best_print;
        std::printf("xxd to /dev/null: %.0f MB/s; the printout is %.2fx as fast (target 2x) %s\n",
                    static_cast<double>(size) / best_xxd / 1e6, speedup,
                    speedup >= 2 ? "met" : "MISSED");
    } else {
        std::printf("xxd is not installed: no baseline in this run\n");
    }
    std::remove(data_path.c_str());
    rmdir(temp_dir.c_str());
    return 0;
}

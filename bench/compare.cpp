// F6 (HexEdit::NextDifference) against cmp over the same two files, in one run, both files
// in the page cache.
//
//   bench_compare [--benchmark_...]     NIBLA_BENCH_MB=1024 (file size in MiB)
//
// Two files of a varied pattern that differ only in their last byte; F6 from offset 0 must
// land on it. Target: ratio = cmp time / F6 time >= 0.8, best of three each.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

std::string temp_dir;
std::string first_path, second_path;
uint64_t file_bytes = 0;
std::map<std::string, double> best_seconds;

void record(const std::string& name, double seconds) {
    auto it = best_seconds.find(name);
    if (it == best_seconds.end() || seconds < it->second) best_seconds[name] = seconds;
}

void warm(const std::string& name) {
    const int fd = open(name.c_str(), O_RDONLY);
    static std::vector<char> buffer(1 << 20);
    while (fd >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0) close(fd);
}

// The second file: the first with its last byte changed.
bool make_files(uint64_t size) {
    first_path = temp_dir + "/first.bin";
    second_path = temp_dir + "/second.bin";
    if (!bench::make_pattern_file(first_path.c_str(), size) ||
        !bench::make_pattern_file(second_path.c_str(), size))
        return false;
    FILE* f = std::fopen(second_path.c_str(), "rb+");
    if (!f || fseeko(f, -1, SEEK_END) != 0) return false;
    const int last = std::fgetc(f);
    if (last == EOF || fseeko(f, -1, SEEK_END) != 0 || std::fputc(last ^ 0xFF, f) == EOF)
        return false;
    if (std::fclose(f) != 0) return false;
    file_bytes = size;
    return true;
}

// cmp of the two files: it must report them different (status 1).
double run_cmp() {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execlp("cmp", "cmp", first_path.c_str(), second_path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 1)
        std::abort();
    return bench::seconds_since(start);
}

// Each iteration times cmp and F6 back to back, so that the machine's load affects both
// alike; the best of the iterations counts.
void BM_Compare(benchmark::State& state) {
    const std::string name = "plain";
    HexEdit ed;
    memdev::reset(80, 25);
    ed.Doc().SetName(first_path.c_str());
    if (ed.OpenFile() == OpenResult::failed || ed.Start() != 0 ||
        !ed.StartComparison(second_path.c_str())) {
        state.SkipWithError("the files could not be opened");
        return;
    }
    for (auto _ : state) {
        warm(first_path);
        warm(second_path);
        record(name + "/cmp", run_cmp());
        ed.GotoOffset(0);
        const auto start = std::chrono::steady_clock::now();
        ed.NextDifference(false);
        record(name + "/f6", bench::seconds_since(start));
        if (ed.CursorOffset() != file_bytes - 1)
            state.SkipWithError("F6 should land on the last byte");
    }
    state.counters["ratio"] = best_seconds[name + "/cmp"] / best_seconds[name + "/f6"];
    ed.EndComparison();
    ed.RestoreConsole();
}

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    const uint64_t size = static_cast<uint64_t>(mb ? std::atoi(mb) : 1024) << 20;
    char dir[] = "/tmp/nibla-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    temp_dir = dir;
    const bool made = make_files(size);
    if (made) {
        benchmark::Initialize(&argc, argv);
        benchmark::RegisterBenchmark("compare", BM_Compare)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        std::printf("\nF6 over two %llu MiB files differing in their last byte, against cmp "
                    "(best of 3):\n",
                    static_cast<unsigned long long>(size >> 20));
        const double base = best_seconds["plain/cmp"], t = best_seconds["plain/f6"];
        const double ratio = t > 0 ? base / t : 0;
        std::printf("  cmp %6.0f MB/s  F6 %6.0f MB/s  %.2fx (target 0.8x) %s\n", size / base / 1e6,
                    size / t / 1e6, ratio, ratio >= 0.8 ? "met" : "MISSED");
    }
    unlink(first_path.c_str());
    unlink(second_path.c_str());
    rmdir(dir);
    return made ? 0 : 1;
}

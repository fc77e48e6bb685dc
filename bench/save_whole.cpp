// One byte inserted at offset 0 of a large file and saved, timed whole (the work file's
// copy, its flush and the save), against `cp` of the same file followed by fsync of the
// copy, in the same run. Both start from the page cache.
//
//   bench_save_whole [--benchmark_...]     NIBLA_BENCH_MB=1024 (file size in MiB)
//
// Target: ratio (cp + fsync time / insert + save time) >= 0.8, best of three runs each.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/file_io.h"

namespace {

uint64_t file_bytes = 0;
HexEdit* editor = nullptr;

bool make_file(const char* name, uint64_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    // No chunk is all zeros: the copies may not pass over any of it as a hole.
    std::vector<uint8_t> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + i / 251 + 1);
    for (uint64_t done = 0; done < size; done += block.size())
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
    return std::fclose(f) == 0;
}

// The whole file read once, so both sides start from the page cache.
void warm(const char* name) {
    int fd = open(name, O_RDONLY);
    static std::vector<char> buffer(1 << 20);
    while (fd >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0) close(fd);
}

double cp_and_fsync() {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("cp", "cp", "big.bin", "cp.out", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        std::abort();
    const int fd = open("cp.out", O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) std::abort();
    close(fd);
    const double s = bench::seconds_since(start);
    unlink("cp.out");
    return s;
}

double insert_and_save() {
    const auto start = std::chrono::steady_clock::now();
    if (!editor->InsertBytes(0, 1)) std::abort();
    editor->RecordChange(0, 0, 0xAB);
    if (editor->Doc().Save() != SaveResult::saved || editor->Doc().WorkName()[0]) std::abort();
    const double s = bench::seconds_since(start);
    memdev::clear_frames();
    return s;
}

void BM_InsertAndSaveAgainstCp(benchmark::State& state) {
    double base_best = 1e9, op_best = 1e9;
    for (auto _ : state) {
        // The blocks a save gave back are freed on a thread: not while the baseline runs.
        platform::wait_released();
        sync();
        warm("big.bin");
        base_best = std::min(base_best, cp_and_fsync());
        sync();
        warm("big.bin");
        const double op = insert_and_save();
        state.SetIterationTime(op);
        op_best = std::min(op_best, op);
    }
    state.counters["ratio"] = base_best / op_best;
    state.counters["cp_fsync_s"] = base_best;
    state.counters["save_s"] = op_best;
}

BENCHMARK(BM_InsertAndSaveAgainstCp)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    file_bytes = static_cast<uint64_t>(mb ? std::atoll(mb) : 1024) << 20;
    char pattern[] = "/tmp/nibla-bench-save-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    if (chdir(dir.c_str()) != 0) return 1;
    if (!make_file("big.bin", file_bytes)) return 1;

    if (!bench::run_on_file("big.bin", &editor, &argc, argv)) return 1;
    unlink("big.bin");
    if (chdir("/") == 0) rmdir(dir.c_str());
    return 0;
}

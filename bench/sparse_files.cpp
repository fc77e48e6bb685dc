// Inserting one byte at offset 0 of a 16 GiB sparse file holding 64 MiB of data, then
// saving, against `cp --sparse=always` of the same file in the same run; and the blocks
// the work file takes against the source's.
//
//   bench_sparse_files [--benchmark_...]     NIBLA_BENCH_GIB=16  NIBLA_BENCH_DATA_MB=64
//
// Targets: insert + save within 2x of the copy (ratio_save = editor / cp, below 2; the
// copy is followed by an fsync of its result, as the save's end is; ratio_insert is the
// insert alone against cp alone); the work file's allocated blocks within 2x of the
// source's (ratio_blocks below 2).

#include <benchmark/benchmark.h>

#include <fcntl.h>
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

namespace {

std::string temp_dir;
uint64_t file_bytes = 0;
uint64_t data_bytes = 0;
HexEdit* editor = nullptr;

uint64_t blocks_of(const char* name) {
    struct stat st {};
    return stat(name, &st) == 0 ? static_cast<uint64_t>(st.st_blocks) : 0;
}

// The data in sixteen runs spread over the file, the last one ending at its end.
bool make_sparse(const char* name) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const uint64_t runs = 16;
    const uint64_t run = data_bytes / runs;
    std::vector<uint8_t> block(run);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + i / 251 + 1);
    for (uint64_t r = 0; r < runs; ++r) {
        const uint64_t at = r == runs - 1 ? file_bytes - run : r * (file_bytes / runs) + 12345;
        if (pwrite(fd, block.data(), run, static_cast<off_t>(at)) != static_cast<ssize_t>(run))
            return false;
    }
    return ftruncate(fd, static_cast<off_t>(file_bytes)) == 0 && close(fd) == 0;
}

// The baseline: the system's sparse copy; *durable: the time until it was also on disk, as
// a save's result is.
double copy_with_cp(double* durable) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system("cp --sparse=always big.bin cp.out") != 0) std::abort();
    const double s = bench::seconds_since(start);
    if (std::system("sync cp.out") != 0) std::abort();
    *durable = bench::seconds_since(start);
    unlink("cp.out");
    return s;
}

void BM_InsertOneByteAtZeroThenSave(benchmark::State& state) {
    double cp_best = 1e9, cp_sync_best = 1e9, insert_best = 1e9, save_best = 1e9;
    uint64_t work_blocks = 0;
    const uint64_t source_blocks = blocks_of("big.bin");
    for (auto _ : state) {
        sync();
        double durable = 0;
        cp_best = std::min(cp_best, copy_with_cp(&durable));
        cp_sync_best = std::min(cp_sync_best, durable);
        sync();
        editor->GotoOffset(0);
        const auto start = std::chrono::steady_clock::now();
        if (!editor->InsertBytes(0, 1)) std::abort();
        const double insert = bench::seconds_since(start);
        work_blocks = blocks_of(editor->Doc().WorkName());
        if (editor->Doc().Save() != SaveResult::saved) std::abort();
        const double both = bench::seconds_since(start);
        state.SetIterationTime(both);
        insert_best = std::min(insert_best, insert);
        save_best = std::min(save_best, both);
        memdev::clear_frames();
        // Back to the original, untimed: cut the byte again, and save.
        editor->view.Mark(0, 0);
        memdev::queue_key(key::enter);
        editor->BlockCut();
        if (editor->Doc().Save() != SaveResult::saved) std::abort();
        memdev::clear_frames();
    }
    state.counters["cp_ms"] = cp_best * 1000;
    state.counters["cp_sync_ms"] = cp_sync_best * 1000;
    state.counters["insert_ms"] = insert_best * 1000;
    state.counters["insert_save_ms"] = save_best * 1000;
    state.counters["ratio_insert"] = insert_best / cp_best;
    state.counters["ratio_save"] = save_best / cp_sync_best;
    state.counters["source_MiB_alloc"] = static_cast<double>(source_blocks) * 512 / (1 << 20);
    state.counters["ratio_blocks"] =
        static_cast<double>(work_blocks) / static_cast<double>(source_blocks);
}

BENCHMARK(BM_InsertOneByteAtZeroThenSave)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* gib = std::getenv("NIBLA_BENCH_GIB");
    const char* mb = std::getenv("NIBLA_BENCH_DATA_MB");
    file_bytes = static_cast<uint64_t>(gib ? std::atoll(gib) : 16) << 30;
    data_bytes = static_cast<uint64_t>(mb ? std::atoll(mb) : 64) << 20;
    char pattern[] = "/tmp/nibla-bench-sparse-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    temp_dir = pattern;
    if (chdir(temp_dir.c_str()) != 0) return 1;
    if (!make_sparse("big.bin")) return 1;

    if (!bench::run_on_file("big.bin", &editor, &argc, argv)) return 1;
    for (const char* name : {"big.bin", "Nibla32.clp", "cp.out"}) unlink(name);
    if (chdir("/") == 0) rmdir(temp_dir.c_str());
    return 0;
}

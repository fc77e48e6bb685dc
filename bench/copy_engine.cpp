// The copies at the machine's limit: each operation against plain programs that move the
// same bytes, measured in the same run, every side starting from the page cache and ending
// with fsync.
//
//   bench_copy_engine [--benchmark_...]     NIBLA_BENCH_MB=1024 (file size in MiB)
//                                           NIBLA_BENCH_DIR=/var/tmp (a real disk)
//
// Targets (ratio = baseline time / operation time, best of three each):
//   InsertSave      insert 1 byte at 0 + save: ratio_cp >= 1.0 (cp + fsync); ratio_rw is
//                   against a read/write loop of 1 MiB buffers + fsync
//   InsertSaveInPlace  the same on a file with two links: ratio_rw >= 0.9 against a
//                   read/write rewrite in place + fsync (the save alone: ratio_save).
//                   A safe rewrite in place makes the new content durable in a work file
//                   first: ratio_floor is against that floor, cp + fsync then the rewrite.
//   CutSave         512 MiB cut from the middle + save: ratio_cp >= 0.9 of the result's size.
//                   The cut also writes the block to the clipboard file (not synced, as the
//                   editor leaves a new one): ratio_floor is against cp + fsync of the result
//                   and cp of the block.
//   PasteSave       a 100 MiB file pasted in the middle + save: ratio_cp >= 0.9
//   ScatteredSave   100 000 scattered overwrites saved: ratio >= 0.5 against pwrite of the
//                   same runs + fsync
//   PageCache       a 256 MiB file read before an insert + save: cached_after (fraction)
//
// The blocks of a file the save removes (the old file, the work file) are freed on a thread
// after the save: freed_s is the longest wait for that, outside the times above.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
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
#include "console/keyboard.h"
#include "platform/file_io.h"

namespace {

uint64_t file_bytes = 0;

// The longest wait, after an operation, for the blocks it gave back to be freed.
double freed = 0;

void wait_freed() {
    const auto start = std::chrono::steady_clock::now();
    platform::wait_released();
    freed = std::max(freed, bench::seconds_since(start));
}

bool make_file(const char* name, uint64_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    // No chunk is all zeros: the copies may not pass over any of it as a hole.
    std::vector<uint8_t> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + i / 251 + 1);
    for (uint64_t done = 0; done < size; done += block.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), size - done));
        if (std::fwrite(block.data(), 1, n, f) != n) return false;
    }
    return std::fclose(f) == 0;
}

void warm(const char* name) {
    int fd = open(name, O_RDONLY);
    static std::vector<char> buffer(1 << 20);
    while (fd >= 0 && read(fd, buffer.data(), buffer.size()) > 0) {
    }
    if (fd >= 0) close(fd);
}

void settle(const char* name) {
    sync();
    // The file system may still be discarding the blocks of a file just deleted.
    usleep(300000);
    warm(name);
}

void fsync_name(const char* name) {
    const int fd = open(name, O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) std::abort();
    close(fd);
}

// cp of the file, then fsync of the copy (unless not asked).
double cp_and_fsync(const char* from, bool with_fsync = true) {
    settle(from);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("cp", "cp", from, "cp.out", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        std::abort();
    if (with_fsync) fsync_name("cp.out");
    const double s = bench::seconds_since(start);
    unlink("cp.out");
    return s;
}

// A read/write loop of 1 MiB buffers into a new file (or over the old one, in_place), then
// fsync.
double read_write(const char* from, const char* to, bool in_place) {
    if (in_place && !make_file(to, file_bytes)) std::abort();
    settle(from);
    const auto start = std::chrono::steady_clock::now();
    const int in = open(from, O_RDONLY);
    const int out = open(to, in_place ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) std::abort();
    static std::vector<uint8_t> buffer(1 << 20);
    ssize_t n;
    while ((n = read(in, buffer.data(), buffer.size())) > 0)
        if (write(out, buffer.data(), static_cast<size_t>(n)) != n) std::abort();
    if (fsync(out) != 0) std::abort();
    close(in);
    close(out);
    const double s = bench::seconds_since(start);
    unlink(to);
    return s;
}

// An editor on the named file for one operation.
struct Editor {
    HexEdit ed;
    explicit Editor(const char* name) {
        memdev::reset(80, 25);
        ed.Doc().SetName(name);
        if (ed.OpenFile() == OpenResult::failed || ed.Start() != 0) std::abort();
    }
    ~Editor() {
        ed.RestoreConsole();
        memdev::clear_frames();
    }
    void Save() {
        if (ed.Doc().Save() != SaveResult::saved || ed.Doc().WorkName()[0]) std::abort();
    }
};

// How long the last insert_and_save's insert took.
double last_insert = 0;

double insert_and_save(const char* name) {
    Editor e(name);
    settle(name);
    const auto start = std::chrono::steady_clock::now();
    if (!e.ed.InsertBytes(0, 1)) std::abort();
    last_insert = bench::seconds_since(start);
    e.ed.RecordChange(0, 0, 0xAB);
    e.Save();
    const double s = bench::seconds_since(start);
    wait_freed();
    return s;
}

void BM_InsertSave(benchmark::State& state) {
    if (!make_file("big.bin", file_bytes)) std::abort();
    double cp = 1e9, rw = 1e9, op = 1e9, insert = 1e9;
    freed = 0;
    for (auto _ : state) {
        cp = std::min(cp, cp_and_fsync("big.bin"));
        rw = std::min(rw, read_write("big.bin", "rw.out", false));
        const double s = insert_and_save("big.bin");
        state.SetIterationTime(s);
        op = std::min(op, s);
        insert = std::min(insert, last_insert);
    }
    state.counters["insert_s"] = insert;
    state.counters["cp_fsync_s"] = cp;
    state.counters["rw_fsync_s"] = rw;
    state.counters["op_s"] = op;
    state.counters["ratio_cp"] = cp / op;
    state.counters["ratio_rw"] = rw / op;
    state.counters["freed_s"] = freed;
    unlink("big.bin");
}

void BM_InsertSaveInPlace(benchmark::State& state) {
    if (!make_file("big.bin", file_bytes) || link("big.bin", "big.link") != 0) std::abort();
    double rw = 1e9, op = 1e9, save = 1e9, floor = 1e9;
    freed = 0;
    for (auto _ : state) {
        rw = std::min(rw, read_write("big.bin", "rw.out", true));
        floor = std::min(floor, cp_and_fsync("big.bin") + read_write("big.bin", "rw.out", true));
        Editor e("big.bin");
        settle("big.bin");
        if (!e.ed.InsertBytes(0, 1)) std::abort();
        sync();
        const auto saving = std::chrono::steady_clock::now();
        e.Save();
        save = std::min(save, bench::seconds_since(saving));
        wait_freed();
        // The whole edit: the work file's copy and the rewrite in place.
        settle("big.bin");
        Editor again("big.bin");
        const auto start = std::chrono::steady_clock::now();
        if (!again.ed.InsertBytes(0, 1)) std::abort();
        again.Save();
        const double s = bench::seconds_since(start);
        wait_freed();
        state.SetIterationTime(s);
        op = std::min(op, s);
    }
    state.counters["rw_in_place_s"] = rw;
    state.counters["floor_s"] = floor;
    state.counters["ratio_floor"] = floor / op;
    state.counters["freed_s"] = freed;
    state.counters["save_s"] = save;
    state.counters["op_s"] = op;
    state.counters["ratio_save"] = rw / save;
    state.counters["ratio_rw"] = rw / op;
    unlink("big.link");
    unlink("big.bin");
}

void BM_CutSave(benchmark::State& state) {
    double cp = 1e9, op = 1e9, floor = 1e9;
    freed = 0;
    const uint64_t block = file_bytes / 2;
    for (auto _ : state) {
        if (!make_file("big.bin", file_bytes) || !make_file("result.bin", file_bytes - block) ||
            !make_file("block.bin", block))
            std::abort();
        const double result = cp_and_fsync("result.bin");
        cp = std::min(cp, result);
        floor = std::min(floor, result + cp_and_fsync("block.bin", false));
        unlink("result.bin");
        unlink("block.bin");
        Editor e("big.bin");
        settle("big.bin");
        const file_offset from = file_bytes / 4;
        e.ed.view.Mark(from, from + block - 1);
        memdev::queue_key(key::enter);
        const auto start = std::chrono::steady_clock::now();
        e.ed.BlockCut();
        if (!e.ed.Doc().WorkName()[0]) std::abort();
        e.Save();
        const double s = bench::seconds_since(start);
        wait_freed();
        state.SetIterationTime(s);
        op = std::min(op, s);
        unlink("Nibla32.clp");
    }
    state.counters["cp_fsync_s"] = cp;
    state.counters["op_s"] = op;
    state.counters["floor_s"] = floor;
    state.counters["ratio_floor"] = floor / op;
    state.counters["ratio_cp"] = cp / op;
    state.counters["freed_s"] = freed;
    unlink("big.bin");
}

void BM_PasteSave(benchmark::State& state) {
    double cp = 1e9, op = 1e9;
    freed = 0;
    const uint64_t paste = std::min<uint64_t>(100u << 20, file_bytes);
    for (auto _ : state) {
        if (!make_file("big.bin", file_bytes) || !make_file("Nibla32.clp", paste) ||
            !make_file("result.bin", file_bytes + paste))
            std::abort();
        cp = std::min(cp, cp_and_fsync("result.bin"));
        unlink("result.bin");
        Editor e("big.bin");
        settle("big.bin");
        warm("Nibla32.clp");
        e.ed.GotoOffset(static_cast<file_offset>(file_bytes / 2));
        memdev::queue_key(key::enter);
        const auto start = std::chrono::steady_clock::now();
        e.ed.BlockPaste();
        if (!e.ed.Doc().WorkName()[0]) std::abort();
        e.Save();
        const double s = bench::seconds_since(start);
        wait_freed();
        state.SetIterationTime(s);
        op = std::min(op, s);
    }
    state.counters["cp_fsync_s"] = cp;
    state.counters["op_s"] = op;
    state.counters["ratio_cp"] = cp / op;
    state.counters["freed_s"] = freed;
    unlink("Nibla32.clp");
    unlink("big.bin");
}

// 100 000 offsets spread over the file, some of them neighbours.
std::vector<file_offset> scattered(uint64_t size) {
    std::vector<file_offset> at;
    uint64_t seed = bench::random_seed;
    while (at.size() < 100000) {
        const file_offset o = bench::next_random(&seed) % (size - 4);
        const size_t run = 1 + static_cast<size_t>(bench::next_random(&seed) % 4);
        for (size_t k = 0; k < run && at.size() < 100000; ++k) at.push_back(o + k);
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

void BM_ScatteredSave(benchmark::State& state) {
    if (!make_file("big.bin", file_bytes)) std::abort();
    const std::vector<file_offset> offsets = scattered(file_bytes);
    double base = 1e9, op = 1e9;
    double writes = 0;
    for (auto _ : state) {
        // The baseline: the same bytes, neighbours in one pwrite, then fsync.
        settle("big.bin");
        {
            const auto start = std::chrono::steady_clock::now();
            const int fd = open("big.bin", O_WRONLY);
            uint8_t run[4096];
            writes = 0;
            for (size_t i = 0; i < offsets.size();) {
                size_t n = 0;
                do run[n] = static_cast<uint8_t>(offsets[i + n] ^ 0x5A), ++n;
                while (i + n < offsets.size() && offsets[i + n] == offsets[i] + n &&
                       n < sizeof run);
                if (pwrite(fd, run, n, static_cast<off_t>(offsets[i])) != static_cast<ssize_t>(n))
                    std::abort();
                ++writes;
                i += n;
            }
            if (fsync(fd) != 0) std::abort();
            close(fd);
            base = std::min(base, bench::seconds_since(start));
        }
        Editor e("big.bin");
        for (file_offset o : offsets) e.ed.RecordChange(o, 0, static_cast<uint8_t>(o ^ 0xA5));
        settle("big.bin");
        const auto start = std::chrono::steady_clock::now();
        e.Save();
        const double s = bench::seconds_since(start);
        state.SetIterationTime(s);
        op = std::min(op, s);
    }
    state.counters["changes"] = static_cast<double>(offsets.size());
    state.counters["runs"] = writes;
    state.counters["pwrite_fsync_s"] = base;
    state.counters["op_s"] = op;
    state.counters["ratio"] = base / op;
    unlink("big.bin");
}

double cached_fraction(const char* name) {
    const int fd = open(name, O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) std::abort();
    const size_t size = static_cast<size_t>(st.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) std::abort();
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> in((size + static_cast<size_t>(page) - 1) /
                                  static_cast<size_t>(page));
    if (mincore(map, size, in.data()) != 0) std::abort();
    size_t cached = 0;
    for (unsigned char c : in) cached += c & 1;
    munmap(map, size);
    close(fd);
    return static_cast<double>(cached) / static_cast<double>(in.size());
}

void BM_PageCache(benchmark::State& state) {
    if (!make_file("big.bin", file_bytes) || !make_file("other.bin", 256u << 20)) std::abort();
    double before = 0, after = 1;
    for (auto _ : state) {
        sync();
        warm("other.bin");
        before = cached_fraction("other.bin");
        const double s = insert_and_save("big.bin");
        state.SetIterationTime(s);
        after = std::min(after, cached_fraction("other.bin"));
    }
    state.counters["cached_before"] = before;
    state.counters["cached_after"] = after;
    unlink("other.bin");
    unlink("big.bin");
}

BENCHMARK(BM_InsertSave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSaveInPlace)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutSave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteSave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScatteredSave)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCache)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    file_bytes = static_cast<uint64_t>(mb ? std::atoll(mb) : 1024) << 20;
    const char* where = std::getenv("NIBLA_BENCH_DIR");
    std::string pattern =
        std::string(where && *where ? where : "/var/tmp") + "/nibla-bench-copy-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    if (chdir(pattern.c_str()) != 0) return 1;
    // NIBLA_BENCH_ONE=file: one insert + save of that file and nothing else, for strace.
    if (const char* one = std::getenv("NIBLA_BENCH_ONE")) {
        {
            Editor e(one);
            if (!e.ed.InsertBytes(0, 1)) return 1;
            e.Save();
        }
        return chdir("/") == 0 && rmdir(pattern.c_str()) == 0 ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (chdir("/") == 0) rmdir(pattern.c_str());
    return 0;
}

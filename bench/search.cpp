// The editor's search (HexEdit::FindString, through its 65000-byte blocks from the page
// cache) against glibc memmem over the same bytes mapped in memory, in one run.
//
//   bench_search [--benchmark_...]     NIBLA_BENCH_MB=1024 (file size in MiB)
//
// Targets: case-sensitive >= 0.7 x memmem, case-insensitive >= 0.3 x memmem, for 4- and
// 16-byte strings on random data and on data made mostly of the string's first byte.
// The backward search from the end to a hit at the start runs at >= 0.7 x the forward
// search over the same bytes.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/hexedit.h"
#include "support/memory_device.h"

namespace {

struct Data {
    std::string path;
    size_t size = 0;
    const uint8_t* mapped = nullptr;
};

std::string temp_dir;
Data data_sets[2]; // random, skewed
std::map<std::string, double> best_seconds;

// The strings end in 0xFF, which the data never holds: every search scans the whole file.
const uint8_t needle4[4] = {'a', 'Q', '7', 0xFF};
const uint8_t needle16[16] = {'a', 'Q', '7', 'z', 'k', '2', 'L', 'm',
                              '9', 'P', 'q', '4', 'R', 't', '8', 0xFF};

uint64_t next_random(uint64_t* s) {
    *s ^= *s << 13;
    *s ^= *s >> 7;
    *s ^= *s << 17;
    return *s;
}

bool make_file(Data* d, const std::string& name, size_t size, bool skewed) {
    d->path = temp_dir + "/" + name;
    d->size = size;
    FILE* f = std::fopen(d->path.c_str(), "wb");
    if (!f) return false;
    std::vector<uint8_t> block(1 << 20);
    uint64_t seed = skewed ? 0x9E3779B97F4A7C15ull : 0x2545F4914F6CDD1Dull;
    for (size_t done = 0; done < size; done += block.size()) {
        for (size_t i = 0; i < block.size(); i += 8) {
            uint64_t r = next_random(&seed);
            for (int k = 0; k < 8; ++k, r >>= 8) {
                uint8_t b = static_cast<uint8_t>(r % 255); // never 0xFF
                // Mostly the strings' first byte, with an occasional other byte.
                if (skewed) b = (r & 0xF0) ? 'a' : static_cast<uint8_t>((r >> 8) % 255);
                block[i + static_cast<size_t>(k)] = b;
            }
        }
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) {
            std::fclose(f);
            return false;
        }
    }
    if (std::fclose(f) != 0) return false;
    int fd = open(d->path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (m == MAP_FAILED) return false;
    d->mapped = static_cast<const uint8_t*>(m);
    return true;
}

void record(const std::string& name, double seconds) {
    auto it = best_seconds.find(name);
    if (it == best_seconds.end() || seconds < it->second) best_seconds[name] = seconds;
}

std::string key_of(int data, int length, const char* what) {
    return std::string(data ? "skewed" : "random") + "/" + std::to_string(length) + "/" + what;
}

double seconds_of(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Only the reading: 65000-byte blocks through stdio, as FindString reads, without a search.
double read_blocks(FILE* f) {
    static std::vector<uint8_t> block(chunk_size);
    auto t0 = std::chrono::steady_clock::now();
    fseeko(f, 0, SEEK_SET);
    size_t total = 0, n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) total += n;
    benchmark::DoNotOptimize(total);
    return seconds_of(t0);
}

// Each iteration times memmem, the editor's search and the bare reading back to back, so
// that the machine's load affects all three alike; the best of the iterations counts.
void BM_Search(benchmark::State& state) {
    const int data = static_cast<int>(state.range(0));
    const Data& d = data_sets[data];
    const int length = static_cast<int>(state.range(1));
    const int fold = static_cast<int>(state.range(2));
    const uint8_t* needle = length == 4 ? needle4 : needle16;
    memdev::reset(80, 25);
    HexEdit ed;
    ed.file_name = strdup(d.path.c_str());
    ed.file = std::fopen(d.path.c_str(), "rb");
    if (!ed.file || ed.Start() != 0) {
        state.SkipWithError("cannot open the data");
        return;
    }
    std::memcpy(ed.search_text, needle, static_cast<size_t>(length));
    ed.search_len = static_cast<uint8_t>(length);
    ed.ignore_case = fold;
    const std::string name = key_of(data, length, fold ? "nocase" : "case");
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const void* hit = memmem(d.mapped + 1, d.size - 1, needle, static_cast<size_t>(length));
        benchmark::DoNotOptimize(hit);
        record(name + "/memmem", seconds_of(t0));
        file_offset at = 0;
        t0 = std::chrono::steady_clock::now();
        const int result = ed.FindString(&at, ed.file);
        record(name + "/find", seconds_of(t0));
        record(name + "/read", read_blocks(ed.file));
        if (hit || result == 0) state.SkipWithError("the string should not occur");
    }
    const double base = best_seconds[name + "/memmem"];
    const double find = best_seconds[name + "/find"];
    state.counters["memmem_MBps"] = static_cast<double>(d.size) / base / 1e6;
    state.counters["find_MBps"] = static_cast<double>(d.size) / find / 1e6;
    state.counters["read_MBps"] = static_cast<double>(d.size) / best_seconds[name + "/read"] / 1e6;
    state.counters["ratio"] = base / find;
    ed.RestoreConsole();
    std::fclose(ed.file);
    ed.file = nullptr;
}

// The string is laid over the file's first bytes as pending changes: the backward search
// from the end position finds it there after reading everything, and the forward search
// from offset 0 (whose own byte is never a candidate) reads everything and finds nothing.
void BM_Backward(benchmark::State& state) {
    const Data& d = data_sets[0];
    const int length = static_cast<int>(state.range(0));
    const int fold = static_cast<int>(state.range(1));
    const uint8_t* needle = length == 4 ? needle4 : needle16;
    memdev::reset(80, 25);
    HexEdit ed;
    ed.file_name = strdup(d.path.c_str());
    ed.file = std::fopen(d.path.c_str(), "rb");
    if (!ed.file || ed.Start() != 0) {
        state.SkipWithError("cannot open the data");
        return;
    }
    for (int i = 0; i < length; ++i)
        ed.RecordChange(static_cast<file_offset>(i), d.mapped[i], needle[i]);
    std::memcpy(ed.search_text, needle, static_cast<size_t>(length));
    ed.search_len = static_cast<uint8_t>(length);
    ed.ignore_case = fold;
    const std::string name = "backward/" + std::to_string(length) + (fold ? "/nocase" : "/case");
    for (auto _ : state) {
        file_offset at = 0;
        auto t0 = std::chrono::steady_clock::now();
        const int forward = ed.FindString(&at, ed.file);
        record(name + "/forward", seconds_of(t0));
        at = ed.file_size;
        t0 = std::chrono::steady_clock::now();
        const int backward = ed.FindStringBackward(&at, ed.file);
        record(name + "/backward", seconds_of(t0));
        if (forward == 0 || backward != 0 || at != 0) state.SkipWithError("wrong search result");
    }
    state.counters["ratio"] = best_seconds[name + "/forward"] / best_seconds[name + "/backward"];
    ed.RestoreConsole();
    std::fclose(ed.file);
    ed.file = nullptr;
}

void register_all() {
    for (int length : {4, 16})
        for (int fold = 0; fold < 2; ++fold)
            benchmark::RegisterBenchmark("search_backward", BM_Backward)
                ->Args({length, fold})
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
    for (int data = 0; data < 2; ++data)
        for (int length : {4, 16})
            for (int fold = 0; fold < 2; ++fold)
                benchmark::RegisterBenchmark("search", BM_Search)
                    ->Args({data, length, fold})
                    ->Iterations(5)
                    ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    const size_t size = static_cast<size_t>(mb ? std::atoi(mb) : 1024) << 20;
    char pattern[] = "/tmp/nibla-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    temp_dir = pattern;
    if (!make_file(&data_sets[0], "random.bin", size, false) ||
        !make_file(&data_sets[1], "skewed.bin", size, true)) {
        std::fprintf(stderr, "cannot make the data files in %s\n", pattern);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nFindString over %zu MiB against memmem (throughput, best of 5):\n", size >> 20);
    for (int data = 0; data < 2; ++data)
        for (int length : {4, 16})
            for (const char* what : {"case", "nocase"}) {
                const std::string name = key_of(data, length, what);
                const double base = best_seconds[name + "/memmem"];
                const double t = best_seconds[name + "/find"];
                const double read = best_seconds[name + "/read"];
                const double ratio = t > 0 ? base / t : 0;
                const double target = std::strcmp(what, "case") == 0 ? 0.7 : 0.3;
                std::printf("  %-6s %2d bytes %-6s  memmem %6.0f MB/s  FindString %6.0f MB/s  "
                            "%.2fx (target %.1fx) %-6s  reading alone %6.0f MB/s\n",
                            data ? "skewed" : "random", length, what, size / base / 1e6,
                            size / t / 1e6, ratio, target, ratio >= target ? "met" : "MISSED",
                            size / read / 1e6);
            }
    std::printf("\nBackward search from the end to a hit at the start against the forward search"
                " over the same %zu MiB of random data (best of 5):\n",
                size >> 20);
    for (int length : {4, 16})
        for (const char* what : {"case", "nocase"}) {
            const std::string name = "backward/" + std::to_string(length) + "/" + what;
            const double forward = best_seconds[name + "/forward"];
            const double backward = best_seconds[name + "/backward"];
            const double ratio = backward > 0 ? forward / backward : 0;
            std::printf("  %2d bytes %-6s  forward %6.0f MB/s  backward %6.0f MB/s  %.2fx (target "
                        "0.7x) %s\n",
                        length, what, size / forward / 1e6, size / backward / 1e6, ratio,
                        ratio >= 0.7 ? "met" : "MISSED");
        }
    for (Data& d : data_sets) {
        munmap(const_cast<uint8_t*>(d.mapped), d.size);
        std::remove(d.path.c_str());
    }
    rmdir(temp_dir.c_str());
    // A missed target is reported above; the other benchmarks of `make bench` still run.
    return 0;
}

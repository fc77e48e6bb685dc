// The editor's search (HexEdit::FindString) against glibc memmem over the same file mapped
// in memory, in one run, from the page cache.
//
//   bench_search [--benchmark_...]     NIBLA_BENCH_MB=1024 (file size in MiB)
//
// Four shapes of data: random bytes, text, zeros, and one 16-byte pattern repeated; each
// holds the string once, at its end. Targets: case-sensitive >= 0.9 x memmem,
// case-insensitive >= 0.5 x memmem, for 4- and 16-byte strings. The backward search to a
// hit at the start runs at >= 0.7 x the forward search over the same bytes.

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

#include "bench_support.h"

namespace {

enum Shape { random_bytes, text, zeros, pattern, shapes };
const char* const shape_names[shapes] = {"random", "text", "zeros", "pattern"};

struct Data {
    std::string path;
    size_t size = 0;
    const uint8_t* mapped = nullptr;
};

std::string temp_dir;
Data data_sets[shapes];
std::map<std::string, double> best_seconds;

const char repeated[] = "DEADBEEFdeadbeef";

// Strings that the data holds only at its end. Random data has no 0xFF; text has no capital
// letters and no digits; the pattern's strings differ from it in their last byte.
struct Strings {
    uint8_t four[4];
    uint8_t sixteen[16];
};
const Strings strings[shapes] = {
    {{'a', 'Q', '7', 0xFF},
     {'a', 'Q', '7', 'z', 'k', '2', 'L', 'm', '9', 'P', 'q', '4', 'R', 't', '8', 0xFF}},
    {{'e', 'X', '9', ' '},
     {'t', 'h', 'e', ' ', 'X', '9', ' ', 'a', 'n', 'd', ' ', 't', 'h', 'e', 'n', ' '}},
    {{0, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{'b', 'e', 'e', 'e'},
     {'D', 'E', 'A', 'D', 'B', 'E', 'E', 'F', 'd', 'e', 'a', 'd', 'b', 'e', 'e', 'e'}},
};

const uint8_t* needle_of(int shape, int length) {
    return length == 4 ? strings[shape].four : strings[shape].sixteen;
}

// Lower-case words with English letter frequencies, blanks, full stops and line ends.
void fill_text(uint8_t* out, size_t n, uint64_t* seed) {
    static const char weighted[] = "eeeeeeeeeeeetttttttttaaaaaaaaoooooooiiiiiiinnnnnnnssssss"
                                   "hhhhhhrrrrrrddddllllcccuuummwwffggyyppbbvkjxqz";
    size_t word = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint64_t r = bench::next_random(seed);
        if (word > 1 && (r & 7) == 0) {
            out[i] = (r >> 8) % 16 == 0 ? '.' : (r >> 8) % 41 == 0 ? '\n' : ' ';
            word = 0;
        } else {
            out[i] = static_cast<uint8_t>(weighted[(r >> 16) % (sizeof weighted - 1)]);
            ++word;
        }
    }
}

bool make_file(Data* d, int shape, size_t size) {
    d->path = temp_dir + "/" + shape_names[shape] + ".bin";
    d->size = size;
    FILE* f = std::fopen(d->path.c_str(), "wb");
    if (!f) return false;
    std::vector<uint8_t> block(1 << 20);
    uint64_t seed = bench::random_seed;
    for (size_t done = 0; done < size; done += block.size()) {
        if (shape == random_bytes)
            bench::fill_random(block.data(), block.size(), &seed, 255);
        else if (shape == text)
            fill_text(block.data(), block.size(), &seed);
        else if (shape == zeros)
            std::memset(block.data(), 0, block.size());
        else
            for (size_t i = 0; i < block.size(); ++i) block[i] = repeated[i % 16];
        if (done + block.size() >= size) {
            // Both strings end the file, the short one just before the long one.
            std::memcpy(block.data() + block.size() - 20, strings[shape].four, 4);
            std::memcpy(block.data() + block.size() - 16, strings[shape].sixteen, 16);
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

std::string key_of(int shape, int length, const char* what) {
    return std::string(shape_names[shape]) + "/" + std::to_string(length) + "/" + what;
}

// A benchmark's arguments: the shape of the data, the string's length, whether case folds.
struct SearchArgs {
    explicit SearchArgs(const benchmark::State& state)
        : shape(static_cast<int>(state.range(0))), length(static_cast<int>(state.range(1))),
          fold(static_cast<int>(state.range(2))), d(data_sets[shape]),
          needle(needle_of(shape, length)), name(key_of(shape, length, fold ? "nocase" : "case")) {}
    int shape;
    int length;
    int fold;
    const Data& d;
    const uint8_t* needle;
    std::string name;
};

// The editor on the data, set to search for the string; false, and the benchmark skipped,
// when the data cannot be opened.
bool open_search(benchmark::State& state, const SearchArgs& a, HexEdit* ed) {
    if (!bench::open_for_reading(ed, a.d.path.c_str(), a.d.path)) {
        state.SkipWithError("cannot open the data");
        return false;
    }
    ed->SetSearchBytes({a.needle, static_cast<size_t>(a.length)});
    ed->SetIgnoreCase(a.fold);
    return true;
}

// Each iteration times memmem and the editor's search back to back, so that the machine's
// load affects both alike; the best of the iterations counts.
void BM_Search(benchmark::State& state) {
    const SearchArgs a(state);
    HexEdit ed;
    if (!open_search(state, a, &ed)) return;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        const void* hit =
            memmem(a.d.mapped + 1, a.d.size - 1, a.needle, static_cast<size_t>(a.length));
        benchmark::DoNotOptimize(hit);
        record(a.name + "/memmem", bench::seconds_since(t0));
        file_offset at = 0;
        t0 = std::chrono::steady_clock::now();
        const int result = ed.FindString(&at, ed.Doc().Stream());
        record(a.name + "/find", bench::seconds_since(t0));
        const size_t expected = hit ? static_cast<const uint8_t*>(hit) - a.d.mapped : 0;
        if (!hit || expected + 64 < a.d.size || result != 0 || at != expected)
            state.SkipWithError("the string should be found once, at the end");
    }
    const double base = best_seconds[a.name + "/memmem"];
    const double find = best_seconds[a.name + "/find"];
    state.counters["memmem_MBps"] = static_cast<double>(a.d.size) / base / 1e6;
    state.counters["find_MBps"] = static_cast<double>(a.d.size) / find / 1e6;
    state.counters["ratio"] = base / find;
    bench::close_editor(&ed);
}

// The string is laid over the file's first bytes as pending changes. The backward search
// starts just before the string's own occurrence at the end and reads everything to find it
// at the start; the forward search from offset 0 reads everything to find it at the end.
void BM_Backward(benchmark::State& state) {
    const SearchArgs a(state);
    HexEdit ed;
    if (!open_search(state, a, &ed)) return;
    for (int i = 0; i < a.length; ++i)
        ed.RecordChange(static_cast<file_offset>(i), a.d.mapped[i], a.needle[i]);
    for (auto _ : state) {
        file_offset at = 0;
        auto t0 = std::chrono::steady_clock::now();
        const int forward = ed.FindString(&at, ed.Doc().Stream());
        record(a.name + "/forward", bench::seconds_since(t0));
        const bool forward_ok = forward == 0 && at + 64 >= a.d.size;
        at = a.d.size - 64;
        t0 = std::chrono::steady_clock::now();
        const int backward = ed.FindStringBackward(&at, ed.Doc().Stream());
        record(a.name + "/backward", bench::seconds_since(t0));
        if (!forward_ok || backward != 0 || at != 0) state.SkipWithError("wrong search result");
    }
    state.counters["ratio"] =
        best_seconds[a.name + "/forward"] / best_seconds[a.name + "/backward"];
    bench::close_editor(&ed);
}

void register_all() {
    for (int shape : {random_bytes, text})
        for (int length : {4, 16})
            for (int fold = 0; fold < 2; ++fold)
                benchmark::RegisterBenchmark("search_backward", BM_Backward)
                    ->Args({shape, length, fold})
                    ->Iterations(5)
                    ->Unit(benchmark::kMillisecond);
    for (int shape = 0; shape < shapes; ++shape)
        for (int length : {4, 16})
            for (int fold = 0; fold < 2; ++fold)
                benchmark::RegisterBenchmark("search", BM_Search)
                    ->Args({shape, length, fold})
                    ->Iterations(5)
                    ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    const size_t size = static_cast<size_t>(mb ? std::atoi(mb) : 1024) << 20;
    char dir[] = "/tmp/nibla-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    temp_dir = dir;
    bool made = true;
    for (int shape = 0; shape < shapes && made; ++shape)
        made = make_file(&data_sets[shape], shape, size);
    if (made) {
        benchmark::Initialize(&argc, argv);
        register_all();
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        std::printf("\nFindString over %zu MiB against memmem (best of 5):\n", size >> 20);
        for (int shape = 0; shape < shapes; ++shape)
            for (int length : {4, 16})
                for (const char* what : {"case", "nocase"}) {
                    const std::string name = key_of(shape, length, what);
                    if (!best_seconds.count(name + "/find")) continue;
                    const double base = best_seconds[name + "/memmem"];
                    const double t = best_seconds[name + "/find"];
                    const double ratio = t > 0 ? base / t : 0;
                    const double target = std::strcmp(what, "case") == 0 ? 0.9 : 0.5;
                    std::printf("  %-7s %2d bytes %-6s  memmem %6.0f MB/s  FindString %6.0f MB/s  "
                                "%.2fx (target %.1fx) %s\n",
                                shape_names[shape], length, what, size / base / 1e6, size / t / 1e6,
                                ratio, target, ratio >= target ? "met" : "MISSED");
                }
        std::printf("\nBackward search to a hit at the start against the forward search to one "
                    "at the end, over the same %zu MiB (best of 5):\n",
                    size >> 20);
        for (int shape : {random_bytes, text})
            for (int length : {4, 16})
                for (const char* what : {"case", "nocase"}) {
                    const std::string name = key_of(shape, length, what);
                    const double forward = best_seconds[name + "/forward"];
                    const double backward = best_seconds[name + "/backward"];
                    const double ratio = backward > 0 ? forward / backward : 0;
                    std::printf("  %-7s %2d bytes %-6s  forward %6.0f MB/s  backward %6.0f MB/s  "
                                "%.2fx (target 0.7x) %s\n",
                                shape_names[shape], length, what, size / forward / 1e6,
                                size / backward / 1e6, ratio, ratio >= 0.7 ? "met" : "MISSED");
                }
    } else {
        std::fprintf(stderr, "cannot make the data files in %s\n", dir);
    }
    for (Data& d : data_sets) {
        if (d.mapped) munmap(const_cast<uint8_t*>(d.mapped), d.size);
        if (!d.path.empty()) std::remove(d.path.c_str());
    }
    rmdir(temp_dir.c_str());
    // A missed target is reported above; the other benchmarks of `make bench` still run.
    return made ? 0 : 1;
}

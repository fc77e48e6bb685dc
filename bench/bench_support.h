#pragma once

// What the benchmarks share: the clock, their data files, and an editor on the memory
// console of the tests.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/hexedit.h"
#include "support/document_probe.h"
#include "support/memory_device.h"

namespace bench {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// xorshift64 from a fixed seed: the same data in every run.
constexpr uint64_t random_seed = 0x2545F4914F6CDD1Dull;
inline uint64_t next_random(uint64_t* s) {
    *s ^= *s << 13;
    *s ^= *s >> 7;
    *s ^= *s << 17;
    return *s;
}

// n random bytes below limit (255 keeps 0xFF out, 256 allows every byte).
inline void fill_random(uint8_t* out, size_t n, uint64_t* seed, unsigned limit) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(next_random(seed) % limit);
}

// A new file of size bytes, rounded up to whole MiB, of a varied pattern.
inline bool make_pattern_file(const char* name, uint64_t size) {
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    std::vector<uint8_t> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7 + i / 251);
    for (uint64_t done = 0; done < size; done += block.size())
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) return false;
    return std::fclose(f) == 0;
}

// size bytes (whole MiB) of random bytes below limit in a new file at path.
inline bool write_random_file(const std::string& path, size_t size, unsigned limit) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<uint8_t> block(1 << 20);
    uint64_t seed = random_seed;
    for (size_t done = 0; done < size; done += block.size()) {
        fill_random(block.data(), block.size(), &seed, limit);
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) {
            std::fclose(f);
            return false;
        }
    }
    return std::fclose(f) == 0;
}

// The editor on an 80 x 25 memory console, on the file at path opened for reading under
// the name given; false when it cannot be opened.
inline bool open_for_reading(HexEdit* ed, const char* name, const std::string& path) {
    memdev::reset(80, 25);
    ed->Doc().SetName(name);
    DocumentProbe::SetStream(ed->Doc(), std::fopen(path.c_str(), "rb"));
    return ed->Doc().Stream() && ed->Start() == 0;
}

// Gives the console back and closes the editor's file.
inline void close_editor(HexEdit* ed) {
    ed->RestoreConsole();
    std::fclose(ed->Doc().Stream());
    DocumentProbe::SetStream(ed->Doc(), nullptr);
}

// Runs the benchmarks defined with BENCHMARK on the named file of the current directory,
// opened as the user would open it, in an editor on an 80 x 25 memory console that *editor
// points at meanwhile; false when it cannot be opened.
inline bool run_on_file(const char* name, HexEdit** editor, int* argc, char** argv) {
    memdev::reset(80, 25);
    HexEdit ed;
    ed.Doc().SetName(name);
    if (ed.OpenFile() == OpenResult::failed || ed.Start() != 0) return false;
    *editor = &ed;

    benchmark::Initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    close_editor(&ed);
    *editor = nullptr;
    return true;
}

} // namespace bench

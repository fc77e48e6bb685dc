// Masked search, every hit (Alt+A) and the number search, each against a baseline timed in
// the same run over the same data from the page cache:
//
//   bench_find_all                     NIBLA_BENCH_MB=1024 (file size in MiB)
//
// Two files: random bytes without 0xFF, with FF FD FB F9 planted 100,000 times; and zeros.
// Both end with FF FE FD FC 11 22. Targets: a mask with 2 fixed bytes of 6 >= 0.5 x memmem
// of those 2 bytes, with 4 of 6 >= 0.8 x memmem of the 4; every hit of the planted string
// >= 0.7 x the single search through the file, its list under 16 MiB; the number search
// u32be 0xFFFEFDFC within 1.1 of the byte search for its bytes.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

constexpr size_t planted = 100000;
const uint8_t plant[4] = {0xFF, 0xFD, 0xFB, 0xF9};
const uint8_t tail[6] = {0xFF, 0xFE, 0xFD, 0xFC, 0x11, 0x22};

struct Data {
    const char* name;
    std::string path;
    size_t size = 0;
    const uint8_t* mapped = nullptr;
};

bool make_file(Data* d, const std::string& dir, bool random, size_t size) {
    d->path = dir + "/" + d->name + ".bin";
    d->size = size;
    FILE* f = std::fopen(d->path.c_str(), "wb");
    if (!f) return false;
    std::vector<uint8_t> block(1 << 20);
    uint64_t seed = bench::random_seed;
    const size_t every = size / planted;
    for (size_t done = 0; done < size; done += block.size()) {
        if (random) {
            bench::fill_random(block.data(), block.size(), &seed, 255);
            for (size_t at = (done + every - 1) / every * every; at + 4 <= done + block.size();
                 at += every)
                if (at != 0 && at + 64 < size) std::memcpy(block.data() + (at - done), plant, 4);
        } else {
            std::memset(block.data(), 0, block.size());
        }
        if (done + block.size() >= size) std::memcpy(block.data() + block.size() - 6, tail, 6);
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) {
            std::fclose(f);
            return false;
        }
    }
    if (std::fclose(f) != 0) return false;
    const int fd = open(d->path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    close(fd);
    if (m == MAP_FAILED) return false;
    d->mapped = static_cast<const uint8_t*>(m);
    return true;
}

// The best of five, each run after the baseline's, so the machine's load touches both.
double best_of(const std::function<bool()>& run) {
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!run()) return -1;
        best = std::min(best, bench::seconds_since(t0));
    }
    return best;
}

bool report(const char* what, double base, double t, double target, bool within) {
    if (base < 0 || t < 0) {
        std::printf("  %-44s WRONG RESULT\n", what);
        return false;
    }
    // within: t at most target times base; else base / t at least target.
    const double ratio = within ? t / base : base / t;
    const bool met = within ? ratio <= target : ratio >= target;
    std::printf("  %-44s baseline %7.1f ms  editor %7.1f ms  %.2fx (target %s%.1fx) %s\n", what,
                base * 1e3, t * 1e3, ratio, within ? "<= " : ">= ", target, met ? "met" : "MISSED");
    return true;
}

long max_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main() {
    const char* mb = std::getenv("NIBLA_BENCH_MB");
    const size_t size = static_cast<size_t>(mb ? std::atoi(mb) : 1024) << 20;
    char dir[] = "/tmp/nibla-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    Data sets[2] = {{"random", "", 0, nullptr}, {"zeros", "", 0, nullptr}};
    bool made = make_file(&sets[0], dir, true, size) && make_file(&sets[1], dir, false, size);
    bool ok = made;
    if (made) {
        std::printf("Masked, every-hit and number searches over %zu MiB (best of 5):\n",
                    size >> 20);
        const size_t end = size - 6;
        for (Data& d : sets) {
            HexEdit ed;
            if (!bench::open_for_reading(&ed, d.name, d.path)) {
                ok = false;
                continue;
            }
            auto memmem_of = [&](size_t n) {
                return [&d, n, end] {
                    const void* hit = memmem(d.mapped + 1, d.size - 1, tail, n);
                    return hit == d.mapped + end;
                };
            };
            auto find = [&ed, end] {
                file_offset at = 0;
                return ed.FindString(&at, ed.Doc().Stream()) == 0 && at == end;
            };
            for (int fixed : {2, 4}) {
                uint8_t open[6] = {0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
                if (fixed == 4) open[2] = open[3] = 0;
                ed.SetSearchMask(std::vector<uint8_t>(tail, tail + 6),
                                 std::vector<uint8_t>(open, open + 6));
                const double base = best_of(memmem_of(static_cast<size_t>(fixed)));
                const double t = best_of(find);
                const std::string what = std::string(d.name) + ": mask of " +
                                         std::to_string(fixed) + " fixed bytes in 6";
                ok = report(what.c_str(), base, t, fixed == 2 ? 0.5 : 0.8, false) && ok;
            }

            // The number search against the byte search of its bytes.
            ed.SetSearchBytes(std::vector<uint8_t>(tail, tail + 4));
            const double bytes = best_of([&] {
                file_offset at = 0;
                return ed.FindString(&at, ed.Doc().Stream()) == 0 && at == end;
            });
            memdev::queue_text("u32be 0xFFFEFDFC");
            memdev::queue_key(key::enter);
            ed.FileTop();
            ed.FindNumber();
            const double number = best_of([&] {
                ed.FileTop();
                ed.SearchNumber(false);
                return ed.CursorOffset() == end;
            });
            ok = report((std::string(d.name) + ": u32be number against its bytes").c_str(), bytes,
                        number, 1.1, true) &&
                 ok;
            ed.FileTop();

            if (&d == &sets[0]) {
                // Every hit of the planted string against one search through the file.
                const long rss_before = max_rss_kib();
                ed.SetSearchBytes(std::vector<uint8_t>(plant, plant + 4));
                size_t count = 0, list_bytes = 0;
                const double all = best_of([&] {
                    ed.ClearHits();
                    ed.ScanAll();
                    count = ed.Hits().Count();
                    list_bytes = ed.Hits().Bytes();
                    // Whole multiples of the spacing, less the first and the last.
                    return count + 1 >= planted && count <= planted + 100;
                });
                const long rss_after = max_rss_kib();
                ed.SetSearchBytes(std::vector<uint8_t>(tail, tail + 4));
                const double single = best_of([&] {
                    file_offset at = 0;
                    return ed.FindString(&at, ed.Doc().Stream()) == 0 && at == end;
                });
                ok = report("random: every hit (Alt+A) against one search", single, all, 0.7,
                            false) &&
                     ok;
                std::printf("  %zu hits; the list holds %.2f MiB (target < 16 MiB) %s; peak "
                            "RSS grew %.2f MiB\n",
                            count, list_bytes / 1048576.0,
                            list_bytes < (16u << 20) ? "met" : "MISSED",
                            (rss_after - rss_before) / 1024.0);
                ed.ClearHits();
            }
            bench::close_editor(&ed);
        }
    } else {
        std::fprintf(stderr, "cannot make the data files in %s\n", dir);
    }
    for (Data& d : sets) {
        if (d.mapped) munmap(const_cast<uint8_t*>(d.mapped), d.size);
        if (!d.path.empty()) std::remove(d.path.c_str());
    }
    rmdir(dir);
    return ok ? 0 : 1;
}

#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sparse {

constexpr uint64_t gib = 1ull << 30;
constexpr uint64_t four_gib = 4 * gib;

// A file as runs of bytes over zeros: sizes far past memory stay cheap to model.
struct Model {
    uint64_t size = 0;
    std::map<uint64_t, std::vector<uint8_t>> runs;

    void Put(uint64_t at, const std::vector<uint8_t>& bytes) { Splice(at, bytes.size(), bytes); }

    // Removes count bytes at at and puts bytes, then zeros more zero bytes, in their place.
    void Splice(uint64_t at, uint64_t count, const std::vector<uint8_t>& bytes,
                uint64_t zeros = 0) {
        const uint64_t added = bytes.size() + zeros;
        std::map<uint64_t, std::vector<uint8_t>> next;
        for (const auto& [start, run] : runs) {
            const uint64_t end = start + run.size();
            if (start < at) {
                const uint64_t keep = std::min(end, at) - start;
                next[start].assign(run.begin(), run.begin() + static_cast<long>(keep));
            }
            if (end > at + count) {
                const uint64_t from = std::max(start, at + count);
                next[from - count + added].assign(run.begin() + static_cast<long>(from - start),
                                                  run.end());
            }
        }
        if (!bytes.empty()) next[at] = bytes;
        runs = std::move(next);
        size = size - count + added;
    }

    std::vector<uint8_t> Read(uint64_t at, uint64_t count) const {
        std::vector<uint8_t> out(count, 0);
        for (const auto& [start, run] : runs) {
            const uint64_t end = start + run.size();
            if (end <= at || start >= at + count) continue;
            const uint64_t from = std::max(start, at);
            const uint64_t to = std::min(end, at + count);
            std::copy(run.begin() + static_cast<long>(from - start),
                      run.begin() + static_cast<long>(to - start),
                      out.begin() + static_cast<long>(from - at));
        }
        return out;
    }

    uint64_t DataBytes() const {
        uint64_t n = 0;
        for (const auto& r : runs) n += r.second.size();
        return n;
    }
};

// n varied bytes, different for each seed.
inline std::vector<uint8_t> pattern(size_t n, unsigned seed) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 13 + seed * 101 + i / 253) | 1);
    return b;
}

inline std::vector<uint8_t> read_range(const std::string& path, uint64_t at, uint64_t count) {
    std::vector<uint8_t> out(count);
    int fd = open(path.c_str(), O_RDONLY);
    size_t done = 0;
    while (fd >= 0 && done < count) {
        ssize_t n = pread(fd, out.data() + done, count - done, static_cast<off_t>(at + done));
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (fd >= 0) close(fd);
    out.resize(done);
    return out;
}

inline void write_model(const std::string& path, const Model& m) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    for (const auto& [start, run] : m.runs)
        ASSERT_EQ(pwrite(fd, run.data(), run.size(), static_cast<off_t>(start)),
                  static_cast<ssize_t>(run.size()));
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(m.size)), 0);
    ASSERT_EQ(close(fd), 0);
}

// The data extents of a file, by SEEK_DATA and SEEK_HOLE.
inline std::vector<std::pair<uint64_t, uint64_t>> extents(const std::string& path) {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return out;
    off_t at = 0;
    for (;;) {
        const off_t data = lseek(fd, at, SEEK_DATA);
        if (data < 0) break;
        const off_t hole = lseek(fd, data, SEEK_HOLE);
        if (hole <= data) break;
        out.emplace_back(static_cast<uint64_t>(data), static_cast<uint64_t>(hole));
        at = hole;
    }
    close(fd);
    return out;
}

// The file holds exactly the model's bytes, and stayed sparse: its data extents add up to
// little more than the model's data.
inline void expect_file(const std::string& path, const Model& m) {
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
    ASSERT_EQ(static_cast<uint64_t>(st.st_size), m.size) << path;
    uint64_t mapped = 0;
    const auto found = extents(path);
    for (const auto& [from, to] : found) mapped += to - from;
    ASSERT_LE(mapped, m.DataBytes() + 64 * (1u << 20)) << path << " lost its holes";
    for (const auto& [start, run] : m.runs)
        ASSERT_EQ(read_range(path, start, run.size()), run) << path << " run at " << start;
    for (const auto& [from, to] : found)
        for (uint64_t at = from; at < to; at += 1u << 20) {
            const uint64_t n = std::min<uint64_t>(to - at, 1u << 20);
            ASSERT_EQ(read_range(path, at, n), m.Read(at, n)) << path << " extent at " << at;
        }
}

// Bytes the file system gave the file.
inline uint64_t allocated(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : 0;
}

// Whether the file system of dir keeps holes and reports them: the files of many GiB that
// the tests make cost nothing only there.
inline bool holes_kept(const std::string& dir) {
    const std::string probe = dir + "/hole-probe";
    Model m;
    m.size = 64u << 20;
    m.Put(32u << 20, {1});
    write_model(probe, m);
    const auto found = extents(probe);
    const bool kept = allocated(probe) < (1u << 20) && found.size() == 1 && found[0].first > 0 &&
                      found[0].second < m.size;
    unlink(probe.c_str());
    return kept;
}

} // namespace sparse

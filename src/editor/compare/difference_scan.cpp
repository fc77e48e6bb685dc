#include "editor/compare/difference_scan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A difference near the cursor is found without reading a whole block; the blocks grow
// from this to the full size.
constexpr size_t first_block = size_t{64} << 10;

// Narrowing a differing block down: memcmp over pieces, then bytes.
constexpr size_t piece = 4096;

uint64_t word_at(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// True when some byte of the word is zero.
bool has_zero_byte(uint64_t w) {
    return ((w - 0x0101010101010101u) & ~w & 0x8080808080808080u) != 0;
}

// The last index below n where a and b differ; n when none.
size_t last_mismatch(const uint8_t* a, const uint8_t* b, size_t n) {
    if (n == 0 || std::memcmp(a, b, n) == 0) return n;
    for (size_t end = n; end != 0;) {
        const size_t start = end > piece ? end - piece : 0;
        if (std::memcmp(a + start, b + start, end - start) != 0)
            for (size_t i = end; i-- > start;)
                if (a[i] != b[i]) return i;
        end = start;
    }
    return n;
}

// The last index below n where a and b hold the same byte; n when none.
size_t last_match(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = n;
    while (i >= 8 && !has_zero_byte(word_at(a + i - 8) ^ word_at(b + i - 8))) i -= 8;
    while (i-- > 0)
        if (a[i] == b[i]) return i;
    return n;
}

struct Blocks {
    uint8_t* first;
    uint8_t* second;
};

// Both sides' bytes [at, at + n); the side that read short, or found.
ScanResult read_both(ScanSide& first, ScanSide& second, file_offset at, size_t n,
                     const Blocks& blocks) {
    if (first.read(at, blocks.first, n) != n) return ScanResult::first_unread;
    if (second.read(at, blocks.second, n) != n) return ScanResult::second_unread;
    return ScanResult::found;
}

ScanOutcome scan_forward(ScanSide& first, ScanSide& second, file_offset from,
                         const ScanCheck& keep_going, size_t block_size, const Blocks& blocks) {
    const file_offset common = std::min(first.size, second.size);
    if (from >= common) return {ScanResult::none};
    // The byte at from is never a start: a run holding it is passed over first.
    bool in_run = true;
    size_t step = std::min(block_size, first_block);
    for (file_offset at = from; at < common; step = std::min(block_size, 2 * step)) {
        if (at != from && !keep_going(at)) return {ScanResult::stopped};
        const size_t n = static_cast<size_t>(std::min<file_offset>(step, common - at));
        const ScanResult read = read_both(first, second, at, n, blocks);
        if (read != ScanResult::found) return {read};
        size_t i = 0;
        if (in_run) {
            i = first_match(blocks.first, blocks.second, n);
            if (i == n) {
                at += n;
                continue;
            }
            in_run = false;
        }
        const size_t j = i + first_mismatch(blocks.first + i, blocks.second + i, n - i);
        if (j < n) return {ScanResult::found, at + j};
        at += n;
    }
    if (first.size != second.size) return {ScanResult::found, common};
    return {ScanResult::none};
}

ScanOutcome scan_backward(ScanSide& first, ScanSide& second, file_offset from,
                          const ScanCheck& keep_going, size_t block_size, const Blocks& blocks) {
    const file_offset common = std::min(first.size, second.size);
    if (first.size != second.size && from > common) return {ScanResult::found, common};
    // Set once a differing byte before from is found: its run's start is looked for.
    bool in_run = false;
    const file_offset end = std::min(from, common);
    size_t step = std::min(block_size, first_block);
    for (file_offset at = end; at != 0; step = std::min(block_size, 2 * step)) {
        if (at != end && !keep_going(at)) return {ScanResult::stopped};
        const size_t n = static_cast<size_t>(std::min<file_offset>(step, at));
        at -= n;
        const ScanResult read = read_both(first, second, at, n, blocks);
        if (read != ScanResult::found) return {read};
        size_t top = n;
        if (!in_run) {
            top = last_mismatch(blocks.first, blocks.second, n);
            if (top == n) continue;
            in_run = true;
        }
        const size_t e = last_match(blocks.first, blocks.second, top);
        if (e < top) return {ScanResult::found, at + e + 1};
    }
    if (in_run) return {ScanResult::found, 0};
    return {ScanResult::none};
}

} // namespace

size_t first_mismatch(const uint8_t* a, const uint8_t* b, size_t n) {
    // memcmp may not be given a null pointer, even for no bytes.
    if (n == 0 || std::memcmp(a, b, n) == 0) return n;
    for (size_t start = 0; start < n; start += piece) {
        const size_t len = std::min(piece, n - start);
        if (std::memcmp(a + start, b + start, len) != 0)
            for (size_t i = start;; ++i)
                if (a[i] != b[i]) return i;
    }
    return n;
}

size_t first_match(const uint8_t* a, const uint8_t* b, size_t n) {
    size_t i = 0;
    while (i + 8 <= n && !has_zero_byte(word_at(a + i) ^ word_at(b + i))) i += 8;
    for (; i < n; ++i)
        if (a[i] == b[i]) return i;
    return n;
}

ScanOutcome find_difference(ScanSide& first, ScanSide& second, file_offset from, bool backward,
                            const ScanCheck& keep_going, size_t block_size) {
    if (block_size == 0) block_size = scan_block_size;
    // No bigger than the bytes both files hold.
    const file_offset common = std::min(first.size, second.size);
    if (common < block_size) block_size = std::max<size_t>(1, static_cast<size_t>(common));
    std::unique_ptr<uint8_t, decltype(&std::free)> memory(
        static_cast<uint8_t*>(std::malloc(2 * block_size)), &std::free);
    if (!memory) return {ScanResult::no_memory};
    const Blocks blocks{memory.get(), memory.get() + block_size};
    return backward ? scan_backward(first, second, from, keep_going, block_size, blocks)
                    : scan_forward(first, second, from, keep_going, block_size, blocks);
}

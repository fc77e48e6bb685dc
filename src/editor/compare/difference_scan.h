#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "editor/document/file_offset.h"

// One of the two files being compared, as the scan reads it.
struct ScanSide {
    file_offset size;
    // Reads count bytes at offset, all inside the size; fewer is a read error.
    std::function<size_t(file_offset offset, uint8_t* bytes, size_t count)> read;
};

enum class ScanResult {
    found,
    none,
    // The progress check asked to stop.
    stopped,
    first_unread,
    second_unread,
    // No room for the two blocks.
    no_memory,
};

struct ScanOutcome {
    ScanResult result;
    // The start of the run found.
    file_offset at = 0;
};

// Between blocks, with the offset the scan has got to: false stops it.
using ScanCheck = std::function<bool(file_offset reached)>;

// The largest block read from each side at a time.
constexpr size_t scan_block_size = size_t{1} << 20;

// Differences are told by runs: a run is a stretch of offsets at which the two files hold
// different bytes, and the scan stops at its first offset, so a long run is one step. When
// the sizes differ, every offset from the shorter file's size on differs; that stretch is a
// run of its own, starting at the shorter size, even right after differing bytes, so the end
// of the shorter file is always a stop.
//
// Forward: the first run that starts after from (a run under from, or holding it, is passed
// over). Backward: the last run that starts before from (from inside a run, its start).
ScanOutcome find_difference(ScanSide& first, ScanSide& second, file_offset from, bool backward,
                            const ScanCheck& keep_going, size_t block_size = scan_block_size);

// The first index below n where a and b differ; n when none.
size_t first_mismatch(const uint8_t* a, const uint8_t* b, size_t n);
// The first index below n where a and b hold the same byte; n when none.
size_t first_match(const uint8_t* a, const uint8_t* b, size_t n);

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/hashes.h"

enum class SumResult {
    done,
    canceled,
    read_failed,
    // The hash library could not be set up or failed.
    no_library,
};

// Reads count bytes at offset into buffer as the user sees them; returns how many it read
// (fewer only at the file's end), or -1 on a read error.
using ReadAt = std::function<int64_t(uint64_t offset, uint8_t* buffer, size_t count)>;
// Told after each chunk; false stops the pass (Esc).
using SumProgress = std::function<bool(uint64_t done, uint64_t total)>;

struct SumRequest {
    uint64_t start = 0;
    uint64_t length = 0;
    // SHA-256 alone, for a user who wants only that and sooner.
    bool sha256_only = false;
    size_t chunk = size_t{1} << 20;
};

// The values by platform::HashKind; size 0 for one not computed.
struct SumValues {
    uint8_t value[platform::hash_kinds][platform::max_hash_size] = {};
    size_t size[platform::hash_kinds] = {};
};

// Every hash of the range in one pass over it: each chunk is read once and hashed by the
// five side by side on threads of their own. A range that ends early (the file shrank) is
// summed up to where it ends.
SumResult checksum_pass(const SumRequest& request, const ReadAt& read, const SumProgress& progress,
                        SumValues* values);

struct SumLine {
    const char* name;
    std::string value; // lower-case hex, as sha256sum and Python print it
};
// The lines of the checksum box, in order: CRC-32, Adler-32, MD5, SHA-1, SHA-256 (those
// computed).
std::vector<SumLine> sum_lines(const SumValues& values);

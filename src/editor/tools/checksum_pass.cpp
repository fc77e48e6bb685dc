#include "editor/tools/checksum_pass.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

std::string hex(const uint8_t* bytes, size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::string hex32(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

} // namespace

SumResult checksum_pass(const SumRequest& request, const ReadAt& read, const SumProgress& progress,
                        platform::HashValues* values) {
    platform::Hashes hashes(request.sha256_only);
    if (!hashes.Ready()) return SumResult::no_library;
    const size_t chunk = request.chunk > 0 ? request.chunk : 1;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[chunk]);
    if (!buffer) return SumResult::no_library;
    uint64_t done = 0;
    while (done < request.length) {
        const size_t want =
            request.length - done < chunk ? static_cast<size_t>(request.length - done) : chunk;
        const int64_t got = read(request.start + done, buffer.get(), want);
        if (got < 0) return SumResult::read_failed;
        hashes.Update(buffer.get(), static_cast<size_t>(got));
        done += static_cast<uint64_t>(got);
        if (static_cast<size_t>(got) < want) break;
        if (progress && !progress(done, request.length)) return SumResult::canceled;
    }
    return hashes.Finish(values) ? SumResult::done : SumResult::no_library;
}

std::vector<SumLine> sum_lines(const platform::HashValues& v, bool sha256_only) {
    std::vector<SumLine> lines;
    if (!sha256_only) {
        lines.push_back({"CRC-32", hex32(v.crc32)});
        lines.push_back({"Adler-32", hex32(v.adler32)});
        lines.push_back({"MD5", hex(v.md5, sizeof v.md5)});
        lines.push_back({"SHA-1", hex(v.sha1, sizeof v.sha1)});
    }
    lines.push_back({"SHA-256", hex(v.sha256, sizeof v.sha256)});
    return lines;
}

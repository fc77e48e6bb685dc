#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class HashKind : uint8_t { crc32, adler32, md5, sha1, sha256 };
constexpr size_t hash_kinds = 5;
constexpr size_t max_hash_size = 32;

// One hash of the bytes given, from the system's libraries: libcrypto and zlib on POSIX,
// CNG on Windows (with CRC-32 and Adler-32 of our own there). Not shared between threads.
class Hash {
  public:
    explicit Hash(HashKind kind);
    ~Hash();
    Hash(const Hash&) = delete;
    Hash& operator=(const Hash&) = delete;

    // False when the library could not set it up or failed since.
    bool Ready() const;
    void Update(const uint8_t* bytes, size_t count);
    // The value, big-endian for the two checksums as they are printed; its size, or 0 when
    // the library failed.
    size_t Finish(uint8_t* out);

  private:
    struct State;
    State* state;
};

// CRC-32 of count bytes continued from crc (0 to begin), as zlib's crc32.
uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count);
// The CRC-32 of two stretches one after the other, from the CRC-32 of each and the second's
// length; false where the library has no such join (then sum in one pass).
bool crc32_join(uint32_t first, uint32_t second, uint64_t second_length, uint32_t* joined);

} // namespace platform

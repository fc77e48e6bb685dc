#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct HashValues {
    uint32_t crc32 = 0;
    uint32_t adler32 = 1;
    uint8_t md5[16] = {};
    uint8_t sha1[20] = {};
    uint8_t sha256[32] = {};
};

// CRC-32, Adler-32, MD5, SHA-1 and SHA-256 of the bytes given, all at once: from the
// system's libraries (libcrypto and zlib on POSIX, CNG on Windows).
class Hashes {
  public:
    // sha256_only: the other four are left at their start values, for speed.
    explicit Hashes(bool sha256_only = false);
    ~Hashes();
    Hashes(const Hashes&) = delete;
    Hashes& operator=(const Hashes&) = delete;

    // False when the library could not set a hash up: nothing can be computed.
    bool Ready() const;
    void Update(const uint8_t* bytes, size_t count);
    // The values; false when the library failed on the way.
    bool Finish(HashValues* values);

  private:
    struct State;
    State* state;
};

} // namespace platform

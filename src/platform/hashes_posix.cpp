/*
 * Computes a hash piece by piece, through an OpenSSL context for the three digests or a running
 * zlib sum for the two checksums. The constructor chooses by whether digest_of finds a digest, and
 * Update and Finish follow that choice by testing md. A library failure or Finish clears ok, after
 * which further calls do nothing.
 */
#include <openssl/evp.h>
#include <zlib.h>

#include <new>

#include "platform/hashes.h"

namespace platform {

struct Hash::State {
    HashKind kind;
    bool ok = true;
    uLong sum = 0;
    EVP_MD_CTX* md = nullptr;
};

namespace {

const EVP_MD* digest_of(HashKind kind) {
    switch (kind) {
    case HashKind::md5:
        return EVP_md5();
    case HashKind::sha1:
        return EVP_sha1();
    case HashKind::sha256:
        return EVP_sha256();
    default:
        return nullptr;
    }
}

} // namespace

// A failed allocation leaves state null, which Ready reports as false, instead of throwing.
Hash::Hash(HashKind kind) : state(new (std::nothrow) State{kind}) {
    if (!state) return;
    // Adler-32 starts from 1 and CRC-32 from 0, so no input at all gives 00000001 and 00000000.
    state->sum = kind == HashKind::adler32 ? 1 : 0;
    if (const EVP_MD* md = digest_of(kind)) {
        state->md = EVP_MD_CTX_new();
        state->ok = state->md && EVP_DigestInit_ex(state->md, md, nullptr) == 1;
    }
}

Hash::~Hash() {
    if (!state) return;
    EVP_MD_CTX_free(state->md);
    delete state;
}

bool Hash::Ready() const {
    return state && state->ok;
}

void Hash::Update(const uint8_t* bytes, size_t count) {
    if (!Ready() || count == 0) return;
    State& s = *state;
    if (s.md) {
        s.ok = EVP_DigestUpdate(s.md, bytes, count) == 1;
        return;
    }
    // zlib takes at most a uInt at a time.
    for (size_t done = 0; done < count;) {
        // Pieces of at most 1 GiB: 2.5 GiB go as 1, 1 and 0.5.
        const uInt n = static_cast<uInt>(count - done < (1u << 30) ? count - done : 1u << 30);
        s.sum = s.kind == HashKind::crc32 ? crc32(s.sum, bytes + done, n)
                                          : adler32(s.sum, bytes + done, n);
        done += n;
    }
}

size_t Hash::Finish(uint8_t* out) {
    if (!Ready()) return 0;
    State& s = *state;
    // Cleared before the value is taken, so a second Finish returns 0 and a late Update is
    // ignored.
    s.ok = false;
    if (s.md) {
        unsigned length = 0;
        return EVP_DigestFinal_ex(s.md, out, &length) == 1 ? length : 0;
    }
    // Highest byte first: 0x01020304 is stored as 01 02 03 04.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(s.sum >> (24 - 8 * i));
    return 4;
}

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count) {
    uLong sum = crc;
    // zlib takes at most a uInt at a time.
    for (size_t done = 0; done < count;) {
        const uInt n = static_cast<uInt>(count - done < (1u << 30) ? count - done : 1u << 30);
        sum = crc32(sum, bytes + done, n);
        done += n;
    }
    return static_cast<uint32_t>(sum);
}

bool crc32_join(uint32_t first, uint32_t second, uint64_t second_length, uint32_t* joined) {
    *joined =
        static_cast<uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(second_length)));
    return true;
}

} // namespace platform

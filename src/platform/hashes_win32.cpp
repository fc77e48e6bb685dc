/*
 * Computes the three digests through CNG handles and the two checksums through the functions of
 * util/crc_adler.h. State holds both kinds: a running sum, or an algorithm handle with the hash
 * made from it. The constructor opens them in that order and the destructor releases them in
 * reverse. A failure at any step, or Finish, clears ok and turns later calls into no-ops.
 */
#include <windows.h>

#include <bcrypt.h>

#include <new>

#include "platform/hashes.h"
#include "util/crc_adler.h"

namespace platform {

struct Hash::State {
    HashKind kind;
    bool ok = true;
    uint32_t sum = 0;
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ULONG size = 0;
};

namespace {

LPCWSTR algorithm_of(HashKind kind) {
    switch (kind) {
    case HashKind::md5:
        return BCRYPT_MD5_ALGORITHM;
    case HashKind::sha1:
        return BCRYPT_SHA1_ALGORITHM;
    case HashKind::sha256:
        return BCRYPT_SHA256_ALGORITHM;
    default:
        return nullptr;
    }
}

ULONG size_of(HashKind kind) {
    // Asked only for the three digests, so the last case is SHA-256.
    return kind == HashKind::md5 ? 16 : kind == HashKind::sha1 ? 20 : 32;
}

} // namespace

Hash::Hash(HashKind kind) : state(new (std::nothrow) State{kind}) {
    if (!state) return;
    state->sum = kind == HashKind::adler32 ? 1 : 0;
    LPCWSTR id = algorithm_of(kind);
    // A checksum needs no provider: ok stays true and hash null, which is how Finish knows it.
    if (!id) return;
    state->size = size_of(kind);
    // CNG returns a status, with 0 for success.
    if (BCryptOpenAlgorithmProvider(&state->algorithm, id, nullptr, 0) != 0) {
        state->algorithm = nullptr;
        state->ok = false;
    } else if (BCryptCreateHash(state->algorithm, &state->hash, nullptr, 0, nullptr, 0, 0) != 0) {
        state->hash = nullptr;
        state->ok = false;
    }
}

Hash::~Hash() {
    if (!state) return;
    // Each handle is tested, as the constructor may have stopped between the two.
    if (state->hash) BCryptDestroyHash(state->hash);
    if (state->algorithm) BCryptCloseAlgorithmProvider(state->algorithm, 0);
    delete state;
}

bool Hash::Ready() const {
    return state && state->ok;
}

void Hash::Update(const uint8_t* bytes, size_t count) {
    if (!Ready() || count == 0) return;
    State& s = *state;
    if (s.kind == HashKind::crc32) {
        s.sum = crc32_update(s.sum, bytes, count);
        return;
    }
    if (s.kind == HashKind::adler32) {
        s.sum = adler32_update(s.sum, bytes, count);
        return;
    }
    // BCryptHashData takes at most a ULONG at a time.
    for (size_t done = 0; done < count && s.ok;) {
        const ULONG n = static_cast<ULONG>(count - done < (1u << 30) ? count - done : 1u << 30);
        // The parameter is not const, but the call only reads the input.
        s.ok = BCryptHashData(s.hash, const_cast<PUCHAR>(bytes + done), n, 0) == 0;
        done += n;
    }
}

size_t Hash::Finish(uint8_t* out) {
    if (!Ready()) return 0;
    State& s = *state;
    s.ok = false;
    // CNG wants the digest's exact length here, so out needs room for s.size bytes, 32 at most.
    if (s.hash) return BCryptFinishHash(s.hash, out, s.size, 0) == 0 ? s.size : 0;
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(s.sum >> (24 - 8 * i));
    return 4;
}

uint32_t crc32_update(uint32_t crc, const uint8_t* bytes, size_t count) {
    // The leading :: picks the global function; without it this one would call itself.
    return ::crc32_update(crc, bytes, count);
}

bool crc32_join(uint32_t, uint32_t, uint64_t, uint32_t*) {
    // Leaves *joined untouched: the caller has to sum both stretches in one pass.
    return false;
}

} // namespace platform

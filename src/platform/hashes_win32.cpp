#include <windows.h>

#include <bcrypt.h>

#include <new>

#include "platform/hashes.h"
#include "util/crc_adler.h"

namespace platform {

namespace {

struct Cng {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    bool Open(LPCWSTR id) {
        if (BCryptOpenAlgorithmProvider(&algorithm, id, nullptr, 0) != 0) {
            algorithm = nullptr;
            return false;
        }
        if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0) {
            hash = nullptr;
            return false;
        }
        return true;
    }
    void Close() {
        if (hash) BCryptDestroyHash(hash);
        if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
        hash = nullptr;
        algorithm = nullptr;
    }
    bool Update(const uint8_t* bytes, size_t count) {
        // BCryptHashData takes at most a ULONG at a time.
        for (size_t done = 0; done < count;) {
            const ULONG n = static_cast<ULONG>(count - done < (1u << 30) ? count - done : 1u << 30);
            if (BCryptHashData(hash, const_cast<PUCHAR>(bytes + done), n, 0) != 0) return false;
            done += n;
        }
        return true;
    }
    bool Finish(uint8_t* out, ULONG length) { return BCryptFinishHash(hash, out, length, 0) == 0; }
};

} // namespace

struct Hashes::State {
    bool sha256_only;
    bool ok = true;
    uint32_t crc = 0;
    uint32_t adler = 1;
    Cng md5, sha1, sha256;
};

Hashes::Hashes(bool sha256_only) : state(new (std::nothrow) State{sha256_only}) {
    if (!state) return;
    state->ok = state->sha256.Open(BCRYPT_SHA256_ALGORITHM);
    if (!sha256_only)
        state->ok = state->md5.Open(BCRYPT_MD5_ALGORITHM) &&
                    state->sha1.Open(BCRYPT_SHA1_ALGORITHM) && state->ok;
}

Hashes::~Hashes() {
    if (!state) return;
    state->md5.Close();
    state->sha1.Close();
    state->sha256.Close();
    delete state;
}

bool Hashes::Ready() const {
    return state && state->ok;
}

void Hashes::Update(const uint8_t* bytes, size_t count) {
    if (!Ready() || count == 0) return;
    State& s = *state;
    s.ok = s.sha256.Update(bytes, count);
    if (s.sha256_only) return;
    s.ok = s.md5.Update(bytes, count) && s.ok;
    s.ok = s.sha1.Update(bytes, count) && s.ok;
    s.crc = crc32_update(s.crc, bytes, count);
    s.adler = adler32_update(s.adler, bytes, count);
}

bool Hashes::Finish(HashValues* values) {
    if (!Ready()) return false;
    State& s = *state;
    *values = HashValues{};
    bool ok = s.sha256.Finish(values->sha256, sizeof values->sha256);
    if (!s.sha256_only) {
        ok = s.md5.Finish(values->md5, sizeof values->md5) && ok;
        ok = s.sha1.Finish(values->sha1, sizeof values->sha1) && ok;
        values->crc32 = s.crc;
        values->adler32 = s.adler;
    }
    s.ok = false;
    return ok;
}

} // namespace platform

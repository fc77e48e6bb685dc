#include <openssl/evp.h>
#include <zlib.h>

#include <new>

#include "platform/hashes.h"

namespace platform {

struct Hashes::State {
    bool sha256_only;
    bool ok = true;
    uLong crc = 0;
    uLong adler = 1;
    EVP_MD_CTX* md5 = nullptr;
    EVP_MD_CTX* sha1 = nullptr;
    EVP_MD_CTX* sha256 = nullptr;
};

namespace {

EVP_MD_CTX* start(const EVP_MD* md) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (ctx && EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
        EVP_MD_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

bool finish(EVP_MD_CTX* ctx, uint8_t* out) {
    unsigned length = 0;
    return EVP_DigestFinal_ex(ctx, out, &length) == 1;
}

} // namespace

Hashes::Hashes(bool sha256_only) : state(new (std::nothrow) State{sha256_only}) {
    if (!state) return;
    state->sha256 = start(EVP_sha256());
    if (!sha256_only) {
        state->md5 = start(EVP_md5());
        state->sha1 = start(EVP_sha1());
    }
    state->ok = state->sha256 && (sha256_only || (state->md5 && state->sha1));
}

Hashes::~Hashes() {
    if (!state) return;
    EVP_MD_CTX_free(state->md5);
    EVP_MD_CTX_free(state->sha1);
    EVP_MD_CTX_free(state->sha256);
    delete state;
}

bool Hashes::Ready() const {
    return state && state->ok;
}

void Hashes::Update(const uint8_t* bytes, size_t count) {
    if (!Ready() || count == 0) return;
    State& s = *state;
    s.ok = EVP_DigestUpdate(s.sha256, bytes, count) == 1;
    if (s.sha256_only) return;
    s.ok = EVP_DigestUpdate(s.md5, bytes, count) == 1 && s.ok;
    s.ok = EVP_DigestUpdate(s.sha1, bytes, count) == 1 && s.ok;
    // zlib takes at most a uInt at a time.
    for (size_t done = 0; done < count;) {
        const uInt n = static_cast<uInt>(count - done < (1u << 30) ? count - done : 1u << 30);
        s.crc = crc32(s.crc, bytes + done, n);
        s.adler = adler32(s.adler, bytes + done, n);
        done += n;
    }
}

bool Hashes::Finish(HashValues* values) {
    if (!Ready()) return false;
    State& s = *state;
    *values = HashValues{};
    bool ok = finish(s.sha256, values->sha256);
    if (!s.sha256_only) {
        ok = finish(s.md5, values->md5) && ok;
        ok = finish(s.sha1, values->sha1) && ok;
        values->crc32 = static_cast<uint32_t>(s.crc);
        values->adler32 = static_cast<uint32_t>(s.adler);
    }
    s.ok = false;
    return ok;
}

} // namespace platform

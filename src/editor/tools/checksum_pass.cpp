/*
 * Reads a byte range once in chunks and computes SHA-256 alone or five hashes of it. checksum_pass
 * spreads the hashes over lanes; the caller's thread runs the first, and a Crew gives each further
 * lane a helper thread. Two buffers alternate, so a chunk can be read while the one before it is
 * still being hashed, and Crew::Wait must come between one Crew::Hash and the next. Once the
 * threads are joined, the lanes write their results into SumValues by hash kind, and sum_lines
 * turns those into text.
 */
#include "editor/tools/checksum_pass.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

using platform::Hash;
using platform::HashKind;

namespace {

// The hashes one thread runs over each chunk: MD5 is the slowest, so it has one alone.
struct Lane {
    std::unique_ptr<Hash> hashes[2];
    HashKind kinds[2];
    int count = 0;

    void Add(HashKind kind) {
        kinds[count] = kind;
        hashes[count].reset(new (std::nothrow) Hash(kind));
        ++count;
    }
    // To be asked before Update, which uses the pointers unchecked: a failed allocation leaves one
    // null.
    bool Ready() const {
        for (int i = 0; i < count; ++i)
            if (!hashes[i] || !hashes[i]->Ready()) return false;
        return true;
    }
    void Update(const uint8_t* bytes, size_t n) {
        for (int i = 0; i < count; ++i) hashes[i]->Update(bytes, n);
    }
    // Results go to the slot of their kind, not of their lane. A hash that returns size 0 has
    // failed, and the values may then be filled only in part.
    bool Finish(SumValues* values) {
        for (int i = 0; i < count; ++i) {
            const size_t k = static_cast<size_t>(kinds[i]);
            values->size[k] = hashes[i]->Finish(values->value[k]);
            if (values->size[k] == 0) return false;
        }
        return true;
    }
};

// Hands each chunk to the helper threads and waits until all have hashed it.
class Crew {
  public:
    Crew(Lane* lanes, int count) {
        for (int i = 0; i < count; ++i) {
            // A thread the system refuses: its lane runs on the caller's thread instead.
            try {
                threads.emplace_back(&Crew::Work, this, &lanes[i]);
            } catch (const std::system_error&) {
                inline_lanes.push_back(&lanes[i]);
            }
        }
    }
    ~Crew() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            // The helpers wait for a new generation and look at stopping only then, so without
            // this step they would sleep on and join would not return.
            ++generation;
        }
        wake.notify_all();
        for (std::thread& t : threads) t.join();
    }
    // The data must stay valid and unchanged until Wait returns.
    void Hash(const uint8_t* data, size_t n) {
        {
            std::lock_guard lock(mutex);
            bytes = data;
            count = n;
            // With no threads this is 0, and Wait returns at once.
            busy = static_cast<int>(threads.size());
            ++generation;
        }
        wake.notify_all();
        for (Lane* lane : inline_lanes) lane->Update(data, n);
    }
    void Wait() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return busy == 0; });
    }

  private:
    void Work(Lane* lane) {
        // Starts at 0 like generation, so a thread that gets going only after the first Hash still
        // takes that chunk.
        uint64_t seen = 0;
        for (;;) {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return generation != seen; });
            seen = generation;
            if (stopping) return;
            const uint8_t* data = bytes;
            const size_t n = count;
            // The lock is off while hashing, so that the lanes run side by side.
            lock.unlock();
            lane->Update(data, n);
            lock.lock();
            if (--busy == 0) done.notify_one();
        }
    }

    std::vector<std::thread> threads;
    std::vector<Lane*> inline_lanes;
    std::mutex mutex;
    std::condition_variable wake, done;
    uint64_t generation = 0;
    bool stopping = false;
    const uint8_t* bytes = nullptr;
    size_t count = 0;
    int busy = 0;
};

std::string hex(const uint8_t* bytes, size_t count) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

} // namespace

SumResult checksum_pass(const SumRequest& request, const ReadAt& read, const SumProgress& progress,
                        SumValues* values) {
    *values = SumValues{};
    Lane lanes[3];
    int lane_count = 1;
    lanes[0].Add(HashKind::sha256);
    if (!request.sha256_only) {
        lanes[0].Add(HashKind::adler32);
        lanes[1].Add(HashKind::md5);
        lanes[2].Add(HashKind::sha1);
        lanes[2].Add(HashKind::crc32);
        lane_count = 3;
    }
    for (int i = 0; i < lane_count; ++i)
        if (!lanes[i].Ready()) return SumResult::no_library;
    // A chunk of 0 would ask for no bytes and never get on.
    const size_t chunk = request.chunk > 0 ? request.chunk : 1;
    // Two buffers: the next chunk is read while the helpers still hash this one.
    std::unique_ptr<uint8_t[]> buffers[2] = {
        std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[chunk]),
        std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[chunk])};
    if (!buffers[0] || !buffers[1]) return SumResult::no_library;

    SumResult result = SumResult::done;
    {
        // The end of this block destroys the Crew, and so joins its threads, before Finish touches
        // the lanes.
        Crew crew(lanes + 1, lane_count - 1);
        uint64_t done = 0;
        int current = 0;
        bool hashing = false;
        while (done < request.length) {
            const size_t want =
                request.length - done < chunk ? static_cast<size_t>(request.length - done) : chunk;
            const int64_t got = read(request.start + done, buffers[current].get(), want);
            // The wait comes before the result of the read is looked at, so the helpers are idle
            // on a read error too, and the older buffer is free for the next read.
            if (hashing) crew.Wait();
            hashing = false;
            if (got < 0) {
                result = SumResult::read_failed;
                break;
            }
            const size_t n = static_cast<size_t>(got);
            crew.Hash(buffers[current].get(), n);
            lanes[0].Update(buffers[current].get(), n);
            hashing = true;
            done += n;
            current = 1 - current;
            // A short read is the end of the file: the sums up to here count as done.
            if (n < want) break;
            if (progress && !progress(done, request.length)) {
                result = SumResult::canceled;
                break;
            }
        }
        // After the last chunk, a short read or a cancel the helpers may still be at work; a Crew
        // destroyed now could stop one before it took the chunk.
        if (hashing) crew.Wait();
    }
    if (result != SumResult::done) return result;
    for (int i = 0; i < lane_count; ++i)
        if (!lanes[i].Finish(values)) return SumResult::no_library;
    return SumResult::done;
}

std::vector<SumLine> sum_lines(const SumValues& v) {
    // Indexed by HashKind, so the order must follow its values.
    static const char* const names[platform::hash_kinds] = {"CRC-32", "Adler-32", "MD5", "SHA-1",
                                                            "SHA-256"};
    std::vector<SumLine> lines;
    for (size_t k = 0; k < platform::hash_kinds; ++k)
        if (v.size[k] != 0) lines.push_back({names[k], hex(v.value[k], v.size[k])});
    return lines;
}

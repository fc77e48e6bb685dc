#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The starts of every hit of one search, in offset order: four bytes a hit (the low half of
// each offset, and a short table of where the high half changes), up to `capacity`; hits
// past that are counted only.
class HitList {
  public:
    static constexpr size_t capacity = 2'000'000;

    void Clear();
    // Offsets come in rising order.
    void Add(uint64_t offset);
    // Every hit found, also those past the capacity.
    uint64_t Count() const { return count; }
    // The hits that are kept: At takes 0 to Stored() - 1.
    size_t Stored() const { return low.size(); }
    uint64_t At(size_t i) const;
    // The index of the first kept hit at or after offset (Stored() when none).
    size_t FirstFrom(uint64_t offset) const;
    // The bytes the list holds, for its users to keep an eye on.
    size_t Bytes() const {
        return low.capacity() * sizeof(uint32_t) + highs.capacity() * sizeof(highs[0]);
    }

  private:
    uint32_t High(size_t i) const;

    std::vector<uint32_t> low;
    // From index first on, offsets have this high half.
    std::vector<std::pair<size_t, uint32_t>> highs;
    uint64_t count = 0;
};

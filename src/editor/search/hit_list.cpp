/*
 * Splits rising 64-bit offsets into 32-bit low halves and runs of equal high halves, and joins
 * them again on lookup.
 */
#include "editor/search/hit_list.h"

#include <algorithm>

// Swapping with empty vectors releases the memory, which clear() would keep.
void HitList::Clear() {
    std::vector<uint32_t>().swap(low);
    std::vector<std::pair<size_t, uint32_t>>().swap(highs);
    count = 0;
}

void HitList::Add(uint64_t offset) {
    ++count;
    if (low.size() == capacity) return;
    const uint32_t high = static_cast<uint32_t>(offset >> 32);
    // 0xFFFFFFF0 then 0x100000010 gives the runs {0, 0} and {1, 1}.
    if (highs.empty() || highs.back().second != high) highs.emplace_back(low.size(), high);
    // Grown by halves rather than doubled, so a long list wastes less.
    if (low.size() == low.capacity())
        low.reserve(std::min(capacity, std::max<size_t>(1024, low.size() + low.size() / 2)));
    low.push_back(static_cast<uint32_t>(offset));
}

uint32_t HitList::High(size_t i) const {
    // The run before the first one starting past i covers i, which must be a stored index: an
    // empty table has no such run.
    auto it = std::upper_bound(highs.begin(), highs.end(), i,
                               [](size_t index, const auto& h) { return index < h.first; });
    return std::prev(it)->second;
}

uint64_t HitList::At(size_t i) const {
    return (static_cast<uint64_t>(High(i)) << 32) | low[i];
}

size_t HitList::FirstFrom(uint64_t offset) const {
    size_t lo = 0, hi = low.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (At(mid) < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

/*
 * Checks find_difference, which looks in two files for the nearest start of a run of differing
 * bytes after or before an offset, reading them in blocks. MemorySide plays a file held in memory,
 * records the read offsets and can refuse one byte, while run_starts and expected work out the
 * right answer byte by byte. The tests compare the scan with that answer from many offsets and
 * block sizes, step through a large random pair, and try the stop callback and short reads. The
 * last test covers the two helpers that compare memory.
 */
#include "editor/compare/difference_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Indexed by the numeric value of ScanResult, so the names must stay in the order of that enum,
// and a new result needs a name here.
static const char* const result_names[] = {"found",        "none",          "stopped",
                                           "first_unread", "second_unread", "no_memory"};
// gtest finds this by argument-dependent lookup and uses it to print a result by name in a failed
// assertion, which is why it stands outside the anonymous namespace.
void PrintTo(ScanResult result, std::ostream* out) {
    *out << result_names[static_cast<int>(result)];
}

namespace {

using Bytes = std::vector<uint8_t>;

// A side read from memory; fail_at is a byte that cannot be read, so a read holding it comes
// back short, ending before it.
struct MemorySide {
    explicit MemorySide(Bytes content) : bytes(std::move(content)) {}
    Bytes bytes;
    file_offset fail_at = UINT64_MAX;
    std::vector<file_offset> reads;

    // The returned callback holds this object's address, so the MemorySide must stay alive and in
    // place while the ScanSide is used. The size is taken once, here.
    ScanSide Side() {
        return {bytes.size(), [this](file_offset at, uint8_t* out, size_t count) {
                    reads.push_back(at);
                    EXPECT_LE(at + count, bytes.size()) << "a read past the side's size";
                    size_t n = count;
                    // With fail_at at 50, a read of 10 bytes at 50 returns 0 and a read of 10 at
                    // 45 returns 5. The default of UINT64_MAX lies beyond the test data, so
                    // nothing fails.
                    if (at <= fail_at && fail_at < at + n) n = static_cast<size_t>(fail_at - at);
                    std::memcpy(out, bytes.data() + at, n);
                    return n;
                }};
    }
};

bool keep_on(file_offset) {
    return true;
}

// The answer worked out byte by byte: the run starts, then the nearest one after or before.
std::vector<file_offset> run_starts(const Bytes& a, const Bytes& b) {
    const size_t common = std::min(a.size(), b.size());
    std::vector<file_offset> starts;
    for (size_t i = 0; i < common; ++i)
        if (a[i] != b[i] && (i == 0 || a[i - 1] == b[i - 1])) starts.push_back(i);
    // The longer side's tail is a run of its own, starting at the shorter size even when the byte
    // before it differs: with bytes 50 to 59 flipped and sizes of 100 and 60, the starts are 50
    // and 60.
    if (a.size() != b.size()) starts.push_back(common);
    return starts;
}

std::optional<file_offset> expected(const Bytes& a, const Bytes& b, file_offset from,
                                    bool backward) {
    const std::vector<file_offset> starts = run_starts(a, b);
    std::optional<file_offset> best;
    // Starts are in ascending order, so going forward the first one past from is kept, and going
    // backward a later one below from replaces the earlier. A start equal to from counts in
    // neither direction.
    for (file_offset s : starts) {
        if (!backward && s > from && !best) best = s;
        if (backward && s < from) best = s;
    }
    return best;
}

Bytes filled(size_t n, uint8_t value = 0x55) {
    return Bytes(n, value);
}

Bytes flipped(Bytes bytes, std::initializer_list<size_t> at) {
    for (size_t i : at) bytes[i] ^= 0xFF;
    return bytes;
}

Bytes flipped_range(Bytes bytes, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) bytes[i] ^= 0x0F;
    return bytes;
}

struct Case {
    const char* name;
    Bytes first;
    Bytes second;
};

std::vector<Case> cases() {
    // The fixed seed gives the same bytes on each run. Values 0 to 3, with about one byte in eight
    // raised by 1, give short runs at irregular distances.
    std::mt19937 random(26);
    Bytes noise(300);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random() & 3);
    Bytes other = noise;
    for (uint8_t& b : other)
        if ((random() & 7) == 0) b = static_cast<uint8_t>(b + 1);
    return {
        {"equal files", filled(100), filled(100)},
        {"both empty", {}, {}},
        {"one byte at 0", flipped(filled(100), {0}), filled(100)},
        {"one byte at the end", flipped(filled(100), {99}), filled(100)},
        {"adjacent runs split by one equal byte", flipped(filled(100), {10, 11, 13, 14}),
         filled(100)},
        {"a run across block boundaries", flipped_range(filled(100), 14, 50), filled(100)},
        {"a run on a block's first byte", flipped(filled(100), {16, 32, 33}), filled(100)},
        {"a run on a block's last byte", flipped(filled(100), {15, 31, 47}), filled(100)},
        {"all bytes differ", filled(100, 1), filled(100, 2)},
        {"the first file is longer", filled(100), filled(60)},
        {"the second file is longer", filled(60), filled(100)},
        {"the first file is empty", {}, filled(40)},
        {"a run up to the shorter end", flipped_range(filled(100), 50, 60), filled(60)},
        {"a run up to the shorter end, the other way", filled(60),
         flipped_range(filled(100), 40, 60)},
        {"a long run, words and bytes", flipped_range(filled(300), 3, 290), filled(300)},
        {"scattered, seeded", noise, other},
    };
}

// Every case, from every offset, forwards and backwards, with blocks that cut the runs in
// odd places and one block for the whole file: the result is the nearest run start.
TEST(DifferenceScan, FindsTheNearestRunStartFromEveryOffset) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // With blocks of 1, the preceding byte that decides whether a run starts lies in another
        // block. 16 puts the cases built around offsets 15, 16, 31 and 32 on block edges, and 4096
        // holds even the longest case, 300 bytes, whole.
        for (size_t block : {size_t{1}, size_t{7}, size_t{16}, size_t{4096}}) {
            SCOPED_TRACE("block " + std::to_string(block));
            MemorySide a{c.first}, b{c.second};
            ScanSide first = a.Side(), second = b.Side();
            const size_t most = std::max(c.first.size(), c.second.size());
            for (bool backward : {false, true}) {
                for (file_offset from = 0; from <= most; ++from) {
                    SCOPED_TRACE((backward ? "backward from " : "forward from ") +
                                 std::to_string(from));
                    const ScanOutcome got =
                        find_difference(first, second, from, backward, keep_on, block);
                    const std::optional<file_offset> want =
                        expected(c.first, c.second, from, backward);
                    ASSERT_EQ(got.result, want ? ScanResult::found : ScanResult::none);
                    if (want) {
                        ASSERT_EQ(got.at, *want);
                    }
                }
            }
        }
    }
}

// Stepping forward from 0 and back from the end visits every run once, in order.
TEST(DifferenceScan, StepsThroughEveryRunInOrder) {
    std::mt19937 random(6);
    Bytes a(200000);
    for (uint8_t& x : a) x = static_cast<uint8_t>(random());
    Bytes b = a;
    // Two flips may hit the same byte and cancel, or land side by side and merge, so the expected
    // starts come from run_starts and not from the offsets drawn here.
    for (int k = 0; k < 500; ++k) b[random() % b.size()] ^= 0x80;
    // Cutting 3 bytes adds a last start at 199997, where only the first side has data.
    b.resize(b.size() - 3);
    const std::vector<file_offset> starts = run_starts(a, b);
    MemorySide ma{a}, mb{b};
    ScanSide first = ma.Side(), second = mb.Side();
    std::vector<file_offset> seen;
    // Byte 0 would be passed over from 0 itself.
    ASSERT_NE(starts.front(), 0u);
    // Feeding the found offset back in moves on by one run, as the search looks strictly past it.
    for (file_offset at = 0;;) {
        const ScanOutcome o = find_difference(first, second, at, false, keep_on, 4096);
        if (o.result == ScanResult::none) break;
        ASSERT_EQ(o.result, ScanResult::found);
        seen.push_back(at = o.at);
    }
    EXPECT_EQ(seen, starts);
    seen.clear();
    // Begins at 200000, past the tail's start at 199997, so that one is found too.
    for (file_offset at = a.size();;) {
        const ScanOutcome o = find_difference(first, second, at, true, keep_on, 4096);
        if (o.result == ScanResult::none) break;
        ASSERT_EQ(o.result, ScanResult::found);
        seen.push_back(at = o.at);
    }
    std::reverse(seen.begin(), seen.end());
    EXPECT_EQ(seen, starts);
}

// The check runs between blocks only, with the offset reached, and false stops the scan at
// once: nothing more is read.
TEST(DifferenceScan, TheCheckBetweenBlocksMayStopIt) {
    const Bytes a = flipped(filled(100), {95});
    const Bytes b = filled(100);
    for (bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "backward" : "forward");
        MemorySide ma{backward ? flipped(filled(100), {4}) : a}, mb{b};
        ScanSide first = ma.Side(), second = mb.Side();
        std::vector<file_offset> reached;
        auto stop_third = [&](file_offset at) {
            reached.push_back(at);
            // False comes on the third call, after three blocks of 10. Forward from 0 that is at
            // offset 30, well short of the difference at 95.
            return reached.size() < 3;
        };
        const ScanOutcome o =
            find_difference(first, second, backward ? 100 : 0, backward, stop_third, 10);
        EXPECT_EQ(o.result, ScanResult::stopped);
        EXPECT_EQ(reached, backward ? (std::vector<file_offset>{90, 80, 70})
                                    : (std::vector<file_offset>{10, 20, 30}));
        EXPECT_EQ(ma.reads.size(), 3u) << "no block read after the stop";

        // The same scan in one block is never interrupted.
        reached.clear();
        const ScanOutcome whole =
            find_difference(first, second, backward ? 100 : 0, backward, stop_third, 4096);
        EXPECT_EQ(whole.result, ScanResult::found);
        EXPECT_EQ(whole.at, backward ? 4u : 95u);
        EXPECT_TRUE(reached.empty());
    }
}

// A side that reads short is told by name; a difference found before the bad block is still
// found, as the scan never reads that far.
TEST(DifferenceScan, AShortReadIsTheSideThatFailed) {
    struct ReadCase {
        const char* name;
        bool first_fails;
        file_offset fail_at;
        bool backward;
        ScanResult result;
    };
    // Blocks are 10 bytes long. Forwards, the difference at 75 is found in block 70 to 79, before
    // bad byte 90. Backwards, byte 19 in block 10 to 19 settles that the run starts at 20, so
    // block 0 to 9 with bad byte 5 isn't needed.
    const ReadCase read_cases[] = {
        {"the first side, forwards", true, 50, false, ScanResult::first_unread},
        {"the second side, forwards", false, 50, false, ScanResult::second_unread},
        {"the second side, backwards", false, 50, true, ScanResult::second_unread},
        {"beyond the difference, forwards", false, 90, false, ScanResult::found},
        {"before the difference, backwards", true, 5, true, ScanResult::found},
    };
    for (const ReadCase& c : read_cases) {
        SCOPED_TRACE(c.name);
        MemorySide ma{flipped(filled(100), {c.backward ? size_t{20} : size_t{75}})},
            mb{filled(100)};
        (c.first_fails ? ma : mb).fail_at = c.fail_at;
        ScanSide first = ma.Side(), second = mb.Side();
        const ScanOutcome o =
            find_difference(first, second, c.backward ? 100 : 0, c.backward, keep_on, 10);
        EXPECT_EQ(o.result, c.result);
        if (c.result == ScanResult::found) {
            EXPECT_EQ(o.at, c.backward ? 20u : 75u);
        }
    }
}

// The word-wide helpers against a byte-by-byte look, at every length and offset of a run.
TEST(DifferenceScan, MismatchAndMatchHelpersAgreeWithBytes) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{4097}})
        for (size_t at = 0; at <= n; ++at) {
            SCOPED_TRACE(std::to_string(n) + " bytes, at " + std::to_string(at));
            Bytes a(n, 0x20), b(n, 0x20), c(n, 0x21);
            // When at equals n nothing is changed, and both helpers must return n, their answer
            // for not found. Otherwise b differs from a only at that byte, and c matches a only
            // there.
            if (at < n) {
                b[at] = 0x30;
                c[at] = 0x20;
            }
            EXPECT_EQ(first_mismatch(a.data(), b.data(), n), at);
            EXPECT_EQ(first_match(a.data(), c.data(), n), at);
        }
}

} // namespace

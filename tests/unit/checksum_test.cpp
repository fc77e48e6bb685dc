/*
 * Checks checksum_pass against fixed sums, then where a pass ends early: a progress callback
 * returns false, a reader returns -1, or the data run out before the range does. The data come
 * from memory through read_from, and sums are compared as the text of lines_text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/tools/checksum_pass.h"
#include "unit/checksum_helpers.h"

// The pass on every system: on Windows the hashes come from CNG and our own CRC-32 and
// Adler-32, so the known values check them there.
namespace {

TEST(Checksums, KnownValues) {
    const std::string abc = "abc";
    const std::vector<uint8_t> data(abc.begin(), abc.end());
    SumValues v;
    ASSERT_EQ(checksum_pass({0, 3}, read_from(data), nullptr, &v), SumResult::done);
    EXPECT_EQ(lines_text(v),
              "CRC-32 352441c2\n"
              "Adler-32 024d0127\n"
              "MD5 900150983cd24fb0d6963f7d28e17f72\n"
              "SHA-1 a9993e364706816aba3e25717850c26c9cd0d89d\n"
              "SHA-256 ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
    // An empty range is done, not an error, and gives the sums of no input. v is used again, so
    // nothing of the first pass may remain in it.
    ASSERT_EQ(checksum_pass({0, 0}, read_from(data), nullptr, &v), SumResult::done);
    EXPECT_EQ(lines_text(v),
              "CRC-32 00000000\n"
              "Adler-32 00000001\n"
              "MD5 d41d8cd98f00b204e9800998ecf8427e\n"
              "SHA-1 da39a3ee5e6b4b0d3255bfef95601890afd80709\n"
              "SHA-256 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
}

TEST(Checksums, ProgressStopsAndReadErrorsAndShortRangesAreTold) {
    const std::vector<uint8_t> data = random_bytes(1000, 3);
    SumRequest request{0, 1000};
    request.chunk = 100;
    std::vector<uint64_t> told;
    SumValues v;
    EXPECT_EQ(checksum_pass(
                  request, read_from(data),
                  [&](uint64_t done, uint64_t total) {
                      told.push_back(done);
                      EXPECT_EQ(total, 1000u);
                      // The callback gets the running total after each chunk of 100. At 300 this
                      // is false, so the pass ends there and 400 is never told.
                      return done < 300;
                  },
                  &v),
              SumResult::canceled);
    EXPECT_EQ(told, (std::vector<uint64_t>{100, 200, 300}));

    // Below 500 it reports full reads without filling the buffer, as only the result matters here;
    // the chunk at 500 then fails.
    const ReadAt failing = [](uint64_t offset, uint8_t*, size_t count) -> int64_t {
        return offset < 500 ? static_cast<int64_t>(count) : -1;
    };
    EXPECT_EQ(checksum_pass(request, failing, nullptr, &v), SumResult::read_failed);

    // A file that shrank under the pass: what is there is summed.
    SumRequest past{900, 1000};
    // The range asks for 900 to 1900 but only 100 bytes are there, so the sums must equal those of
    // a pass over these 100 alone.
    ASSERT_EQ(checksum_pass(past, read_from(data), nullptr, &v), SumResult::done);
    const std::vector<uint8_t> last(data.begin() + 900, data.end());
    SumValues tail;
    ASSERT_EQ(checksum_pass({0, 100}, read_from(last), nullptr, &tail), SumResult::done);
    EXPECT_EQ(lines_text(v), lines_text(tail));
}

} // namespace

// Alt+H over 1 GiB against sha256sum on the same file in the same run: the editor's pass of
// all five hashes, and SHA-256 alone through the same pass, each as a ratio of sha256sum's
// speed (goal: at least 0.8). Each round runs the three back to back, so that the machine's
// load affects them alike; the best of the rounds counts.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "console/keyboard.h"
#include "editor/tools/checksum_pass.h"
#include "platform/file_io.h"

namespace {

constexpr size_t size = size_t{1} << 30;
constexpr int rounds = 3;

double time_sha256sum(const std::string& path) {
    const std::string command = "sha256sum '" + path + "' >/dev/null";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return bench::seconds_since(start);
}

// Enter once the sums are up: keys that wait during the pass are taken by its Esc check.
void close_sums(void*) {
    if (memdev::pending() == 0 && memdev::grid().contains("SHA-256")) memdev::queue_key(key::enter);
}

double time_alt_h(HexEdit* ed) {
    memdev::clear_frames();
    memdev::on_input_check(close_sums, nullptr);
    const auto start = std::chrono::steady_clock::now();
    ed->Checksums();
    const double t = bench::seconds_since(start);
    memdev::on_input_check(nullptr, nullptr);
    return memdev::find_frame("SHA-256") ? t : -1;
}

double time_sha256_alone(FILE* file) {
    SumRequest request{0, size};
    request.sha256_only = true;
    const ReadAt read = [file](uint64_t offset, uint8_t* buffer, size_t count) {
        return static_cast<int64_t>(platform::read_at(file, buffer, count, offset));
    };
    SumValues values;
    const auto start = std::chrono::steady_clock::now();
    if (checksum_pass(request, read, nullptr, &values) != SumResult::done) return -1;
    return bench::seconds_since(start);
}

} // namespace

int main() {
    char dir[] = "/tmp/nibla-bench-sums.XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string path = std::string(dir) + "/data.bin";
    int status = 0;
    if (!bench::write_random_file(path, size, 256)) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        status = 1;
    } else {
        HexEdit ed;
        if (!bench::open_for_reading(&ed, "data.bin", path)) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            status = 1;
        } else {
            double base = 1e9, all = 1e9, alone = 1e9;
            for (int i = 0; i < rounds; ++i) {
                const double b = time_sha256sum(path), a = time_alt_h(&ed),
                             s = time_sha256_alone(ed.Doc().Stream());
                if (b < 0 || a < 0 || s < 0) {
                    std::fprintf(stderr, "a run failed\n");
                    status = 1;
                    break;
                }
                base = std::min(base, b);
                all = std::min(all, a);
                alone = std::min(alone, s);
            }
            if (status == 0) {
                const double mb = static_cast<double>(size) / 1e6;
                std::printf("\nChecksums over 1 GiB against sha256sum (best of %d):\n", rounds);
                std::printf("  sha256sum                  %6.0f MB/s\n", mb / base);
                std::printf("  Alt+H, all five, one pass  %6.0f MB/s  ratio %.2f (goal 0.80) %s\n",
                            mb / all, base / all, base / all >= 0.8 ? "met" : "MISSED");
                std::printf("  SHA-256 alone, same pass   %6.0f MB/s  ratio %.2f\n", mb / alone,
                            base / alone);
            }
            bench::close_editor(&ed);
        }
    }
    std::remove(path.c_str());
    rmdir(dir);
    return status;
}

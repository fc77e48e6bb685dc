#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "posix_faults.h"
#include "support/editor_fixture.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

using OutOfMemory = EditorTest;

// Where the child notes, as it ends, whether it still held the terminal.
std::string held_note;

// The bytes of address space this process has mapped.
rlim_t address_space_in_use() {
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

std::string text_of(const std::string& path) {
    const std::vector<uint8_t> bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(OutOfMemory, AllocEndsTheRunAsAFailureWithTheTerminalGivenBack) {
    struct Case {
        int32_t size;
        // The address space is limited so that the heap really has no room.
        bool limited;
    };
    const Case cases[] = {{2000000000, true}, {0, false}};
    for (const Case& c : cases) {
        if (c.limited && address_sanitizer) continue; // its allocator aborts instead
        SCOPED_TRACE(c.size);
        ASSERT_EQ(Open(std::vector<uint8_t>(10, 0)), 0);
        ASSERT_TRUE(memdev::taken());
        const std::string out = dir->file("stdout.txt");
        held_note = dir->file("held");
        const int status = fileops::in_child([&] {
            if (c.limited) {
                // Room for what the child still needs, far less than the request.
                struct rlimit r {};
                if (getrlimit(RLIMIT_AS, &r) != 0) return 90;
                r.rlim_cur = address_space_in_use() + (rlim_t{64} << 20);
                if (setrlimit(RLIMIT_AS, &r) != 0) return 91;
            }
            if (!std::freopen(out.c_str(), "w", stdout)) return 92;
            std::atexit([] {
                if (FILE* f = std::fopen(held_note.c_str(), "w")) {
                    std::fputs(memdev::taken() ? "held" : "given back", f);
                    std::fclose(f);
                }
            });
            ed->Alloc(c.size);
            return 93; // Alloc came back
        });
        EXPECT_EQ(status, 1);
        EXPECT_EQ(text_of(out), " ** FATAL ERROR: Unable to allocate " + std::to_string(c.size) +
                                    " bytes of memory.\n");
        EXPECT_EQ(text_of(held_note), "given back");
        ed->RestoreConsole();
    }
}

} // namespace

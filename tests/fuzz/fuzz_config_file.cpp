#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/config_file.h"

// Whatever the file holds, reading it touches only the 15-byte block, and leaves the
// block alone unless the file starts with the block's tag.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static char path[] = "/tmp/nibla-fuzz-cfg-XXXXXX";
    static int fd = mkstemp(path);
    if (fd < 0) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    uint8_t block[16];
    std::memset(block, 0xAA, sizeof block);
    read_attribute_file(path, block);
    if (block[15] != 0xAA) __builtin_trap();
    const bool tagged = size >= 6 && std::memcmp(data, "ATTRS:", 6) == 0;
    if (!tagged)
        for (uint8_t b : block)
            if (b != 0xAA) __builtin_trap();
    return 0;
}

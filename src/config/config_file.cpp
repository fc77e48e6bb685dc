#include "config/config_file.h"

#include <cstdio>
#include <cstring>

#include "config/attributes.h"
#include "platform/file_io.h"

namespace {

constexpr char magic[] = "ATTRS:";
constexpr size_t magic_length = 6;

} // namespace

void read_attribute_file(const char* path, uint8_t* block) {
    if (!path) return;
    // Without waiting: a FIFO or a device in its place is a foreign file, not a hang.
    FILE* file = platform::open_user_file(path, "rb");
    if (!file) return;
    uint8_t buffer[attr::block_size] = {};
    size_t got = platform::is_regular_file(file) ? std::fread(buffer, 1, sizeof buffer, file) : 0;
    std::fclose(file);
    if (got >= magic_length && std::memcmp(buffer, magic, magic_length) == 0)
        std::memcpy(block, buffer, sizeof buffer);
}

int write_attribute_file(const char* path, const uint8_t* block) {
    return platform::replace_contents(path, block, attr::block_size);
}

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
    FILE* file = std::fopen(path, "rb");
    if (!file) return;
    uint8_t buffer[attr::block_size] = {};
    size_t got = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    if (got >= magic_length && std::memcmp(buffer, magic, magic_length) == 0)
        std::memcpy(block, buffer, sizeof buffer);
}

int write_attribute_file(const char* path, const uint8_t* block) {
    return platform::replace_contents(path, block, attr::block_size);
}

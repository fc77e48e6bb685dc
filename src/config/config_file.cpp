#include "config/config_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/attributes.h"
#include "platform/file_io.h"
#include "platform/process.h"

namespace {

constexpr char magic[] = "ATTRS:";
constexpr size_t magic_length = 6;

char* copy_of(const char* text, size_t length, size_t extra) {
    char* copy = static_cast<char*>(std::malloc(length + extra + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The program's own path with its last three characters replaced by "cfg". A POSIX
// program has no ".exe", so a name without a '.' gets ".cfg" appended instead, and so
// does a name that already ends in "cfg", which would otherwise name the program itself.
char* config_name_for(const char* program) {
    size_t n = std::strlen(program);
    const char* last = std::strrchr(program, '/');
    const char* base = last ? last + 1 : program;
    size_t base_length = std::strlen(base);
    if (base_length == 0) return nullptr;
    char* name = copy_of(program, n, 4);
    if (!name) return nullptr;
    bool replace =
        std::strchr(base, '.') && base_length >= 3 && std::strcmp(program + n - 3, "cfg") != 0;
    if (replace)
        std::memcpy(name + n - 3, "cfg", 4);
    else
        std::memcpy(name + n, ".cfg", 5);
    return name;
}

} // namespace

char* config_path_for(const char* program_path) {
    char* program = platform::program_path(program_path);
    if (!program) return nullptr;
    char* name = config_name_for(program);
    std::free(program);
    return name;
}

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

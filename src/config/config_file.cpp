#include "config/config_file.h"

#include <cstdlib>
#include <cstring>

char* config_path_for(const char* program_path) {
    size_t n = std::strlen(program_path);
    char* copy = static_cast<char*>(std::malloc(n + 5));
    if (!copy) return nullptr;
    std::memcpy(copy, program_path, n + 1);
    std::strcat(copy, ".cfg");
    return copy;
}

void read_attribute_file(const char*, uint8_t*) {}

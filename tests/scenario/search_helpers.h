#pragma once

#include <cstring>
#include <vector>

#include "support/editor_fixture.h"

// The bytes with text laid over them from offset at.
inline std::vector<uint8_t> with(std::vector<uint8_t> bytes, size_t at, const char* text) {
    std::memcpy(bytes.data() + at, text, std::strlen(text));
    return bytes;
}

// An editor whose search string is set directly, as the search box would leave it.
class SearchTest : public EditorTest {
  protected:
    void SetString(const std::vector<uint8_t>& bytes) { ed->SetSearchBytes(bytes); }
    void SetString(const char* text) {
        SetString(std::vector<uint8_t>(text, text + std::strlen(text)));
    }
    bool NotFoundShown() const { return memdev::find_frame("String Not Found") != nullptr; }
};

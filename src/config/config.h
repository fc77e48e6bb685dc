#pragma once

#include <cstdint>

#include "config/attributes.h"

// Runs the attribute box over a sample screen and the colour chooser.
class Config {
  public:
    Config() = default;
    ~Config() = default;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Runs the box until Esc; the block changes as colours are chosen.
    void Edit(uint8_t* block);
    // The sample screen's characters only.
    void DrawSample();
    // The sample screen's attributes only, from the block.
    void PaintSample();
    // 1 when a colour was chosen with Enter (stored into *attribute), 0 on Esc.
    int ChooseAttribute(const char* name, uint8_t* attribute);

    uint8_t* attrs = nullptr;
};

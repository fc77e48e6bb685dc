#pragma once

#include <cstdint>

// When a frame drawn in the console goes to the terminal. A frame nobody could see is not
// sent: while more input is already waiting it is held back, and after the window changed
// size it waits until the size has settled. A held frame never waits longer than hold_ms
// behind the keys, so a held key still shows movement.
class FramePacer {
  public:
    // Times in milliseconds; 0 sends every frame at once.
    void Configure(int hold_ms, int settle_ms);

    // Whether the frame drawn now goes out, with or without input waiting behind it.
    bool Due(bool input_waiting, uint64_t now);
    // For work that draws while it runs (a progress box): due when hold_ms have passed
    // since the last frame went out.
    bool DueWhileBusy(uint64_t now) const;
    void Presented(uint64_t now);
    void Resized(uint64_t now);
    // How long a wait for input may last before a held frame falls due; -1 for ever.
    int WaitLimit(uint64_t now) const;

  private:
    int hold = 16;
    int settle = 16;
    bool holding = false;
    uint64_t held_since = 0;
    bool settling = false;
    uint64_t resized_at = 0;
    bool presented_once = false;
    uint64_t presented_at = 0;
};

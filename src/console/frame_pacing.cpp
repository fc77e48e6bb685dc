#include "console/frame_pacing.h"

void FramePacer::Configure(int hold_ms, int settle_ms) {
    *this = FramePacer{};
    hold = hold_ms;
    settle = settle_ms;
}

bool FramePacer::Due(bool input_waiting, uint64_t now) {
    if (settling && now - resized_at < static_cast<uint64_t>(settle)) return false;
    settling = false;
    if (!input_waiting) return true;
    // The time is counted from the first frame held, not from the last one sent: a burst
    // after a pause is shown once, at its end, when it takes less than hold_ms.
    if (!holding) {
        holding = true;
        held_since = now;
    }
    return now - held_since >= static_cast<uint64_t>(hold);
}

bool FramePacer::DueWhileBusy(uint64_t now) const {
    return !presented_once || now - presented_at >= static_cast<uint64_t>(hold);
}

void FramePacer::Presented(uint64_t now) {
    holding = false;
    presented_once = true;
    presented_at = now;
}

void FramePacer::Resized(uint64_t now) {
    settling = true;
    resized_at = now;
}

int FramePacer::WaitLimit(uint64_t now) const {
    if (!settling) return -1;
    const uint64_t waited = now - resized_at;
    return waited >= static_cast<uint64_t>(settle) ? 0 : static_cast<int>(settle - waited);
}

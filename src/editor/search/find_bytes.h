#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/view/encoding.h"

// Which bytes a search that ignores case takes as one: none, or the letters a-z with A-Z
// where ASCII puts them, or where EBCDIC does (0x81-0x89, 0x91-0x99, 0xA2-0xA9 with the
// same plus 0x40). No other byte folds.
enum class CaseFold : uint8_t { none, ascii, ebcdic };

// The folding for a search that ignores case or not, with the character pane in the
// encoding: its letters are the ones the user sees and types.
constexpr CaseFold case_fold(Encoding encoding, bool ignore_case) {
    if (!ignore_case) return CaseFold::none;
    return encoding == Encoding::ebcdic ? CaseFold::ebcdic : CaseFold::ascii;
}

// Finds one string of 1 to 36 bytes in a run of blocks, letters folded as CaseFold says (a
// bool fold: ASCII letters).
//
// Candidates are filtered by two of the string's bytes, the rarest by a fixed table of how
// common each byte is in files, so that a string whose ends are the data's commonest byte
// (zeros in a disk image, e or a blank in text) does not make every position a candidate.
// When the filter still lets many false candidates through (data made of the string's own
// bytes), it moves to the positions where those candidates failed.
class Matcher {
  public:
    Matcher(const uint8_t* needle, size_t length, bool fold);
    Matcher(const uint8_t* needle, size_t length, CaseFold fold);
    // With a mask byte for each: the bits set in it must match, the rest match anything
    // (0xFF a fixed byte, 0xF0 or 0x0F one fixed digit, 0 any byte). Only fixed bytes fold,
    // and only they filter: a string needs at least one (has_fixed_byte).
    Matcher(const uint8_t* needle, const uint8_t* mask, size_t length, bool fold);
    Matcher(const uint8_t* needle, const uint8_t* mask, size_t length, CaseFold fold);

    // The first index at which the whole string lies inside hay, or -1.
    ptrdiff_t Find(const uint8_t* hay, size_t hay_length);
    // The same without the processor-specific paths, so that both can be tested anywhere.
    ptrdiff_t FindGeneric(const uint8_t* hay, size_t hay_length);

    // Whether the string holds the byte (after folding, where it folds): a candidate that
    // holds a byte it does not hold cannot match.
    bool Holds(uint8_t b) const { return (held[b >> 6] >> (b & 63)) & 1; }

    // The two filter positions (equal for a one-byte string).
    size_t FilterFirst() const { return p1; }
    size_t FilterSecond() const { return p2; }

  private:
    template <bool Generic> ptrdiff_t Search(const uint8_t* hay, size_t n);
    void Repick();
    void Pick();

    uint8_t needle[36] = {};
    uint8_t mask[36] = {};
    bool masked = false;
    uint64_t held[4] = {};
    size_t length = 0;
    CaseFold fold = CaseFold::none;
    size_t p1 = 0, p2 = 0;
    uint32_t misses[36] = {};
    uint64_t false_hits = 0;
    // Positions scanned since the filter was picked.
    uint64_t scanned = 0;
    uint64_t repick_at = 0;
};

// Whether a masked string has a byte with no wildcard digit: the least a search needs.
bool has_fixed_byte(const uint8_t* mask, size_t length);

// One search in one buffer: Matcher(needle, length, fold).Find(hay, hay_length).
ptrdiff_t find_bytes(const uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
                     bool fold);
ptrdiff_t find_bytes(const uint8_t* hay, size_t hay_length, const uint8_t* needle, size_t length,
                     CaseFold fold);
ptrdiff_t find_bytes_generic(const uint8_t* hay, size_t hay_length, const uint8_t* needle,
                             size_t length, bool fold);
ptrdiff_t find_bytes_generic(const uint8_t* hay, size_t hay_length, const uint8_t* needle,
                             size_t length, CaseFold fold);

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/view/page_view.h"

// The attribute a byte that differs between the two files is drawn in, from the one it
// would have: its own foreground on a magenta ground, which neither the block, the cursor,
// the changes nor the found hits use.
uint8_t difference_attr(uint8_t attr);

// How a comparison shares the page's rows: the edited file's rows on top, one row naming
// the compared file, then the compared file's rows from the same page top. It also holds
// the bytes of both files that the lower half shows.
class ComparedPage {
  public:
    // Fewer rows than this for either half and the page stays whole; the differences are
    // still coloured on it.
    static constexpr int least_half_rows = 2;

    // The shape of the upper half of a page shaped whole; the rows under it are kept for
    // the name row and the lower half. The whole shape when the rows do not hold two halves.
    PageShape Split(const PageShape& whole);
    void Unsplit() { below_rows = 0; }
    bool IsSplit() const { return below_rows > 0; }
    // The grid row that names the compared file, and the rows of the lower half under it.
    int NameRow() const { return name_row; }
    int BelowRows() const { return below_rows; }

    // The compared file's bytes from the page top, as many as either half shows: a buffer
    // of size bytes to read them into, then how many it holds.
    uint8_t* ComparedBuffer(size_t size);
    void SetComparedCount(size_t count) { compared_count = count; }
    // The edited file's bytes, as shown, that the lower half reaches past the upper half.
    uint8_t* BeyondBuffer(size_t size);
    void SetBeyondCount(size_t count) { beyond_count = count; }
    // Whether the compared file has a byte at page index pos, and which.
    bool ComparedAt(size_t pos, uint8_t* byte) const {
        if (pos >= compared_count) return false;
        *byte = compared[pos];
        return true;
    }
    // Whether the edited file has a byte at index pos past the upper half, and which.
    bool BeyondAt(size_t pos, uint8_t* byte) const {
        if (pos >= beyond_count) return false;
        *byte = beyond[pos];
        return true;
    }

  private:
    int name_row = 0;
    int below_rows = 0;
    std::vector<uint8_t> compared;
    size_t compared_count = 0;
    std::vector<uint8_t> beyond;
    size_t beyond_count = 0;
};

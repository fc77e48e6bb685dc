#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/renderer.h"

// The shortest bytes for a colour change or a cursor move. Each is written through Bytes,
// which either appends or only counts, so a cost is always the length of what is written.
namespace render {

struct Bytes {
    std::string* out = nullptr; // null: count only
    size_t count = 0;

    void add(char c) {
        if (out) *out += c;
        ++count;
    }
    void add(const char* s) {
        while (*s) add(*s++);
    }
    void number(int n);
};

// The terminal may be asked to swap the colours (SGR 7): with 24-bit colour one colour
// costs up to 16 bytes, and a swap can often keep one the terminal already has.
inline bool may_reverse(const Caps& caps) {
    return caps.truecolor;
}

// Whether the pen writes in attr's colours as they are.
bool writes_in(const Pen& pen, uint8_t attr);

// The SGR that makes the terminal write in attr's colours with the pen reversed or not
// (the 8-colour form is never reversed); nothing when it already does.
void colours(Bytes& b, Pen& pen, uint8_t attr, bool reversed, const Caps& caps);
size_t colours_cost(const Pen& pen, uint8_t attr, bool reversed, const Caps& caps);
// The shorter of the forms allowed.
void set_attr(std::string& out, Pen& pen, uint8_t attr, const Caps& caps);

// Which cursor moves may be used: all, or only an absolute position and moves to the right
// (a greedy order of many runs is led astray by cheap moves back).
enum class Moves { any, rightwards };

// The cursor to (row, col), by whichever of an absolute position, relative moves, CR, BS
// or writing the unchanged cells on the way again (line, the frame's row, may be null)
// is shortest.
void move(Bytes& b, Pen& pen, int row, int col, const Cell* line, const Caps& caps,
          Moves moves = Moves::any);
size_t move_cost(const Pen& pen, int row, int col, const Cell* line, const Caps& caps,
                 Moves moves = Moves::any);
// A cost move_cost never goes below, cheap to find: from another row it is at least
// other_row_floor.
size_t move_cost_floor(const Pen& pen, int row, int col);
constexpr size_t other_row_floor = 3;
void move_to(std::string& out, Pen& pen, int row, int col, const Cell* line, const Caps& caps,
             Moves moves = Moves::any);

void put_number(std::string& out, int n);
void put_glyph(std::string& out, uint8_t ch, bool utf8);

} // namespace render

#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "util/linklist.h"

// The colours of every box, and of what the boxes draw into themselves.
namespace box_colour {
constexpr uint8_t title = 0x74;
constexpr uint8_t button_text = 0x47;
constexpr uint8_t field = 0x0E;
constexpr uint8_t key_label = 0x5F;
constexpr uint8_t shadow = 0x40;
constexpr uint8_t body = 0x4F;
// An answer written over a button's text, as the search boxes' Yes or No.
constexpr uint8_t answer = 0x4E;
// The done part of the progress bar.
constexpr uint8_t bar_done = 0xE4;
} // namespace box_colour

// How a box's own operation went.
enum class BoxResult : int32_t {
    done = 0,
    // Not in the box's present state: reset while shown, a frame asked of a hidden box.
    refused = -1,
    no_memory = -2,
};

// How the user left a box whose fields they typed into: the key that ended it.
enum class FieldsAnswer : uint16_t {
    enter = 0x0D,
    esc = 0x1B,
};

struct DialogButton {
    uint16_t key;
    char label[11];
    char text[41];
    int32_t row;
    int32_t column;
};

struct DialogAlias {
    uint16_t key;
    uint16_t result;
};

// A centred modal box with a shadow, a title bar, lines of text, key-cap buttons, key
// aliases and at most one one-line text field writing into the caller's buffer.
class Dialog {
  public:
    Dialog() = default;
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    BoxResult Reset();
    int SetTitle(const char* text);
    int AddLine(const char* text);
    int AddPaddedLine(const uint8_t* bytes, uint16_t length);
    int AddButton(uint16_t key, const char* label, const char* text);
    int AddButtonAt(uint16_t key, const char* label, const char* text, int32_t row, int32_t column);
    int AddKeyAlias(uint16_t key, uint16_t result);
    void Measure();
    void SetSize(uint16_t width, uint16_t height);
    void SetField(int32_t row, int32_t column, uint8_t width, char* buffer, const uint16_t* keys);
    // A row the caller types into itself (the search strings): a box taller than the window
    // keeps it right after its title, so that what is typed shows. Up to four.
    void AddTypedRow(int32_t row);
    BoxResult Show();
    void Hide();
    BoxResult GetFrame(int32_t* row, int32_t* column, uint16_t* width, uint16_t* height) const;
    // Shows the box until a button or an alias is chosen; its key is written to *key.
    BoxResult Run(uint16_t* key);
    void FieldKey(uint16_t key);
    // Drawing into the shown box for its callers, in box rows and columns: on the rows the
    // window shows of it, nothing on the rows a squeezed box leaves out.
    void DrawText(int32_t row, int32_t column, const char* text) const;
    void DrawChar(int32_t row, int32_t column, uint8_t ch) const;
    void DrawAttr(int32_t row, int32_t column, int32_t cols, int32_t rows, uint8_t attr) const;
    void SetCursor(int32_t row, int32_t column) const;
    bool ShowsRow(int32_t row) const;

    bool IsShown() const { return shown; }

    uint8_t title_attr = box_colour::title;
    uint8_t button_text_attr = box_colour::button_text;
    uint8_t field_attr = box_colour::field;
    uint8_t key_label_attr = box_colour::key_label;
    uint8_t shadow_attr = box_colour::shadow;
    uint8_t body_attr = box_colour::body;

  private:
    // Box-relative drawing, clipped to the window so nothing lands outside the grid.
    void PutText(int64_t row, int64_t column, const char* text, size_t count) const;
    void FillAttr(int64_t row, int64_t column, int64_t cols, int64_t rows, uint8_t attr) const;
    void PlaceCursor(int64_t row, int64_t column) const;
    void DrawButtons(int32_t counter);
    // The key of the button drawn on the window's cell (its key cap, shadow or text), or 0.
    uint16_t ButtonAt(int32_t row, int32_t column);
    // The window row of a box row, or -1 for a row left out of a squeezed box.
    int64_t ScreenRow(int64_t row) const;
    // Places each box row on the grid row that shows it in a window of shown rows: the
    // rows a box taller than that keeps, and the grid's last row shown on the window's
    // last. False without memory.
    bool MapRows(int32_t shown, int32_t grid_rows);

    char* title = nullptr;
    int32_t left = 0;
    char* field_buffer = nullptr;
    int32_t field_column = 0;
    int32_t field_row = 0;
    uint8_t field_width = 0;
    const uint16_t* field_keys = nullptr;
    int32_t typed_rows[4] = {};
    uint8_t typed_count = 0;
    uint16_t height = 0;
    LinkList buttons;
    // The box row the first button without a row of its own is drawn on.
    int32_t buttons_row = 0;
    LinkList aliases;
    Cell* saved = nullptr;
    int32_t top = 0;
    bool shown = false;
    LinkList lines;
    uint16_t width = 0;
    // The window rectangle that saved covers: the box and its shadow, clipped.
    int32_t saved_row = 0;
    int32_t saved_column = 0;
    int32_t saved_cols = 0;
    int32_t saved_rows = 0;
    // In a window shorter than the grid: each box row's grid row (its shadow row last), -1
    // for a row left out; null where box rows follow each other from top.
    int32_t* row_map = nullptr;
    // The top GetFrame reports.
    int32_t frame_top = 0;
};

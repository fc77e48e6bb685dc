#pragma once

#include <cstdint>

// One cell of the console: a code page 437 character, then a PC text attribute
// (foreground in the low nibble, background in the high nibble).
struct Cell {
    uint8_t ch;
    uint8_t attr;
};
static_assert(sizeof(Cell) == 2, "cells are two bytes, stored row by row");

// The console is one grid of cells the size of the window. These functions read and
// write that grid; the device mirrors it to the real terminal when input is awaited.
int con_bind_output();
uint16_t con_columns();
uint16_t con_rows();
int16_t con_cursor_row();
int16_t con_cursor_column();
int con_set_cursor(uint16_t row, uint16_t column);
int con_cursor_shape(uint8_t size);
int con_hide_cursor();
int con_write_attr(uint16_t row, uint16_t column, uint8_t attr);
void con_fill_attr(uint16_t row, uint16_t column, uint16_t width, uint16_t height, uint8_t attr);
int con_write_char(uint16_t row, uint16_t column, uint8_t ch);
int con_write_text(uint16_t row, uint16_t column, const char* text);
void con_put_cells(uint16_t row, uint16_t column, uint16_t width, uint16_t height,
                   const Cell* cells);
void con_get_cells(uint16_t row, uint16_t column, uint16_t width, uint16_t height, Cell* cells);
Cell* con_save_screen();
void con_restore_screen(Cell* cells);
void con_dim_screen();
void con_undim_screen();
int con_fill_screen(uint8_t ch, uint8_t attr);
int con_set_columns(uint16_t columns);
int con_set_rows(uint16_t rows);

// Beyond the cell calls: hand the finished grid to the device (done before every wait
// for input), and give the terminal back. Releasing is idempotent.
void con_present();
// Whether the frame drawn now should be presented (see FramePacer): not while more input
// is already waiting, unless a change has waited long enough, nor while the window's size
// is still changing.
bool con_frame_due(bool input_waiting);
// For work that draws while it runs without reading keys: presents now and then.
void con_present_while_busy();
// How long a wait for input may last before a held frame falls due; -1 for ever.
int con_wait_limit();
// The clock frames are paced by, in milliseconds (null: the steady clock), and the pacing.
void con_set_clock(uint64_t (*now_ms)());
void con_set_pacing(int hold_ms, int settle_ms);
void con_release();
// True once after the real window took another size, which it gives; the grid stays as it
// is until the caller fits it to the new size with con_fit_window.
bool con_window_changed(uint16_t* cols, uint16_t* rows);
// The grid takes this size (cells kept where they fit); the terminal is not asked to change.
void con_fit_window(uint16_t cols, uint16_t rows);
// The real window's size as the console last heard of it (at binding, or from
// con_window_changed). The grid may be larger: the window then shows its top-left part.
void con_window_size(uint16_t* cols, uint16_t* rows);
uint8_t con_cursor_size();

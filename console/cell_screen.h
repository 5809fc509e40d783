// The emulated PC text screen: 80 x 25 cells and one cursor, the "video memory" that
// the direct operations, the ANSI interpreter and the field editor work on and that
// the renderer draws onto the terminal.
#pragma once

#include <cstdint>

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
};

// The cells, row after row in one array: cell (row, column) is at
// (row - 1) * screen_columns + column - 1.
extern Cell screen_cells[screen_rows * screen_columns];

// The cell at (row, column), both from 1; callers keep inside the screen
// (cell_inside tells).
inline Cell& screen_cell(int row, int column) { return screen_cells[(row - 1) * screen_columns + column - 1]; }
bool cell_inside(int row, int column);

struct CursorState {
    int row = 1;          // 1..25
    int column = 1;       // 1..80 (81 just after the last column, before a wrap)
    bool visible = true;
    int start_line = 6;   // scan lines of the cursor shape: 6-7 is the usual underline
    int stop_line = 7;
};
CursorState& screen_cursor();

// Insert (block) or overwrite (underline) look of the cursor, from its scan lines.
bool cursor_is_block();

// Blank cells in 07h and the cursor at (1, 1) with its usual shape, as at start.
void reset_screen_model();

/*
 * Holds one screen state for the whole program; callers get the cursor by reference and change it
 * in place.
 */
#include "cell_screen.h"

namespace {
Cell cells[screen_rows][screen_columns];
CursorState cursor;
}  // namespace

Cell& screen_cell(int row, int column) { return cells[row - 1][column - 1]; }

bool cell_inside(int row, int column) {
    return row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns;
}

CursorState& screen_cursor() { return cursor; }

bool cursor_is_block() { return cursor.stop_line - cursor.start_line >= 4; }

void reset_screen_model() {
    for (auto& row : cells)
        for (auto& cell : row) cell = Cell{};
    cursor = CursorState{};
}

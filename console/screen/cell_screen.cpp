#include "cell_screen.h"

Cell screen_cells[screen_rows * screen_columns];

namespace {
CursorState cursor;
}  // namespace

bool cell_inside(int row, int column) {
    return row >= 1 && row <= screen_rows && column >= 1 && column <= screen_columns;
}

CursorState& screen_cursor() { return cursor; }

bool cursor_is_block() { return cursor.stop_line - cursor.start_line >= 4; }

void reset_screen_model() {
    for (Cell& cell : screen_cells) cell = Cell{};
    cursor = CursorState{};
}

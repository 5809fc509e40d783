/*
 * Overtypes a string in place on the screen, redrawing it before each key wait; typed keys go
 * straight into the caller's string, so Esc keeps the changes just as Enter does.
 */
#include <algorithm>
#include <string>

#include "cell_screen.h"
#include "screen.h"

void edit_in_place(std::string& text, int attribute) {
    if (text.empty()) return;
    const CursorState& cursor = screen_cursor();
    int startRow = cursor.row;
    int startColumn = std::min(cursor.column, screen_columns);
    locate(omit, omit, 1);
    int last = static_cast<int>(text.size()) - 1;
    int position = 0;
    for (;;) {
        // The editing position runs on into the next row like the text itself.
        int offset = (startRow - 1) * screen_columns + startColumn - 1 + position;
        // Offset counts cells from 0 at the top left: row 2, column 1, position 0 gives
        // screen_columns, which divides back to row 2, column 1.
        locate(offset / screen_columns + 1, offset % screen_columns + 1);
        write_screen(text, startRow, startColumn, attribute);
        int key = read_key_wait();
        if (key == 0 || key == key_enter || key == key_esc) return;  // 0: the input ended
        if (key == key_left || key == key_backspace) {
            if (position > 0) --position;
        } else if (key == key_right) {
            if (position < last) ++position;
        } else if (key > 0) {
            text[static_cast<std::size_t>(position)] = static_cast<char>(key);
            if (position < last) ++position;
        }
    }
}

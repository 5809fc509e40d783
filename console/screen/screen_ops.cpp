// The direct screen operations.
#include <algorithm>

#include "cell_screen.h"
#include "screen.h"
#include "terminal.h"

namespace {

int currentAttribute = 0x07;

// Save and restore rectangles: at most 255 rows and columns, top-left first.
constexpr int maxAreaSide = 255;

bool areaValid(int top, int left, int bottom, int right) {
    return top <= bottom && left <= right && bottom - top < maxAreaSide &&
           right - left < maxAreaSide;
}

std::size_t areaBytes(int top, int left, int bottom, int right) {
    return 2 * static_cast<std::size_t>(bottom - top + 1) * static_cast<std::size_t>(right - left + 1);
}

// A direct operation: the terminal is taken over and the change shown soon.
void directChange() {
    terminal_full_screen();
    terminal_changed();
}

}  // namespace

void clear_screen(int) {
    fill_cells(screen_cells, static_cast<std::size_t>(screen_rows) * screen_columns,
               Cell{' ', static_cast<std::uint8_t>(currentAttribute)});
    screen_cursor().row = 1;
    screen_cursor().column = 1;
    directChange();
}

void locate(int row, int column) { locate(row, column, omit); }

void locate(std::optional<int> row, std::optional<int> column, std::optional<int> visible,
            std::optional<int> start, std::optional<int> stop) {
    if (!row && !column && !visible && !start && !stop) return;
    CursorState& cursor = screen_cursor();
    // Positions outside the screen are held at its edge.
    if (row) cursor.row = std::clamp(*row, 1, screen_rows);
    if (column) cursor.column = std::clamp(*column, 1, screen_columns);
    if (visible) cursor.visible = *visible == 1;
    if (start) cursor.start_line = *start & 0x1F;
    if (stop) cursor.stop_line = *stop & 0x1F;
    directChange();
}

void set_color(std::optional<int> foreground, std::optional<int> background) {
    if (foreground) {
        int f = *foreground;
        currentAttribute = (currentAttribute & 0x70) | (f & 0x0F) | ((f & 0x10) ? 0x80 : 0);
    }
    if (background) currentAttribute = (currentAttribute & 0x8F) | ((*background & 7) << 4);
}

int make_attribute(int foreground, int background) {
    return (foreground & 0x0F) | ((foreground & 0x10) ? 0x80 : 0) | ((background & 7) << 4);
}

// Sets count cells from cell on: their characters from text (blanks when text is null),
// and their attribute unless it is -1.
void fillCells(Cell* cell, std::size_t count, const char* text, int attribute) {
    if (attribute == -1) {
        for (std::size_t k = 0; k < count; ++k) cell[k].character = text != nullptr ? static_cast<std::uint8_t>(text[k]) : ' ';
        return;
    }
    const auto a = static_cast<std::uint8_t>(attribute);
    if (text == nullptr) {
        fill_cells(cell, count, Cell{' ', a});
        return;
    }
    put_text_cells(cell, text, count, a);
}

void write_screen(std::string_view text, int row, int column, int attribute) {
    if (text.empty()) return;
    // Cells follow one another through the rows; only those on the screen are written.
    const long cells = static_cast<long>(screen_rows) * screen_columns;
    const long offset = static_cast<long>(row - 1) * screen_columns + (column - 1);
    const long textSize = static_cast<long>(text.size());
    const long skip = std::clamp(-offset, 0L, textSize);
    const long first = offset + skip;
    const long count = first < cells ? std::min(textSize - skip, cells - first) : 0;
    if (count > 0) fillCells(screen_cells + first, static_cast<std::size_t>(count), text.data() + skip, attribute);
    directChange();
}

void clear_area(int top, int left, int bottom, int right, int attribute) {
    const int from = std::max(left, 1), to = std::min(right, screen_columns);
    for (int row = std::max(top, 1); row <= std::min(bottom, screen_rows) && from <= to; ++row)
        fillCells(&screen_cell(row, from), static_cast<std::size_t>(to - from + 1), nullptr, attribute);
    directChange();
}

void save_area(int top, int left, int bottom, int right, std::vector<std::uint8_t>& block) {
    block.clear();
    if (!areaValid(top, left, bottom, right)) return;
    block.reserve(areaBytes(top, left, bottom, right));
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            // Cells beyond the screen are kept as blanks so that the block keeps its shape.
            Cell cell = cell_inside(row, column) ? screen_cell(row, column) : Cell{};
            block.push_back(cell.character);
            block.push_back(cell.attribute);
        }
}

void restore_area(int top, int left, int bottom, int right, const std::vector<std::uint8_t>& block) {
    if (!areaValid(top, left, bottom, right)) return;
    std::size_t at = 0;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column, at += 2) {
            if (at + 1 >= block.size()) goto done;  // a short block restores what it holds
            if (cell_inside(row, column)) screen_cell(row, column) = Cell{block[at], block[at + 1]};
        }
done:
    directChange();
}

int cursor_row() { return screen_cursor().row; }
int cursor_column() { return std::min(screen_cursor().column, screen_columns); }

// The emulated PC text screen: 80 x 25 cells and one cursor, the "video memory" that
// the direct operations, the ANSI interpreter and the field editor work on and that
// the renderer draws onto the terminal.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
};
static_assert(sizeof(Cell) == 2);

// The cells, row after row in one array: cell (row, column) is at
// (row - 1) * screen_columns + column - 1.
extern Cell screen_cells[screen_rows * screen_columns];

// Sets count cells from cell on to the same value, four at a time.
inline void fill_cells(Cell* cell, std::size_t count, Cell value) {
    const Cell quad[4] = {value, value, value, value};
    std::uint64_t four;
    std::memcpy(&four, static_cast<const void*>(quad), sizeof four);
    std::size_t k = 0;
    for (std::size_t quads = count / 4; quads > 0; --quads, k += 4)
        std::memcpy(static_cast<void*>(cell + k), &four, sizeof four);
    for (std::size_t rest = count % 4; rest > 0; --rest, ++k) cell[k] = value;
}

// Sets count cells from cell on to the characters of text, all with one attribute. Four
// characters at a time are spread into four cells by shifts (characters in the even
// bytes, the attribute in the odd ones, as Cell lies in memory on this machine).
inline void put_text_cells(Cell* cell, const char* text, std::size_t count, std::uint8_t attribute) {
    std::size_t k = 0;
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t attributes = 0x0100010001000100ULL * attribute;
        for (std::size_t quads = count / 4; quads > 0; --quads, k += 4) {
            std::uint32_t characters;
            std::memcpy(&characters, text + k, sizeof characters);
            std::uint64_t four = characters;
            four = (four | four << 16) & 0x0000FFFF0000FFFFULL;
            four = (four | four << 8) & 0x00FF00FF00FF00FFULL;
            four |= attributes;
            std::memcpy(static_cast<void*>(cell + k), &four, sizeof four);
        }
    }
    for (; k < count; ++k) cell[k] = Cell{static_cast<std::uint8_t>(text[k]), attribute};
}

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

/*
 * Keeps a model of what the terminal shows (cells, cursor place, colours, cursor shape) and
 * appends to a string only the bytes that turn it into the current screen; nothing is written to
 * the terminal here. Each compose first moves the view to the cursor, clears everything if the
 * model is invalid, then walks the cells and places the cursor last. The model holds only if the
 * composed bytes reach the terminal in order and nothing else writes there; otherwise
 * renderer_invalidate must come before the next compose.
 */
#include "renderer.h"

#include <algorithm>

#include "cell_screen.h"
#include "cp437.h"
#include "pc_colours.h"

namespace {

// While known is false the cell is drawn whatever it holds, since the terminal's content there
// cannot be relied on.
struct Shown {
    Cell cell;
    bool known = false;
};

// What the terminal is believed to show. It starts invalid, so the first compose clears and paints
// the whole view.
struct Renderer {
    int terminalRows = screen_rows;
    int terminalColumns = screen_columns;
    bool invalid = true;
    Shown shown[screen_rows][screen_columns];
    int top = 0, left = 0;            // view origin in the screen (0-based)
    int row = 0, column = 0;          // terminal cursor, 1-based; 0 = unknown
    int colours = -1;                 // attribute the terminal draws in; -1 unknown
    int cursorVisible = -1;           // -1 unknown
    int cursorBlock = -1;
};

Renderer r;

int viewRows() { return std::min(screen_rows, r.terminalRows); }
int viewColumns() { return std::min(screen_columns, r.terminalColumns); }

// The low four bits choose the colour: 07h gives 37, and 0Fh, with the bright bit, gives 97.
std::string foregroundCode(int attribute) {
    int f = attribute & 0x0F;
    return std::to_string((f < 8 ? 30 : 90) + ansi_colour_of_pc(f));
}
std::string backgroundCode(int attribute) {
    return std::to_string(40 + ansi_colour_of_pc(attribute >> 4));
}

// Takes the first short form that fits: from row 5, column 10 to column 13 it is "\x1b[3C", to row
// 6, column 1 it is "\r\n". An unknown place (0) matches none of the relative forms, so an
// absolute one is used. The line feed cannot scroll, because the target row lies inside the view.
void moveTo(std::string& out, int row, int column) {
    if (r.row == row && r.column == column) return;
    if (r.row == row && r.column > 0 && column > r.column) {
        int n = column - r.column;
        out += n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C";
    } else if (r.row == row && column == 1 && r.column > 0) {
        out += '\r';
    } else if (r.row > 0 && r.row + 1 == row && column == 1) {
        out += "\r\n";
    } else if (row == 1 && column == 1) {
        out += "\x1b[H";
    } else if (column == 1) {
        out += "\x1b[" + std::to_string(row) + "H";
    } else {
        out += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
    }
    r.row = row;
    r.column = column;
}

// Moves the view so that the cursor lies inside it; true when it moved.
bool followCursor() {
    const CursorState& cursor = screen_cursor();
    // The cursor's column may lie past the last one; it is held to the last so the view has a real
    // cell to follow.
    int cursorColumn = std::min(cursor.column, screen_columns);
    int top = r.top, left = r.left;
    if (cursor.row - 1 < top) top = cursor.row - 1;
    // With 24 terminal rows and the cursor on row 25, top becomes 1 and screen rows 2 to 25 show.
    if (cursor.row > top + viewRows()) top = cursor.row - viewRows();
    if (cursorColumn - 1 < left) left = cursorColumn - 1;
    if (cursorColumn > left + viewColumns()) left = cursorColumn - viewColumns();
    // Brings the view back when the terminal has grown: at full height top can only be 0.
    top = std::clamp(top, 0, screen_rows - viewRows());
    left = std::clamp(left, 0, screen_columns - viewColumns());
    bool moved = top != r.top || left != r.left;
    r.top = top;
    r.left = left;
    return moved;
}

}  // namespace

void append_sgr(std::string& out, int from, int to) {
    if (from == to) return;
    std::string parts;
    auto add = [&parts](const std::string& part) {
        if (!parts.empty()) parts += ';';
        parts += part;
    };
    if (from < 0) {
        add("0");
        if (to & 0x80) add("5");
        add(foregroundCode(to));
        add(backgroundCode(to));
    } else {
        // Only the differing parts are sent: 07h to 1Fh gives "\x1b[97;44m". The three masks cover
        // all eight bits, so parts is not empty here; an empty sequence would reset everything.
        if ((from ^ to) & 0x80) add(to & 0x80 ? "5" : "25");
        if ((from ^ to) & 0x0F) add(foregroundCode(to));
        if ((from ^ to) & 0x70) add(backgroundCode(to));
    }
    out += "\x1b[" + parts + "m";
}

// Colour 7 on 0 is left to the terminal's defaults: 07h gives "\x1b[0m", 1Eh gives
// "\x1b[0;93;44m".
std::string flow_sgr(int attribute) {
    std::string out = "\x1b[0";
    if (attribute & 0x80) out += ";5";
    if ((attribute & 0x0F) != 7) out += ";" + foregroundCode(attribute);
    if ((attribute & 0x70) != 0) out += ";" + backgroundCode(attribute);
    return out + "m";
}

void renderer_resize(int rows, int columns) {
    // At least one row and column, since the clamps on the view need a range that is not empty.
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (rows == r.terminalRows && columns == r.terminalColumns) return;
    r.terminalRows = rows;
    r.terminalColumns = columns;
    r.invalid = true;
}

void renderer_invalidate() { r.invalid = true; }

// A row outside the view gives the nearest edge row.
int renderer_terminal_row(int row) { return std::clamp(row - r.top, 1, viewRows()); }

void renderer_compose(std::string& out) {
    if (followCursor()) r.invalid = true;
    if (r.invalid) {
        // The colours are reset before the clearing, as many terminals fill cleared cells with the
        // current background.
        out += "\x1b[0m\x1b[H\x1b[2J";
        for (auto& row : r.shown)
            for (auto& shown : row) shown.known = false;
        r.row = 1;
        r.column = 1;
        r.colours = -1;  // the terminal's own default colours need not be 07h
        r.cursorVisible = -1;
        r.cursorBlock = -1;
        r.invalid = false;
    }
    for (int row = 1; row <= viewRows(); ++row) {
        for (int column = 1; column <= viewColumns(); ++column) {
            const Cell& cell = screen_cell(row + r.top, column + r.left);
            Shown& shown = r.shown[row - 1][column - 1];
            if (shown.known && shown.cell.character == cell.character &&
                shown.cell.attribute == cell.attribute)
                continue;
            moveTo(out, row, column);
            append_sgr(out, r.colours, cell.attribute);
            r.colours = cell.attribute;
            append_cp437_utf8(out, cell.character);
            shown.cell = cell;
            shown.known = true;
            // After the last column the terminal's cursor waits to wrap: place it anew.
            if (++r.column > r.terminalColumns) r.row = r.column = 0;
        }
    }
    const CursorState& cursor = screen_cursor();
    if (cursor.visible) {
        // followCursor has put the cursor inside the view, so both differences are valid terminal
        // positions.
        moveTo(out, cursor.row - r.top, std::min(cursor.column, screen_columns) - r.left);
        int block = cursor_is_block() ? 1 : 0;
        if (r.cursorBlock != block) out += block ? "\x1b[2 q" : "\x1b[4 q";
        r.cursorBlock = block;
        if (r.cursorVisible != 1) out += "\x1b[?25h";
        r.cursorVisible = 1;
    } else if (r.cursorVisible != 0) {
        out += "\x1b[?25l";
        r.cursorVisible = 0;
    }
}

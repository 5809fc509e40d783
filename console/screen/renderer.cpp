#include "renderer.h"

#include <algorithm>

#include "cell_screen.h"
#include "pc_colours.h"
#include "terminal_style.h"

namespace {

struct Shown {
    Cell cell;
    bool known = false;
};

struct Renderer {
    int terminalRows = screen_rows;
    int terminalColumns = screen_columns;
    bool invalid = true;
    bool noticeShown = false;         // the terminal shows the too-small notice
    Shown shown[screen_rows][screen_columns];
    int row = 0, column = 0;          // terminal cursor, 1-based; 0 = unknown
    int colours = -1;                 // attribute the terminal draws in; -1 unknown
    int cursorVisible = -1;           // -1 unknown
    int cursorBlock = -1;
};

Renderer r;

bool tooSmall() { return r.terminalRows < screen_rows || r.terminalColumns < screen_columns; }

// Blanks show nothing but their background.
bool blank(const Cell& cell) { return cell.character == ' ' || cell.character == 0; }
int background(int attribute) { return attribute & 0x70; }

// What a blank shows: its background, or without colours whether that is marked.
int blankLook(int attribute) {
    if (terminal_style().colours == ColourKind::none) return marked_background(attribute) ? 1 : 0;
    return background(attribute);
}

bool looksSame(const Shown& shown, const Cell& cell) {
    if (!shown.known) return false;
    if (blank(shown.cell) && blank(cell))
        return blankLook(shown.cell.attribute) == blankLook(cell.attribute);
    return shown.cell.character == cell.character && shown.cell.attribute == cell.attribute;
}

// The colours to draw a cell in: for a blank only the background counts, so the
// terminal's foreground and blink stay as they are.
int drawingColours(const Cell& cell) {
    if (!blank(cell) || r.colours < 0) return cell.attribute;
    return (r.colours & 0x8F) | background(cell.attribute);
}

std::string moveSequence(int row, int column) {
    if (r.row == row && r.column == column) return {};
    if (r.row == row && r.column > 0 && column > r.column) {
        int n = column - r.column;
        return n == 1 ? "\x1b[C" : "\x1b[" + std::to_string(n) + "C";
    }
    if (r.row == row && column == 1 && r.column > 0) return "\r";
    if (r.row > 0 && r.row + 1 == row && column == 1) return "\r\n";
    if (row == 1 && column == 1) return "\x1b[H";
    if (column == 1) return "\x1b[" + std::to_string(row) + "H";
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// A gap of a cell or two that the terminal shows as it should: its characters again, when
// that is no longer than the move over them.
bool resendGap(std::string& out, int row, int column, std::size_t moveLength) {
    if (r.row != row || r.column <= 0 || column <= r.column || column - r.column > 2) return false;
    std::string glyphs;
    for (int c = r.column; c < column; ++c) {
        const Cell& cell = screen_cell(row, c);
        if (!looksSame(r.shown[row - 1][c - 1], cell) || drawingColours(cell) != r.colours)
            return false;
        append_glyph(glyphs, cell.character);
    }
    if (glyphs.size() > moveLength) return false;
    out += glyphs;
    return true;
}

void moveTo(std::string& out, int row, int column) {
    std::string move = moveSequence(row, column);
    if (move.empty()) return;
    if (!resendGap(out, row, column, move.size())) out += move;
    r.row = row;
    r.column = column;
}

void setColours(std::string& out, int attribute) {
    append_sgr(out, r.colours, attribute);
    r.colours = attribute;
}

void drawCell(std::string& out, int row, int column) {
    const Cell& cell = screen_cell(row, column);
    moveTo(out, row, column);
    setColours(out, drawingColours(cell));
    append_glyph(out, cell.character);
    r.shown[row - 1][column - 1] = Shown{cell, true};
    // After the last column the terminal's cursor waits to wrap: place it anew.
    if (++r.column > r.terminalColumns) r.row = r.column = 0;
}

// A run of blanks of one background from column on, drawn by one erase (ECH) when that
// is shorter than drawing its cells. The last cell of a row is always drawn as a cell:
// a multiplexer keeps erased cells at a row's end as nothing, and its copies of the
// screen (capture, scrollback) would lose their colour. Returns the first column after
// the run, or 0 when the cells are drawn one by one.
int eraseRun(std::string& out, int row, int column) {
    const Cell& first = screen_cell(row, column);
    const TerminalStyle& style = terminal_style();
    if (!style.erases_in_colour || !style.erase_characters || !blank(first)) return 0;
    int end = column - 1, changed = 0;
    for (int c = column; c < screen_columns; ++c) {
        const Cell& cell = screen_cell(row, c);
        if (!blank(cell) || background(cell.attribute) != background(first.attribute)) break;
        end = c;
        if (!looksSame(r.shown[row - 1][c - 1], cell)) ++changed;
    }
    int count = end - column + 1;
    std::string erase = "\x1b[" + std::to_string(count) + "X";
    // Drawn cell by cell the run costs a byte per changed cell at least; the erase leaves
    // the cursor where it is, so a move over the run follows.
    if (changed <= static_cast<int>(erase.size()) + 5) return 0;
    moveTo(out, row, column);
    setColours(out, drawingColours(first));
    out += erase;
    for (int c = column; c <= end; ++c) r.shown[row - 1][c - 1] = Shown{screen_cell(row, c), true};
    return end + 1;
}

// The colours most of the screen's blanks have: the whole screen is erased in them.
int commonBlankColours() {
    int count[8] = {};
    int example[8] = {};
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& cell = screen_cell(row, column);
            if (!blank(cell)) continue;
            int b = background(cell.attribute) >> 4;
            if (count[b]++ == 0) example[b] = cell.attribute;
        }
    int best = static_cast<int>(std::max_element(count, count + 8) - count);
    return count[best] > 0 ? example[best] : 0x07;
}

void repaint(std::string& out) {
    for (auto& row : r.shown)
        for (auto& shown : row) shown.known = false;
    r.colours = -1;  // the terminal's own default colours need not be 07h
    if (terminal_style().erases_in_colour) {
        int attribute = commonBlankColours();
        append_sgr(out, -1, attribute);  // from the terminal's defaults (SGR 0) on
        r.colours = attribute;
        for (auto& row : r.shown)
            for (auto& shown : row) shown = Shown{Cell{' ', static_cast<std::uint8_t>(attribute)}, true};
        for (auto& row : r.shown) row[screen_columns - 1].known = false;  // see eraseRun
    } else if (terminal_style().attributes) {
        out += "\x1b[0m";
        // Without colours the terminal's default look is the plain one: the erased
        // screen shows plain blanks.
        if (terminal_style().colours == ColourKind::none) {
            r.colours = 0x07;
            for (auto& row : r.shown)
                for (auto& shown : row) shown = Shown{Cell{' ', 0x07}, true};
        }
    }
    out += "\x1b[H\x1b[2J";
    r.row = 1;
    r.column = 1;
    r.cursorVisible = -1;
    r.cursorBlock = -1;
    r.invalid = false;
}

void showNotice(std::string& out) {
    std::string notice = "needs " + std::to_string(screen_columns) + "x" +
                         std::to_string(screen_rows) + "; this terminal is " +
                         std::to_string(r.terminalColumns) + "x" + std::to_string(r.terminalRows);
    notice.resize(std::min(notice.size(), static_cast<std::size_t>(r.terminalColumns)));
    const TerminalStyle& style = terminal_style();
    if (!style.cursor_addressing) {
        out += "\r\n" + notice;
    } else {
        if (style.attributes) out += "\x1b[0m";
        out += "\x1b[H\x1b[2J" + notice;
        if (style.cursor_visibility) out += "\x1b[?25l";
    }
    r.noticeShown = true;
    r.invalid = false;
    r.row = r.column = 0;
    r.colours = -1;
    r.cursorVisible = style.cursor_visibility ? 0 : -1;
}

// A terminal that cannot place its cursor (dumb) gets the whole screen again, row under
// row in its glyphs alone, at every draw that changes it.
void composeRows(std::string& out) {
    bool changed = r.invalid;
    for (int row = 1; row <= screen_rows; ++row)
        for (int column = 1; column <= screen_columns; ++column) {
            Shown& shown = r.shown[row - 1][column - 1];
            const Cell& cell = screen_cell(row, column);
            if (!looksSame(shown, cell)) changed = true;
            shown = Shown{cell, true};
        }
    if (!changed) return;
    r.invalid = false;
    for (int row = 1; row <= screen_rows; ++row) {
        std::string line;
        for (int column = 1; column <= screen_columns; ++column) {
            const Cell& cell = screen_cell(row, column);
            append_glyph(line, blank(cell) ? ' ' : cell.character);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += "\r\n" + line;
    }
}

// The bottom-right cell of a terminal whose line wrap stays on and that moves on after
// the last column: writing it would scroll the screen, so it is left as it is.
bool unwritable(int row, int column) {
    return row == screen_rows && column == screen_columns && terminal_style().last_cell_scrolls;
}

// Without colours: the attributes that show the cells, set in full whenever they change.
void appendAttributes(std::string& out, int from, int to) {
    if (!terminal_style().attributes) return;
    std::string look = attribute_parameters(to);
    if (from >= 0 && attribute_parameters(from) == look) return;
    out += "\x1b[0" + look + "m";
}

}  // namespace

void append_sgr(std::string& out, int from, int to) {
    if (from == to) return;
    const TerminalStyle& style = terminal_style();
    if (style.colours == ColourKind::none) {
        appendAttributes(out, from, to);
        return;
    }
    std::string parts;
    auto add = [&parts](const std::string& part) {
        if (!parts.empty()) parts += ';';
        parts += part;
    };
    if (from < 0) {
        add("0");
        if ((to & 0x80) && style.blink) add("5");
        add(foreground_parameters(to));
        add(background_parameters(to));
    } else {
        if (((from ^ to) & 0x80) && style.blink) add(to & 0x80 ? "5" : "25");
        // Terminals that show a bright colour as bold keep it bold until told otherwise;
        // with 8 colours the bright ones are bold.
        bool boldBright = style.colours == ColourKind::ansi8 && style.bold;
        if ((from & 0x08) && !(to & 0x08) && (style.colours == ColourKind::ansi16 || boldBright))
            add("22");
        if (boldBright) {
            if (!(from & 0x08) && (to & 0x08)) add("1");
            if ((from ^ to) & 0x07) add(std::to_string(30 + ansi_colour_of_pc(to)));
        } else if ((from ^ to) & 0x0F) {
            add(foreground_parameters(to));
        }
        if ((from ^ to) & 0x70) add(background_parameters(to));
    }
    if (!parts.empty()) out += "\x1b[" + parts + "m";
}

std::string flow_sgr(int attribute) {
    if (terminal_style().colours == ColourKind::none) {
        if (!terminal_style().attributes) return {};
        return "\x1b[0" + attribute_parameters(attribute) + "m";
    }
    std::string out = "\x1b[0";
    if ((attribute & 0x80) && terminal_style().blink) out += ";5";
    if ((attribute & 0x0F) != 7) out += ";" + foreground_parameters(attribute);
    if ((attribute & 0x70) != 0) out += ";" + background_parameters(attribute);
    return out + "m";
}

void renderer_resize(int rows, int columns) {
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (rows == r.terminalRows && columns == r.terminalColumns) return;
    r.terminalRows = rows;
    r.terminalColumns = columns;
    r.invalid = true;
}

void renderer_invalidate() { r.invalid = true; }

bool renderer_too_small() { return tooSmall(); }

int renderer_terminal_row(int row) {
    if (tooSmall()) return std::min(2, r.terminalRows);  // below the notice
    return row;
}

void renderer_compose(std::string& out) {
    if (tooSmall()) {
        if (r.invalid || !r.noticeShown) showNotice(out);
        return;
    }
    if (r.noticeShown) r.invalid = true;  // large enough again: the screen is drawn anew
    r.noticeShown = false;
    const TerminalStyle& style = terminal_style();
    if (!style.cursor_addressing) {
        composeRows(out);
        return;
    }
    if (r.invalid) repaint(out);
    for (int row = 1; row <= screen_rows; ++row) {
        for (int column = 1; column <= screen_columns;) {
            Shown& shown = r.shown[row - 1][column - 1];
            const Cell& cell = screen_cell(row, column);
            if (looksSame(shown, cell) || unwritable(row, column)) {
                shown = Shown{cell, true};
                ++column;
                continue;
            }
            int next = eraseRun(out, row, column);
            if (next > 0) {
                column = next;
                continue;
            }
            drawCell(out, row, column);
            ++column;
        }
    }
    const CursorState& cursor = screen_cursor();
    if (cursor.visible) {
        moveTo(out, cursor.row, std::min(cursor.column, screen_columns));
        int block = cursor_is_block() ? 1 : 0;
        if (r.cursorBlock != block && style.cursor_shape) out += block ? "\x1b[2 q" : "\x1b[4 q";
        r.cursorBlock = block;
        if (r.cursorVisible != 1 && style.cursor_visibility) out += "\x1b[?25h";
        r.cursorVisible = 1;
    } else if (r.cursorVisible != 0) {
        if (style.cursor_visibility) out += "\x1b[?25l";
        r.cursorVisible = 0;
    }
}

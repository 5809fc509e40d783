#include "ansi_interpreter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "cell_screen.h"
#include "pc_colours.h"
#include "screen.h"

namespace {

constexpr int maxParameters = 16;
constexpr int maxParameterValue = 9999;
constexpr int maxSequenceLength = 256;  // bytes of one sequence before it is abandoned

enum class State { text, escape, csi, quoted };

struct Graphics {
    int foreground = 7;  // PC colour numbers 0-7
    int background = 0;
    bool bold = false, blink = false, reverse = false, conceal = false;
};

struct Interpreter {
    State state = State::text;
    int parameters[maxParameters] = {};
    int parameterCount = 0;
    bool parameterStarted = false;
    bool privateMarker = false;   // '=' '?' '<' '>' or an intermediate byte: not ours
    int sequenceLength = 0;
    Graphics graphics;
    int savedRow = 1, savedColumn = 1;
};

// The cells the bytes go to: the screen, or a grid of a program's own (ansi_cells).
struct Grid {
    Cell* cells;
    int rows;
    int columns;
    CursorState* cursor;
};

Interpreter screenState;
Grid screenGrid{screen_cells, screen_rows, screen_columns, &screen_cursor()};
// Of the write in progress.
Interpreter* in = &screenState;
Grid* grid = &screenGrid;
const AnsiSink* sink = nullptr;

Cell& cellAt(int row, int column) { return grid->cells[(row - 1) * grid->columns + column - 1]; }
CursorState& gridCursor() { return *grid->cursor; }

int attributeOf(const Graphics& g) {
    int fore = g.reverse ? g.background : g.foreground;
    int back = g.reverse ? g.foreground : g.background;
    if (g.conceal) fore = back;
    return fore | (g.bold ? 8 : 0) | (back << 4) | (g.blink ? 0x80 : 0);
}

bool atMargin() { return gridCursor().column > grid->columns; }

void report(FlowStep::Kind kind, int value = 0, int attribute = 0x07) {
    if (sink != nullptr && sink->flow != nullptr)
        sink->flow(FlowStep{kind, value, attribute, atMargin()});
}

void takeOver() {
    if (sink != nullptr && sink->take_over != nullptr) sink->take_over();
}

void scrollUp(int attribute) {
    const auto columns = static_cast<std::size_t>(grid->columns);
    std::memmove(static_cast<void*>(grid->cells), grid->cells + columns,
                 (static_cast<std::size_t>(grid->rows) - 1) * columns * sizeof(Cell));
    for (int column = 1; column <= grid->columns; ++column)
        cellAt(grid->rows, column) = Cell{' ', static_cast<std::uint8_t>(attribute)};
}

void lineFeed() {
    CursorState& cursor = gridCursor();
    if (cursor.row < grid->rows) ++cursor.row;
    else scrollUp(attributeOf(in->graphics));
}

void putGlyph(std::uint8_t character) {
    CursorState& cursor = gridCursor();
    int attribute = attributeOf(in->graphics);
    report(FlowStep::glyph, character, attribute);
    if (cursor.column > grid->columns) {
        cursor.column = 1;
        lineFeed();
    }
    Cell& cell = cellAt(cursor.row, cursor.column);
    cell.character = character;
    cell.attribute = static_cast<std::uint8_t>(attribute);
    ++cursor.column;
}

// The bytes that text shows as they are (the others move the cursor, ring, or start a
// sequence).
bool isGlyph(std::uint8_t byte) {
    return byte != '\r' && byte != '\n' && byte != '\b' && byte != '\t' && byte != 0x07 && byte != 0x1b;
}

// The run of glyphs from at, put as putGlyph puts each one (when no glyph is reported),
// a row at a time; returns where the run ends.
std::size_t putGlyphRun(std::string_view bytes, std::size_t at) {
    CursorState& cursor = gridCursor();
    const auto attribute = static_cast<std::uint8_t>(attributeOf(in->graphics));
    std::size_t end = at;
    while (end < bytes.size() && isGlyph(static_cast<std::uint8_t>(bytes[end]))) ++end;
    while (at < end) {
        if (cursor.column > grid->columns) {
            cursor.column = 1;
            lineFeed();
        }
        const std::size_t room = static_cast<std::size_t>(grid->columns - cursor.column + 1);
        const std::size_t count = std::min(room, end - at);
        Cell* cell = &cellAt(cursor.row, cursor.column);
        put_text_cells(cell, bytes.data() + at, count, attribute);
        cursor.column += static_cast<int>(count);
        at += count;
    }
    return end;
}

void eraseCells(int row, int fromColumn, int toColumn) {
    auto attribute = static_cast<std::uint8_t>(attributeOf(in->graphics));
    if (fromColumn <= toColumn)
        fill_cells(&cellAt(row, fromColumn), static_cast<std::size_t>(toColumn - fromColumn + 1), Cell{' ', attribute});
}

int parameter(int index, int fallback) {
    if (index >= in->parameterCount) return fallback;
    return in->parameters[index];
}

// A count parameter: omitted or 0 means 1.
int count(int index) { return std::max(1, parameter(index, 1)); }

void selectGraphics() {
    Graphics& g = in->graphics;
    if (in->parameterCount == 0) {
        g = Graphics{};
        return;
    }
    for (int i = 0; i < in->parameterCount; ++i) {
        int p = in->parameters[i];
        if (p == 0) g = Graphics{};
        else if (p == 1) g.bold = true;
        else if (p == 5) g.blink = true;
        else if (p == 7) g.reverse = true;
        else if (p == 8) g.conceal = true;
        else if (p == 22) g.bold = false;
        else if (p == 25) g.blink = false;
        else if (p == 27) g.reverse = false;
        else if (p == 28) g.conceal = false;
        else if (p >= 30 && p <= 37) g.foreground = pc_colour_of_ansi(p - 30);
        else if (p == 39) g.foreground = 7;
        else if (p >= 40 && p <= 47) g.background = pc_colour_of_ansi(p - 40);
        else if (p == 49) g.background = 0;
    }
}

void endSequence(char final) {
    CursorState& cursor = gridCursor();
    if (in->privateMarker) return;
    int column = std::min(cursor.column, grid->columns);
    switch (final) {
    case 'H':
    case 'f':
        cursor.row = std::clamp(parameter(0, 1), 1, grid->rows);
        cursor.column = std::clamp(parameter(1, 1), 1, grid->columns);
        takeOver();
        break;
    case 'A': {
        int target = std::max(1, cursor.row - count(0));
        report(FlowStep::up, cursor.row - target);
        cursor.row = target;
        break;
    }
    case 'B': {
        int target = std::min(grid->rows, cursor.row + count(0));
        report(FlowStep::down, target - cursor.row);
        cursor.row = target;
        break;
    }
    case 'C': {
        int target = std::min(grid->columns, column + count(0));
        report(FlowStep::right, target - column);
        cursor.column = target;
        break;
    }
    case 'D': {
        int target = std::max(1, column - count(0));
        report(FlowStep::left, column - target);
        cursor.column = target;
        break;
    }
    case 'J': {
        int mode = parameter(0, 0);
        if (mode == 0 || mode == 2) {
            for (int row = mode == 2 ? 1 : cursor.row + 1; row <= grid->rows; ++row)
                eraseCells(row, 1, grid->columns);
            if (mode == 0) eraseCells(cursor.row, column, grid->columns);
        }
        if (mode == 1) {
            for (int row = 1; row < cursor.row; ++row) eraseCells(row, 1, grid->columns);
            eraseCells(cursor.row, 1, column);
        }
        if (mode == 2) cursor.row = 1, cursor.column = 1;
        if (mode <= 2) takeOver();
        break;
    }
    case 'K': {
        int mode = parameter(0, 0);
        if (mode > 2) break;
        eraseCells(cursor.row, mode == 0 ? column : 1, mode == 1 ? column : grid->columns);
        report(FlowStep::erase_line, mode, attributeOf(in->graphics));
        break;
    }
    case 'm':
        selectGraphics();
        break;
    case 's':
        in->savedRow = cursor.row;
        in->savedColumn = column;
        report(FlowStep::save_cursor);
        break;
    case 'u':
        report(FlowStep::restore_cursor);
        cursor.row = in->savedRow;
        cursor.column = in->savedColumn;
        break;
    default:
        break;  // unknown, key reassignment ('p'), reports ('n'), modes ('h', 'l')
    }
}

void startSequence() {
    in->state = State::csi;
    in->parameterCount = 0;
    in->parameterStarted = false;
    in->privateMarker = false;
    in->sequenceLength = 0;
}

void controlOrGlyph(std::uint8_t byte) {
    CursorState& cursor = gridCursor();
    switch (byte) {
    case '\r':
        report(FlowStep::carriage_return);
        cursor.column = 1;
        break;
    case '\n':
        report(FlowStep::line_feed);
        lineFeed();
        break;
    case '\b':
        if (cursor.column > 1) {
            report(FlowStep::backspace);
            cursor.column = std::min(cursor.column, grid->columns) - 1;
            if (cursor.column < 1) cursor.column = 1;
        }
        break;
    case '\t': {
        if (cursor.column > grid->columns) putGlyph(' ');
        int stop = std::min(grid->columns + 1, ((cursor.column - 1) / 8 + 1) * 8 + 1);
        while (cursor.column < stop) putGlyph(' ');
        break;
    }
    case 0x07:
        if (sink != nullptr && sink->bell != nullptr) sink->bell();
        break;
    case 0x1b:
        in->state = State::escape;
        in->sequenceLength = 0;
        break;
    default:
        putGlyph(byte);
        break;
    }
}

void interpret(std::uint8_t byte) {
    switch (in->state) {
    case State::text:
        controlOrGlyph(byte);
        return;
    case State::escape:
        if (byte == '[') {
            startSequence();
            return;
        }
        // Other escapes (ESC c, ESC 7, ESC ( B ...) are dropped whole: intermediates
        // 20h-2Fh, then one final byte.
        if (byte >= 0x20 && byte <= 0x2F && ++in->sequenceLength <= maxSequenceLength) return;
        in->state = State::text;
        if (byte >= 0x30 && byte <= 0x7E) return;
        controlOrGlyph(byte);
        return;
    case State::quoted:
        if (++in->sequenceLength > maxSequenceLength) {
            in->state = State::text;
            controlOrGlyph(byte);
        } else if (byte == '"') {
            in->state = State::csi;
        }
        return;
    case State::csi:
        break;
    }
    if (++in->sequenceLength > maxSequenceLength || byte < 0x20 || byte >= 0x80) {
        // Cut off or malformed: the sequence is dropped and the byte taken as text.
        in->state = State::text;
        controlOrGlyph(byte);
        return;
    }
    if (byte >= '0' && byte <= '9') {
        if (!in->parameterStarted) {
            if (in->parameterCount < maxParameters) in->parameters[in->parameterCount++] = 0;
            in->parameterStarted = true;
        }
        int& p = in->parameters[in->parameterCount - 1];
        p = std::min(maxParameterValue, p * 10 + (byte - '0'));
    } else if (byte == ';') {
        if (!in->parameterStarted && in->parameterCount < maxParameters)
            in->parameters[in->parameterCount++] = 0;
        in->parameterStarted = false;
    } else if (byte == '"' || byte == '\'') {
        in->privateMarker = true;  // a quoted string: only key reassignments carry them
        in->state = State::quoted;
    } else if (byte < 0x40) {
        in->privateMarker = true;
    } else {
        in->state = State::text;
        // "ESC[;5H": an empty first parameter stands for its default.
        if (in->parameterStarted == false && in->parameterCount > 0 &&
            in->parameterCount < maxParameters)
            in->parameters[in->parameterCount++] = 0;
        endSequence(static_cast<char>(byte));
    }
}

}  // namespace

void ansi_write(std::string_view bytes, const AnsiSink* receiver) {
    sink = receiver;
    const bool glyphsReported = sink != nullptr && sink->flow != nullptr;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto byte = static_cast<std::uint8_t>(bytes[at]);
        if (!glyphsReported && in->state == State::text && isGlyph(byte)) {
            at = putGlyphRun(bytes, at);
            continue;
        }
        interpret(byte);
        ++at;
    }
    sink = nullptr;
}

int ansi_attribute() { return attributeOf(screenState.graphics); }

void ansi_reset() { screenState = Interpreter{}; }

int ansi_cells(std::string_view text, int columns, int max_rows, std::vector<std::uint8_t>& block) {
    block.clear();
    if (columns < 1 || max_rows < 1) return 0;
    std::vector<Cell> cells(static_cast<std::size_t>(columns) * static_cast<std::size_t>(max_rows));
    CursorState cursor;
    Grid own{cells.data(), max_rows, columns, &cursor};
    Interpreter ownState;
    Grid* const screenTarget = grid;
    Interpreter* const screenInterpreter = in;
    grid = &own;
    in = &ownState;
    ansi_write(text);
    grid = screenTarget;
    in = screenInterpreter;

    int rows = 0;
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (cells[k].character != ' ' || cells[k].attribute != 0x07)
            rows = static_cast<int>(k / static_cast<std::size_t>(columns)) + 1;
    block.reserve(2 * static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    for (std::size_t k = 0; k < static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns); ++k) {
        block.push_back(cells[k].character);
        block.push_back(cells[k].attribute);
    }
    return rows;
}

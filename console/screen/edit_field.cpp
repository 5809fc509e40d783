// The one-line field editor. The field lives in the screen cells: the text is drawn
// there at a fresh start, every key edits the cells, and the cells are copied back into
// the text when the edit ends.
#include <algorithm>
#include <string>

#include "cell_screen.h"
#include "keyboard.h"
#include "letter_case.h"
#include "screen.h"

namespace {

// Cursor scan lines of a colour adapter.
constexpr int insertStart = 3, insertStop = 7;
constexpr int overwriteStart = 6, overwriteStop = 7;

struct FieldState {
    bool known = false;  // a fresh start has drawn a field
    int row = 1;
    int first = 1;       // first column
    int width = 0;
    int upperCase = 0;
    bool insert = false;
    int lastRow = 1;
    int lastColumn = 1;
    int savedStart = overwriteStart;
    int savedStop = overwriteStop;
};

FieldState field;

int lastColumn() { return field.first + field.width - 1; }

Cell& fieldCell(int column) { return screen_cell(field.row, column); }

unsigned char shown(unsigned char character) { return field.upperCase == 1 ? upper_case(character) : character; }

bool numericAccepts(int code) {
    return (code >= '0' && code <= '9') || code == '+' || code == '-' || code == '.' ||
           code == 'E' || code == 'e';
}

void drawText(const std::string& text, int attribute) {
    for (int i = 0; i < field.width; ++i) {
        Cell& cell = fieldCell(field.first + i);
        cell.character = shown(static_cast<unsigned char>(text[static_cast<std::size_t>(i)]));
        cell.attribute = static_cast<std::uint8_t>(attribute);
    }
}

void recolour(int attribute) {
    for (int column = field.first; column <= lastColumn(); ++column)
        fieldCell(column).attribute = static_cast<std::uint8_t>(attribute);
}

void showInsertMode() {
    CursorState& cursor = screen_cursor();
    cursor.start_line = field.insert ? insertStart : overwriteStart;
    cursor.stop_line = field.insert ? insertStop : overwriteStop;
}

// Characters from `column` to the end move one place left; a space enters at the end.
void deleteAt(int column) {
    for (int c = column; c < lastColumn(); ++c) fieldCell(c).character = fieldCell(c + 1).character;
    fieldCell(lastColumn()).character = ' ';
}

// Characters from `column` to the end move one place right; the last one is lost.
void openGapAt(int column) {
    for (int c = lastColumn(); c > column; --c) fieldCell(c).character = fieldCell(c - 1).character;
}

int trimmedLength() {
    for (int c = lastColumn(); c >= field.first; --c)
        if (fieldCell(c).character != ' ') return c - field.first + 1;
    return 0;
}

int endColumn() {
    int trimmed = trimmedLength();
    if (trimmed == 0) return field.first;
    return std::min(field.first + trimmed, lastColumn());
}

bool freshStart(const std::string& text, int row, int column, int upperCase) {
    const CursorState& cursor = screen_cursor();
    field.savedStart = cursor.start_line;
    field.savedStop = cursor.stop_line;
    field.insert = cursor.stop_line - cursor.start_line >= 4;
    if (text.empty() || !cell_inside(row, column)) return false;
    field.known = true;
    field.row = row;
    field.first = column;
    field.width = std::min(static_cast<int>(text.size()), screen_columns - column + 1);
    field.upperCase = upperCase;
    return true;
}

// Handles keys until one ends the edit; returns its exit code.
int handleKeys(const std::string& text, int numericOnly, int editAttribute) {
    const AltKeysBound editorKeys{key_alt_c, key_alt_r};
    CursorState& cursor = screen_cursor();
    showInsertMode();
    for (;;) {
        int key = read_key_wait();
        if (key == 0) return key_esc;  // the input has ended
        int column = cursor.column;
        if (key >= 32 && key <= 255) {
            if (numericOnly == 1 && !numericAccepts(key)) continue;
            auto character = shown(static_cast<unsigned char>(key));
            if (field.insert) openGapAt(column);
            fieldCell(column).character = character;
            if (column == lastColumn()) return character;
            cursor.column = column + 1;
        } else if (key == key_backspace) {
            if (column == field.first) return key_backspace;
            cursor.column = column - 1;
            deleteAt(column - 1);
        } else if (key >= 1 && key <= 31) {
            return key;
        } else if (key == key_left) {
            if (column == field.first) return key_left;
            cursor.column = column - 1;
        } else if (key == key_right) {
            if (column == lastColumn()) return key_right;
            cursor.column = column + 1;
        } else if (key == key_del) {
            deleteAt(column);
        } else if (key == key_home) {
            cursor.column = field.first;
        } else if (key == key_end) {
            cursor.column = endColumn();
        } else if (key == key_ins) {
            field.insert = !field.insert;
            showInsertMode();
        } else if (key == key_alt_c) {
            drawText(std::string(static_cast<std::size_t>(field.width), ' '), editAttribute);
            cursor.column = field.first;
        } else if (key == key_alt_r) {
            drawText(text, editAttribute);
        } else if (key < 0) {
            return key;
        }
    }
}

}  // namespace

void edit_field(std::string& text, int& trimmed_length, int& mode_exit, int numeric_only,
                int upper_case, int leave_attribute, int edit_attribute, int row, int column) {
    CursorState& cursor = screen_cursor();
    int mode = mode_exit & 0xFF;
    bool resume = (mode == 1 || mode == 2) && field.known &&
                  static_cast<int>(text.size()) >= field.width;
    if (resume) {
        recolour(edit_attribute);
        cursor.row = mode == 1 ? field.lastRow : field.row;
        cursor.column = mode == 1 ? field.lastColumn : std::clamp(column, field.first, lastColumn());
    } else {
        if (!freshStart(text, row, column, upper_case)) return;
        drawText(text, edit_attribute);
        cursor.row = field.row;
        cursor.column = field.first;
    }

    int exitCode = handleKeys(text, numeric_only, edit_attribute);

    field.lastRow = cursor.row;
    field.lastColumn = cursor.column;
    mode_exit = exitCode;
    trimmed_length = trimmedLength();
    for (int i = 0; i < field.width; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>(fieldCell(field.first + i).character);
    recolour(leave_attribute);
    cursor.start_line = field.savedStart;
    cursor.stop_line = field.savedStop;
}

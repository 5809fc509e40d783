// E on the entry browser: the description edited where it is shown, one line at a time
// in the console's field editor. Row 10 is the entry line's text from column 34, rows 11
// to 20 its first ten continuation lines (an empty row makes a new one); each field runs
// from column 34 to the end of the row. ↑ ↓ Enter Tab go from line to line, ESC ends the
// edit and keeps it. A line not changed stays byte for byte as it was; of a changed line
// the first 33 columns stay, and what it held past column 80 (not shown) follows the field.
#include "sortdesk.h"

#include <string>
#include <vector>

#include "screen.h"
#include "trailing_blanks.h"

namespace {

constexpr int firstRow = 10, rows = descriptionRows, textColumn = 34;
constexpr std::size_t fieldWidth = descriptionEndColumn - textColumn + 1;
constexpr int insertStart = 3, insertStop = 7, usualStart = 6, usualStop = 7;

const std::string editorKeys =
    "\x18\x19 Line \xB3 <ENTER> Next Line \xB3 <INS> Insert \xB3 <Alt-R> Undo Line \xB3 <ESC> Done ";

// What the field shows of a line: its text from column 34 to column 80.
std::string fieldOf(const std::string& line) {
    std::string field = line.size() > 33 ? line.substr(33, fieldWidth) : std::string();
    field.resize(fieldWidth, ' ');
    return field;
}

std::string tailOf(const std::string& line) { return line.size() > 80 ? line.substr(80) : std::string(); }

// The row the cursor goes to after the field ended with this exit code.
int nextRow(int row, int exit) {
    switch (exit) {
    case key_enter:
    case key_tab:
    case key_down:
    case key_right:   // past the last column
        return row + 1 < rows ? row + 1 : row;
    case key_up:
    case key_shift_tab:
    case key_backspace:   // before the first column
    case key_left:
        return row > 0 ? row - 1 : row;
    case key_pgup: return 0;
    case key_pgdn: return rows - 1;
    default:
        // A character typed into the last column goes on in the next line.
        return exit >= 32 && exit <= 255 && row + 1 < rows ? row + 1 : row;
    }
}

// The lines after the edit: the changed ones rebuilt, new ones made for rows typed into,
// the lines past the tenth continuation line as they were; empty continuation lines
// the edit left at the end go.
std::vector<std::string> editedLines(const std::vector<std::string>& before, const std::vector<std::string>& fields) {
    std::vector<std::string> after;
    std::vector<bool> touched;
    const std::size_t count = before.size() > fields.size() ? before.size() : fields.size();
    for (std::size_t r = 0; r < count; ++r) {
        if (r >= fields.size()) {
            after.push_back(before[r]);
            touched.push_back(false);
            continue;
        }
        const bool existing = r < before.size();
        if (existing && without_trailing_blanks(fields[r]) == without_trailing_blanks(fieldOf(before[r]))) {
            after.push_back(before[r]);
            touched.push_back(false);
            continue;
        }
        const std::string tail = existing ? tailOf(before[r]) : std::string();
        const std::string text = tail.empty() ? without_trailing_blanks(fields[r]) : fields[r] + tail;
        after.push_back(existing ? lineWithText(before[r], text) : newContinuationLine(text));
        touched.push_back(true);
    }
    while (after.size() > 1 && touched.back() && after.back().size() <= 33) {
        after.pop_back();
        touched.pop_back();
    }
    return after;
}

}  // namespace

void editDescription(int number) {
    const UploadEntry entry = uploadEntry(number);
    std::vector<std::string> before{entry.line};
    before.insert(before.end(), entry.continuations.begin(), entry.continuations.end());
    std::vector<std::string> fields;
    for (int r = 0; r < rows; ++r)
        fields.push_back(r < static_cast<int>(before.size()) ? fieldOf(before[static_cast<std::size_t>(r)])
                                                             : std::string(fieldWidth, ' '));

    showKeyBar(editorKeys);
    int row = 0;
    for (;;) {
        // Each line starts in insert mode; the field editor reads it from the cursor.
        locate(firstRow + row, textColumn, 1, insertStart, insertStop);
        int trimmed = 0, exit = 0;
        edit_field(fields[static_cast<std::size_t>(row)], trimmed, exit, 0, 0, attrText, attrBar, firstRow + row,
                   textColumn);
        if (exit == key_esc) break;   // also when the input has ended
        row = nextRow(row, exit);
    }
    locate(omit, omit, 0, usualStart, usualStop);

    const std::vector<std::string> after = editedLines(before, fields);
    if (after == before) return;
    reviseDescription(number, {after.front(), std::vector<std::string>(after.begin() + 1, after.end())});
}

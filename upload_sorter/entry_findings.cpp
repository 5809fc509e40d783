// What the entry screen shows of the checks and of the hold, on rows 7 and 8, which the
// browser leaves free (row 9 is the name on the board).
#include <string>
#include <vector>

#include "screen.h"
#include "sortdesk.h"
#include "vetting.h"

namespace {

constexpr int holdRow = 7, findingsRow = 8;
// A finding's words cut to make room for the others keep at least this much.
constexpr std::size_t shortestWords = 12;
const std::string separator = "  ";

std::size_t widthOf(const std::vector<Finding>& findings) {
    std::size_t width = 0;
    for (const Finding& finding : findings) width += finding.label.size() + finding.words.size();
    return width + (findings.empty() ? 0 : separator.size() * (findings.size() - 1));
}

// The longest words are cut first, until the row holds them all (or none can be cut).
void fitRow(std::vector<Finding>& findings) {
    while (widthOf(findings) > 80) {
        Finding* longest = nullptr;
        for (Finding& finding : findings)
            if (longest == nullptr || finding.words.size() > longest->words.size()) longest = &finding;
        if (longest == nullptr || longest->words.size() <= shortestWords) return;
        const std::size_t over = widthOf(findings) - 80;
        longest->words.resize(std::max(shortestWords, longest->words.size() - over));
    }
}

}  // namespace

std::string shownEntryLine(const UploadEntry& entry) {
    std::string line = entry.line;
    if (line.size() >= 23) line[22] = entryHeld(entry.number) ? '/' : (line[22] == '/' ? ' ' : line[22]);
    return line;
}

namespace {

void showHoldRow(const UploadEntry& entry) {
    clear_area(holdRow, 1, holdRow, 80, attrText);
    if (!entryHeld(entry.number)) return;
    write_screen(" HELD ", holdRow, 1, attrBar);
    write_screen(" set aside in Uploads.tmp, its file left where it is; / releases it", holdRow, 7, attrText);
}

void showFindingsRow(const UploadEntry& entry) {
    clear_area(findingsRow, 1, findingsRow, 80, attrText);
    std::vector<Finding> findings = entryFindings(entry.number);
    fitRow(findings);
    int column = 1;
    for (const Finding& finding : findings) {
        if (column > 1) column += static_cast<int>(separator.size());
        if (column > 80) break;
        write_screen(finding.label.substr(0, static_cast<std::size_t>(81 - column)), findingsRow, column, attrText);
        column += static_cast<int>(finding.label.size());
        if (column > 80) break;
        write_screen(finding.words.substr(0, static_cast<std::size_t>(81 - column)), findingsRow, column,
                     finding.alarm ? attrBar : attrValue);
        column += static_cast<int>(finding.words.size());
    }
}

}  // namespace

void showChecks(const UploadEntry& entry) {
    const std::string line = shownEntryLine(entry);
    if (line.size() >= 23) write_screen(line.substr(22, 1), 10, 23, -1);
    showHoldRow(entry);
    showFindingsRow(entry);
}

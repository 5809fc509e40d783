// Reading SORTDESK's screen back from tmux in its tests: the cells of a row, a text and
// its attribute at a place, and waiting for a text to show or go.
#pragma once

#include "harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace sortdesk_test {

inline constexpr int attrText = 0x1F, attrValue = 0x1A, attrBar = 0x4F, attrHeading = 0x6A, attrCyan = 0x1B;

// Cells a UTF-8 text takes (one a character).
inline int widthOf(const std::string& utf8) {
    int width = 0;
    for (unsigned char c : utf8) width += (c & 0xC0) != 0x80;
    return width;
}

// The text of a row from a column on (1-based; UTF-8 characters count one cell each).
inline std::string cells(harness::Tmux& tmux, int row, int column, int count) {
    std::string line = tmux.row(row), out;
    int cell = 1;
    for (size_t i = 0; i < line.size();) {
        size_t len = 1;
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c >= 0xF0) len = 4; else if (c >= 0xE0) len = 3; else if (c >= 0xC0) len = 2;
        if (cell >= column && cell < column + count) out += line.substr(i, len);
        i += len;
        ++cell;
    }
    return out;
}

// The text at (row, column) and, unless attribute is -1, the attribute of its first cell.
inline void expectAt(harness::Tmux& tmux, int row, int column, const std::string& text, int attribute = -1) {
    EXPECT_EQ(cells(tmux, row, column, widthOf(text)), text) << "row " << row << " column " << column;
    if (attribute >= 0) {
        EXPECT_TRUE(tmux.shows(row, column, attribute))
            << "row " << row << " column " << column << ": " << text << ": " << tmux.attribute(row, column);
    }
}

inline bool waitGone(harness::Tmux& tmux, int row, const std::string& text) {
    for (int i = 0; i < 250; ++i) {
        if (tmux.row(row).find(text) == std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline bool waitFor(harness::Tmux& tmux, const std::string& text) {
    bool found = tmux.wait_for(text, 5000);
    EXPECT_TRUE(found) << "never shown: " << text;
    return found;
}

// The entry screen once no check of the entry shown is running any more (row 8 says
// "checking..." no more).
inline bool checksDone(harness::Tmux& tmux) {
    for (int i = 0; i < 500; ++i) {
        if (tmux.row(8).find("checking...") == std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "still checking: " << tmux.row(8);
    return false;
}

// From the start of SORTDESK past the two press-enter bars of the help screen to the
// first entry, whose status row shows status.
inline bool toFirstEntry(harness::Tmux& tmux, const std::string& status) {
    if (!waitFor(tmux, "Press <ENTER> to Continue...")) return false;
    tmux.key("Enter");
    if (!waitFor(tmux, "This Utility is provided")) return false;
    tmux.key("Enter");
    return waitFor(tmux, status);
}

// ESC, then the DIR number once the question shows (ESC and a digit sent at once would
// read as Alt and the digit), then the picker.
inline bool acceptEntry(harness::Tmux& tmux, const std::string& dirNumber) {
    tmux.key("Escape");
    if (!waitFor(tmux, "Choose DIRxx file")) return false;
    tmux.keys({dirNumber, "Enter"});
    return waitFor(tmux, "Dos Directories Available");
}

// From the end of the move phase (once shown is on the screen) past its press-enter bar
// and the closing screen to the end of the program.
inline bool toTheEnd(harness::Tmux& tmux, const std::string& shown = "Press <ENTER> to Continue") {
    if (!waitFor(tmux, shown)) return false;
    tmux.key("Enter");
    if (!waitFor(tmux, "Thanks for using and supporting SORTDESK")) return false;
    tmux.key("Enter");
    return tmux.wait_exit(5000);
}

// The quit key (q, Q or PgDn), then the answer (Y or y), through the closing screen to
// the end of the program, nothing written.
inline void quitFromEntry(harness::Tmux& tmux, const std::string& quitKey = "q", const std::string& answer = "Y") {
    tmux.key(quitKey);
    ASSERT_TRUE(waitFor(tmux, "Are you Sure (Y/N)"));
    tmux.key(answer);
    ASSERT_TRUE(waitFor(tmux, "Thanks for using and supporting SORTDESK"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_exit(5000));
    EXPECT_EQ(tmux.exit_code(), 0);
}

}  // namespace sortdesk_test

// Standard-output bytes through the ANSI interpreter: cells and cursor afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ansi_interpreter.h"
#include "cell_screen.h"
#include "flow_text.h"
#include "screen.h"
#include "terminal_style.h"

namespace {

// A run of cells expected from row and column (both from 1) rightwards; the one attribute holds
// for every character of the text.
struct Expect {
    int row, column;
    std::string text;
    int attribute;  // -1: not checked
};

// One table row. The writes stay separate calls, so a case can split a sequence between two of
// them.
struct Case {
    const char* name;
    std::vector<std::string> writes;  // one ansi_write each
    std::vector<Expect> cells;
    int row, column;                  // cursor afterwards
};

// Kept as a string of its own because a \x escape takes in every hex digit after it: "\x1bcA"
// would be one overlong escape, E + "cA" is ESC, c, A.
const std::string E = "\x1b";

// Reads along one row without wrapping, so column + length must stay within the 80 columns.
std::string textAt(int row, int column, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>(screen_cell(row, column + static_cast<int>(i)).character);
    return text;
}

// Colours and half-read sequences last from one ansi_write to the next, and the style is shared by
// the whole process, so each test starts here to owe nothing to the one before.
void fresh() {
    reset_screen_model();
    ansi_reset();
    terminal_style() = TerminalStyle{};  // a terminal with every feature, whatever TERM says
}

}  // namespace

// Column 81 in the expectations means that column 80 has been written and the wrap is still
// pending: 80 x's leave the cursor at 1,81, and a following y goes to 2,1 and leaves it at 2,2.
TEST(AnsiInterpreter, TableOfByteStrings) {
    const std::string x80(80, 'x');
    // Attributes are PC ones: foreground in bits 0-3 (8 is bright), background in bits 4-6, blink
    // 0x80. SGR numbers red 1 and blue 4, the PC the other way round, so 1;37;44 is 8 + 7 on blue
    // 1, 0x1F, and 31;42 is 4 on 2, 0x24. Reverse swaps 0x07 into 0x70.
    const Case cases[] = {
        {"plain text", {"abc"}, {{1, 1, "abc", 0x07}}, 1, 4},
        {"row and column", {E + "[5;10Hx"}, {{5, 10, "x", 0x07}}, 5, 11},
        {"row only", {E + "[3Hx"}, {{3, 1, "x", -1}}, 3, 2},
        {"row 0 homes like row 1", {"abc" + E + "[0Hx"}, {{1, 1, "xbc", -1}}, 1, 2},
        {"bare home", {"abc" + E + "[Hx"}, {{1, 1, "xbc", -1}}, 1, 2},
        {"empty row", {E + "[;5Hx"}, {{1, 5, "x", -1}}, 1, 6},
        {"clamped position", {E + "[99;99Hx"}, {{25, 80, "x", -1}}, 25, 81},
        {"cursor forward", {E + "[2;3H" + E + "[5Cx"}, {{2, 8, "x", -1}}, 2, 9},
        {"forward stops at 80", {E + "[2;3H" + E + "[200Cx"}, {{2, 80, "x", -1}}, 2, 81},
        {"cursor up", {E + "[5;5H" + E + "[Ax"}, {{4, 5, "x", -1}}, 4, 6},
        {"up stops at row 1", {E + "[2;5H" + E + "[9Ax"}, {{1, 5, "x", -1}}, 1, 6},
        {"down and back", {E + "[5;5H" + E + "[3B" + E + "[2Dx"}, {{8, 3, "x", -1}}, 8, 4},
        {"bright white on blue", {E + "[1;37;44mX"}, {{1, 1, "X", 0x1F}}, 1, 2},
        {"blinking bright yellow", {E + "[1;5;33mX"}, {{1, 1, "X", 0x8E}}, 1, 2},
        {"reset then bright cyan", {E + "[1;5;33m" + E + "[0;1;36mX"}, {{1, 1, "X", 0x0B}}, 1, 2},
        {"red on green", {E + "[31;42mX"}, {{1, 1, "X", 0x24}}, 1, 2},
        {"reverse", {E + "[7mX"}, {{1, 1, "X", 0x70}}, 1, 2},
        {"concealed", {E + "[34;8mX"}, {{1, 1, "X", 0x00}}, 1, 2},
        {"empty SGR resets", {E + "[1;31m" + E + "[mX"}, {{1, 1, "X", 0x07}}, 1, 2},
        {"colours last between writes", {E + "[1;32m", "A", "B"}, {{1, 1, "AB", 0x0A}}, 1, 3},
        {"erase to end of line", {"abcdef" + E + "[1;3H" + E + "[44m" + E + "[K"},
         {{1, 1, "ab", 0x07}, {1, 3, "    ", 0x17}, {1, 80, " ", 0x17}}, 1, 3},
        {"erase display", {"abc" + E + "[44m" + E + "[2J"}, {{1, 1, "   ", 0x17}, {25, 80, " ", 0x17}}, 1, 1},
        {"save and restore", {E + "[5;5H" + E + "[s" + E + "[10;10H" + E + "[uX"}, {{5, 5, "X", -1}}, 5, 6},
        {"CR LF", {"ab\r\ncd"}, {{1, 1, "ab", -1}, {2, 1, "cd", -1}}, 2, 3},
        {"LF alone keeps the column", {"ab\ncd"}, {{2, 3, "cd", -1}}, 2, 5},
        {"backspace", {"abc\bX"}, {{1, 1, "abX", -1}}, 1, 4},
        {"backspace stops at column 1", {"\b\bX"}, {{1, 1, "X", -1}}, 1, 2},
        {"tab to the next stop", {"a\tb"}, {{1, 1, "a       b", -1}}, 1, 10},
        {"bell shows nothing", {"a\x07" "b"}, {{1, 1, "ab", -1}}, 1, 3},
        {"other control codes are glyphs", {"\x01\x18"}, {{1, 1, "\x01\x18", -1}}, 1, 3},
        {"full row waits to wrap", {x80}, {{1, 1, x80, -1}}, 1, 81},
        {"wrap at column 80", {x80 + "y"}, {{2, 1, "y", -1}}, 2, 2},
        {"scroll at row 25", {"top" + E + "[25;1Hlast\r\nnew"},
         {{1, 1, "   ", -1}, {24, 1, "last", -1}, {25, 1, "new", -1}}, 25, 4},
        {"scroll by wrapping", {E + "[25;1H" + x80 + "z"}, {{24, 1, x80, -1}, {25, 1, "z ", -1}}, 25, 2},
        {"private mode dropped", {E + "[?25lA"}, {{1, 1, "A ", -1}}, 1, 2},
        {"status report dropped", {E + "[6nA"}, {{1, 1, "A ", -1}}, 1, 2},
        {"key reassignment never honoured", {E + "[0;59;\"dir\";13pA"}, {{1, 1, "A ", -1}}, 1, 2},
        {"key reassignment of a key", {E + "[65;66pA"}, {{1, 1, "A ", -1}}, 1, 2},
        {"screen mode dropped", {E + "[=7hA"}, {{1, 1, "A ", -1}}, 1, 2},
        {"sequence split between writes", {E + "[1", "0;5Hx"}, {{10, 5, "x", -1}}, 10, 6},
        {"escape split between writes", {"a" + E, "[2;2Hb"}, {{1, 1, "a", -1}, {2, 2, "b", -1}}, 2, 3},
        {"sequence broken by a line end", {"ab" + E + "[12\r\nc"}, {{2, 1, "c", -1}}, 2, 2},
        {"two-byte escape dropped", {E + "cA"}, {{1, 1, "A ", -1}}, 1, 2},
        {"character set escape dropped", {E + "(BA"}, {{1, 1, "A ", -1}}, 1, 2},
    };
    for (const Case& c : cases) {
        fresh();
        for (const auto& w : c.writes) ansi_write(w);
        for (const Expect& e : c.cells) {
            EXPECT_EQ(textAt(e.row, e.column, e.text.size()), e.text) << c.name;
            // Skips the attributes of this run alone; its text has been compared already.
            if (e.attribute < 0) continue;
            for (std::size_t i = 0; i < e.text.size(); ++i) {
                EXPECT_EQ(screen_cell(e.row, e.column + static_cast<int>(i)).attribute, e.attribute)
                    << c.name << " column " << e.column + static_cast<int>(i);
            }
        }
        EXPECT_EQ(screen_cursor().row, c.row) << c.name;
        EXPECT_EQ(screen_cursor().column, c.column) << c.name;
    }
}

// The digits would overflow any integer and the semicolons ask for 100001 parameters. Neither may
// upset what follows: the last sequence still places the cursor, and the text comes out in the
// plain 0x07.
TEST(AnsiInterpreter, HugeSequenceIsBoundedAndTextGoesOn) {
    fresh();
    ansi_write(E + "[" + std::string(100000, '9') + "H");
    ansi_write(E + "[" + std::string(100000, ';') + "m");
    ansi_write(E + "[3;4Hok");
    EXPECT_EQ(textAt(3, 4, 2), "ok");
    EXPECT_EQ(screen_cell(3, 4).attribute, 0x07);
}

// The carriage return gives up the open sequence and still acts itself, as does the line feed, so
// the text starts at 2,1. Here the break falls between two writes.
TEST(AnsiInterpreter, CutOffSequenceDoesNotSwallowLaterLines) {
    fresh();
    ansi_write(E + "[1;3");           // cut off: the program's text ends here
    ansi_write("\r\nnext line");
    EXPECT_EQ(textAt(2, 1, 9), "next line");
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
TEST(AnsiInterpreter, GarbageKeepsTheModelInside) {
    std::mt19937 random(42);
    for (int round = 0; round < 200; ++round) {
        fresh();
        std::string bytes;
        for (int i = 0; i < 2000; ++i) {
            int pick = static_cast<int>(random() % 10);
            // Evenly random bytes would hold ESC [ about once in 65536 pairs; favouring ESC, [ and
            // ; makes it more than once in a hundred.
            bytes += pick == 0 ? '\x1b' : pick == 1 ? '[' : pick == 2 ? ';' : static_cast<char>(random() % 256);
        }
        ansi_write(bytes);
        const CursorState& cursor = screen_cursor();
        ASSERT_GE(cursor.row, 1);
        ASSERT_LE(cursor.row, screen_rows);
        ASSERT_GE(cursor.column, 1);
        // One past the last column is allowed: it is the pending wrap.
        ASSERT_LE(cursor.column, screen_columns + 1);
    }
}

// A receiver as the terminal has one: flow text until the screen is taken over.
struct TestSink {
    // The sink is built from plain functions without an object, so its state has to be static, and
    // a test must reset it before use.
    static inline FlowText flow;
    static inline bool tookOver = false;
    static inline int bells = 0;
    static void step(const FlowStep& s) {
        // Once the screen is taken over the flow text stays as it was; later text is looked for in
        // the cells.
        if (!tookOver) flow_compose(flow, s);
    }
    static void bell() { ++bells; }
    static void takeOver() { tookOver = true; }
    static constexpr AnsiSink sink{step, bell, takeOver};
};

// Byte 0xB3 is the vertical line, U+2502, sent as E2 94 82. Bright green goes out as 0;92 because
// the default style has 16 colours. The reset before the line end appears only after it, in front
// of the x. Placing the cursor takes the screen over, so "later" is missing from the flow, while
// the bells on both sides of that point count.
TEST(AnsiInterpreter, FlowTextIsDecodedAndColouredUntilTheCursorIsPlaced) {
    fresh();
    TestSink::flow = FlowText{};
    TestSink::tookOver = false;
    TestSink::bells = 0;
    ansi_write("\xb3" + E + "[1;32mgo" + E + "[0m\r\nx\a\x1b[10;1Hlater\a", &TestSink::sink);
    // Colours go out with the next glyph.
    const FlowText& flow = TestSink::flow;
    EXPECT_EQ(flow.bytes, "\xe2\x94\x82\x1b[0;92mgo\r\n\x1b[0mx");
    EXPECT_TRUE(TestSink::tookOver);
    EXPECT_EQ(TestSink::bells, 2);
    EXPECT_EQ(textAt(10, 1, 5), "later");
}

// ansi_cells: the same interpreter into a grid of the caller's, the screen untouched.
TEST(AnsiCells, ColoursMovesAndWrapsLandInTheGridOnly) {
    fresh();
    // Gives the screen a state that is easy to recognise: bright yellow on blue, 0x1E, with the
    // cursor at 12,40.
    ansi_write(E + "[1;33;44m" + "screen text" + E + "[12;40H");
    std::vector<std::uint8_t> before(screen_rows * screen_columns * 2);
    std::memcpy(before.data(), screen_cells, before.size());
    const int screenAttribute = ansi_attribute();

    std::vector<std::uint8_t> block;
    // Colours, a placed cursor, an erase to the end of the line, a bell, a wrap past
    // column 10, and a sequence cut off at the end.
    const int rows = ansi_cells(E + "[2J" + E + "[1;31;42mAB" + E + "[3;2H" + E + "[0;36mcd\a" + E + "[44m" + E +
                                    "[K\r\n" + std::string(12, 'w') + E + "[1",
                                10, 6, block);
    ASSERT_EQ(rows, 5);
    ASSERT_EQ(block.size(), 2u * 10 * 5);
    // The block holds character and attribute in turn, row after row: cell 3,4 of a grid 10 wide
    // starts at 2 * (2 * 10 + 3) = 46.
    auto cell = [&](int row, int column) {
        const std::size_t at = 2 * (static_cast<std::size_t>(row - 1) * 10 + static_cast<std::size_t>(column - 1));
        return std::pair<char, int>{static_cast<char>(block[at]), block[at + 1]};
    };
    EXPECT_EQ(cell(1, 1), (std::pair<char, int>{'A', 0x2C}));
    EXPECT_EQ(cell(1, 2), (std::pair<char, int>{'B', 0x2C}));
    // The erase ran before the colours were set, so the untouched cells keep 0x07.
    EXPECT_EQ(cell(1, 3), (std::pair<char, int>{' ', 0x07}));
    EXPECT_EQ(cell(3, 2), (std::pair<char, int>{'c', 0x03}));
    EXPECT_EQ(cell(3, 3), (std::pair<char, int>{'d', 0x03}));
    EXPECT_EQ(cell(3, 4), (std::pair<char, int>{' ', 0x13}));   // erased on blue to the grid's edge
    EXPECT_EQ(cell(3, 10), (std::pair<char, int>{' ', 0x13}));
    // Ten of the twelve w's fill row 4 and two wrap into row 5, which makes five rows used of the
    // six allowed.
    EXPECT_EQ(cell(4, 10), (std::pair<char, int>{'w', 0x13}));
    EXPECT_EQ(cell(5, 1), (std::pair<char, int>{'w', 0x13}));
    EXPECT_EQ(cell(5, 2), (std::pair<char, int>{'w', 0x13}));

    EXPECT_EQ(std::memcmp(before.data(), screen_cells, before.size()), 0);
    EXPECT_EQ(screen_cursor().row, 12);
    EXPECT_EQ(screen_cursor().column, 40);
    EXPECT_EQ(ansi_attribute(), screenAttribute);
    // The grid's text ended inside a sequence. Had that state leaked into the screen's, the !
    // would be swallowed as part of it.
    ansi_write("!");   // the screen's own state goes on as before
    EXPECT_EQ(screen_cell(12, 40).character, '!');
    EXPECT_EQ(screen_cell(12, 40).attribute, 0x1E);
}

// Eight lines and the row opened after them need nine rows; the grid has four, so the first five
// scroll away. Blank rows at the end are not counted, which leaves 3.
TEST(AnsiCells, ATallTextScrollsInItsGridAndBlankTextTakesNoRows) {
    std::vector<std::uint8_t> block;
    std::string text;
    for (int k = 1; k <= 8; ++k) text += "line " + std::to_string(k) + "\r\n";
    EXPECT_EQ(ansi_cells(text, 20, 4, block), 3);   // lines 6 to 8, then the blank row the last line end opened
    // Character and attribute 0x07 in turn. The literal is split before e and 6, which the \x07
    // would otherwise take in as hex digits.
    EXPECT_EQ(std::string(block.begin(), block.begin() + 12), std::string("l\x07i\x07n\x07" "e\x07 \x07" "6\x07", 12));
    // The block still holds the rows of the call before and must come back empty.
    EXPECT_EQ(ansi_cells("   \r\n" + E + "[0m", 20, 4, block), 0);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(ansi_cells("x", 0, 4, block), 0);
}

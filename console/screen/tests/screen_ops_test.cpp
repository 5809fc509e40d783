// The direct screen operations on the cell model.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ansi_interpreter.h"
#include "cell_screen.h"
#include "screen.h"

namespace {

// Gives the raw codes, zero bytes included, and does no clipping: the stretch has to stay within
// one row.
std::string textAt(int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(screen_cell(row, column + i).character);
    return text;
}

// The cell model, the interpreter's state and the current colour are shared by all tests, so each
// is set back first. With colour 7 on 0 the current attribute is 0x07.
class ScreenOps : public testing::Test {
protected:
    void SetUp() override {
        reset_screen_model();
        ansi_reset();
        set_color(7, 0);
    }
};

}  // namespace

TEST_F(ScreenOps, SetColorGivesTheAttributeThatClearScreenFillsWith) {
    set_color(15, 1);
    // With -1 the current attribute is used, here 1 * 16 + 15 = 0x1F. Clearing also sends the
    // cursor home.
    clear_screen(-1);
    EXPECT_EQ(screen_cell(1, 1).attribute, 0x1F);
    EXPECT_EQ(screen_cell(25, 80).attribute, 0x1F);
    EXPECT_EQ(screen_cell(13, 40).character, ' ');
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_EQ(cursor_column(), 1);

    // The steps build on each other, so their order matters: an omitted part keeps the value of
    // the step before. Foreground 20 is 16 + 4, where the 16 becomes the blink bit: 0x80 + 0x10 +
    // 4 = 0x94. Background 9 loses its high bit and counts as 1, which gives 0x17.
    struct { std::optional<int> f, b; int attribute; } steps[] = {
        {20, 1, 0x94}, {15, omit, 0x1F}, {omit, 4, 0x4F}, {31, omit, 0xCF}, {omit, 0, 0x8F},
        {7, 9, 0x17},
    };
    for (const auto& s : steps) {
        set_color(s.f, s.b);
        clear_screen();
        EXPECT_EQ(screen_cell(5, 5).attribute, s.attribute);
    }
    EXPECT_EQ(make_attribute(20, 1), 0x94);
    EXPECT_EQ(make_attribute(15, 4), 0x4F);
    clear_screen();
    EXPECT_EQ(screen_cell(5, 5).attribute, 0x17);  // make_attribute left it alone
}

TEST_F(ScreenOps, WriteScreenWithMinusOneChangesOnlyCharacters) {
    write_screen("AB", 3, 10, 0x4F);
    // The third letter falls on a cell that was not written before, so it shows which attribute
    // such a cell keeps.
    write_screen("xyz", 3, 10, -1);
    EXPECT_EQ(textAt(3, 10, 3), "xyz");
    EXPECT_EQ(screen_cell(3, 10).attribute, 0x4F);
    EXPECT_EQ(screen_cell(3, 11).attribute, 0x4F);
    EXPECT_EQ(screen_cell(3, 12).attribute, 0x07);
    EXPECT_EQ(cursor_row(), 1);  // the cursor does not move
}

TEST_F(ScreenOps, WriteScreenRunsOnAndStopsAtTheScreenEnd) {
    write_screen("abcd", 2, 79, 0x1E);
    EXPECT_EQ(textAt(2, 79, 2), "ab");
    EXPECT_EQ(textAt(3, 1, 2), "cd");
    // Columns 70 to 80 of the last row hold 11 characters; the other 289 must be dropped and not
    // wrap or scroll.
    write_screen(std::string(300, '#'), 25, 70, 0x1E);  // nothing beyond (25, 80)
    EXPECT_EQ(textAt(25, 70, 11), std::string(11, '#'));
    // The length is given because the text starts with a zero byte, at which the usual constructor
    // would stop.
    write_screen(std::string("\x00\x18\xb3", 3), 5, 1, 0x07);  // control codes are glyphs
    EXPECT_EQ(textAt(5, 1, 3), std::string("\x00\x18\xb3", 3));
    // Row 0, column 80 is the position just before (1, 1). The first 'z' is dropped and the second
    // lands in the first cell.
    write_screen("zz", 0, 80, 0x07);                   // before the screen: the first cell is off it
    EXPECT_EQ(textAt(1, 1, 2), "z ");
    write_screen("", 1, 1, 0x70);
    EXPECT_EQ(screen_cell(1, 1).attribute, 0x07);
}

// The whole-row fills set every cell of every length exactly, every byte value included,
// and nothing beyond the count.
TEST_F(ScreenOps, CellFillsOfEveryLengthSetExactlyTheirCells) {
    // The values run downwards, so every byte value occurs once and a shifted copy cannot match.
    std::string text(256, '\0');
    for (int i = 0; i < 256; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>(255 - i);
    for (std::size_t count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 80, 255, 256}) {
        for (int attribute : {0x00, 0x4E, 0xFF}) {
            // The cells under test start at index 1, with an untouched cell before and after them.
            // The largest count, 256, puts the last of these at index 257.
            Cell cells[260];
            for (Cell& c : cells) c = Cell{'#', 0x12};
            put_text_cells(cells + 1, text.data(), count, static_cast<std::uint8_t>(attribute));
            EXPECT_EQ(cells[0].character, '#');
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_EQ(cells[k + 1].character, static_cast<std::uint8_t>(text[k])) << count << " " << k;
                ASSERT_EQ(cells[k + 1].attribute, attribute) << count << " " << k;
            }
            EXPECT_EQ(cells[count + 1].character, '#') << count;
            EXPECT_EQ(cells[count + 1].attribute, 0x12) << count;
            // Runs over the same cells as the text did, so the cell after them still has to hold
            // its first value.
            fill_cells(cells + 1, count, Cell{0xB3, static_cast<std::uint8_t>(attribute)});
            for (std::size_t k = 0; k < count; ++k)
                ASSERT_TRUE(cells[k + 1].character == 0xB3 && cells[k + 1].attribute == attribute) << count;
            EXPECT_EQ(cells[count + 1].attribute, 0x12) << count;
        }
    }
}

TEST_F(ScreenOps, ClearAreaIsInclusiveAndClipped) {
    write_screen(std::string(80, 'x'), 4, 1, 0x07);
    write_screen(std::string(80, 'x'), 5, 1, 0x07);
    clear_area(4, 10, 5, 12, 0x4F);
    // Read from column 9, one before the area, to column 13, one after it: both edge columns 10
    // and 12 are cleared and their neighbours are not.
    EXPECT_EQ(textAt(4, 9, 5), "x   x");
    EXPECT_EQ(textAt(5, 9, 5), "x   x");
    EXPECT_EQ(screen_cell(5, 12).attribute, 0x4F);
    clear_area(4, 1, 4, 3, -1);
    EXPECT_EQ(textAt(4, 1, 3), "   ");
    EXPECT_EQ(screen_cell(4, 1).attribute, 0x07);
    clear_area(-5, -5, 300, 300, 0x1F);  // the whole screen, nothing beyond
    EXPECT_EQ(screen_cell(25, 80).attribute, 0x1F);
    EXPECT_EQ(screen_cell(1, 1).attribute, 0x1F);
}

TEST_F(ScreenOps, SaveAndRestoreRoundTrip) {
    // Each row gets its own letter and attribute, so a row restored to the wrong place shows: row
    // 1 is 'B' with 5, row 12 is 'M' with 60.
    for (int row = 1; row <= 25; ++row)
        write_screen(std::string(80, static_cast<char>('A' + row)), row, 1, row * 5);
    std::vector<std::uint8_t> whole, part;
    save_area(1, 1, 25, 80, whole);
    // A block holds two bytes for each cell, the character and then the attribute, row by row.
    ASSERT_EQ(whole.size(), 2u * 25 * 80);
    EXPECT_EQ(whole[0], 'B');
    EXPECT_EQ(whole[1], 5);
    save_area(10, 20, 12, 30, part);
    ASSERT_EQ(part.size(), 2u * 3 * 11);

    set_color(15, 1);
    // Wipes the screen, so that whatever is found afterwards can only come from the block.
    clear_screen();
    restore_area(10, 20, 12, 30, part);
    EXPECT_EQ(textAt(11, 20, 11), std::string(11, 'A' + 11));
    // One column left of the restored area, which has to stay as the clear left it.
    EXPECT_EQ(screen_cell(11, 19).character, ' ');
    EXPECT_EQ(screen_cell(12, 30).attribute, 60);
    restore_area(1, 1, 25, 80, whole);
    std::vector<std::uint8_t> again;
    save_area(1, 1, 25, 80, again);
    EXPECT_EQ(again, whole);
}

TEST_F(ScreenOps, OutOfRangeAreasNeverWriteOutsideTheScreenOrTheBlock) {
    std::vector<std::uint8_t> block;
    save_area(5, 5, 4, 10, block);  // bottom above top: refused
    EXPECT_TRUE(block.empty());
    save_area(1, 1, 300, 1, block);  // more than 255 rows: refused
    EXPECT_TRUE(block.empty());
    // The block keeps the full 3 by 3 size, though only four of its cells are on the screen, so
    // that its layout fits a restore with the same corners.
    save_area(24, 79, 26, 81, block);  // partly off the screen: kept as blanks
    ASSERT_EQ(block.size(), 2u * 3 * 3);

    // Four bytes are two cells, where the area asks for nine. The restore must stop there and not
    // read past the end.
    std::vector<std::uint8_t> shortBlock = {'Q', 0x4F, 'R', 0x4F};
    restore_area(1, 1, 3, 3, shortBlock);  // restores only what the block holds
    EXPECT_EQ(textAt(1, 1, 3), "QR ");
    EXPECT_EQ(screen_cell(2, 1).character, ' ');
    // Rows in the block are three cells wide even though the third column is off the screen, so a
    // restore has to step over those cells.
    std::vector<std::uint8_t> full(2 * 3 * 3, 'W');
    restore_area(24, 79, 26, 81, full);
    EXPECT_EQ(textAt(25, 79, 2), "WW");
}

TEST_F(ScreenOps, LocateFullFormKeepsWhatIsOmitted) {
    locate(5, 7);
    EXPECT_EQ(cursor_row(), 5);
    EXPECT_EQ(cursor_column(), 7);
    // The order is row, column, visible, then the first and last line of the cursor's shape. An
    // omitted value keeps what was set before.
    locate(omit, omit, 0);
    EXPECT_FALSE(screen_cursor().visible);
    EXPECT_EQ(cursor_row(), 5);
    locate(9, omit, 1, 3, 7);
    EXPECT_TRUE(screen_cursor().visible);
    EXPECT_EQ(cursor_row(), 9);
    EXPECT_EQ(cursor_column(), 7);
    EXPECT_TRUE(cursor_is_block());
    locate(omit, omit, omit, 6, 7);
    EXPECT_FALSE(cursor_is_block());
    locate(omit, omit, 2);  // any value but 1 hides
    EXPECT_FALSE(screen_cursor().visible);
    locate(-1, 200);  // held at the screen's edge
    EXPECT_EQ(cursor_row(), 1);
    EXPECT_EQ(cursor_column(), 80);
}

TEST_F(ScreenOps, LocateMovesTheCursorThatPrintedTextUses) {
    // The direct operations and the interpreter share one cursor: five characters from column 27
    // leave it at 32.
    locate(12, 27);
    ansi_write("There");
    EXPECT_EQ(textAt(12, 27, 5), "There");
    EXPECT_EQ(cursor_column(), 32);
}

TEST_F(ScreenOps, SoundBelow37ReturnsAtOnceAndATickWaits) {
    auto start = std::chrono::steady_clock::now();
    // The second number is a length in ticks of about 55 ms. Played in full, 18 ticks would take
    // one second and 1000 nearly a minute, so the limit below tells the two apart.
    sound(30, 18);
    sound(36, 1000);
    wait_ticks(0);
    wait_ticks(-5);
    auto quick = std::chrono::steady_clock::now() - start;
    EXPECT_LT(quick, std::chrono::milliseconds(500));  // a wait would take seconds

    start = std::chrono::steady_clock::now();
    wait_ticks(2);  // two tick changes: more than one tick (54.9 ms), at most two
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GT(waited, std::chrono::milliseconds(54));
    // The upper limit is far above two ticks, so that a busy machine does not fail the test.
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
}

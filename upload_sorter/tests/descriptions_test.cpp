// A FILE_ID.DIZ cleaned to the convention (ten lines of 45 characters, no control bytes,
// no ANSI sequences, code page 437 kept) and laid out in the listing's columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sortdesk.h"

namespace {

using Lines = std::vector<std::string>;

// One row of the cleaning table. The byte strings come from plain literals, so a NUL inside one
// would end it early; a row that needs one must build its string with an explicit length.
struct CleanCase {
    const char* what;
    std::string bytes;
    Lines lines;
};

TEST(Descriptions, FileIdDizCleanedToTheConvention) {
    // Exactly the limit, and used as both input and expected output: a break one character too
    // early would split it.
    const std::string fortyFive(45, 'x');
    // Some literals are split because a hex escape swallows every hex digit after it: "\x07" "b"
    // in one piece would be a single escape, 7b. The cursor forward by 3 becomes three blanks
    // between COOL and GAME. In the wrapped row "enough" ends at character 42 and "that" would
    // reach 47, so the break falls between them and its blank is dropped.
    const CleanCase cases[] = {
        {"line ends CR LF, CR and LF; the last one without", "one\r\ntwo\rthree\nfour", {"one", "two", "three", "four"}},
        {"Ctrl-Z ends the text", "one\r\n\x1a" "after\r\n", {"one"}},
        {"colours and a cursor forward of ANSI", "\x1b[1;33mCOOL\x1b[0m\x1b[3CGAME\x1b[K", {"COOL   GAME"}},
        {"an ESC pair, a cut-short sequence, a lone ESC", "a\x1b" "Mb\x1b[12\r\nc\x1b", {"ab", "c"}},
        {"control bytes go, a tab is a blank, DEL goes", "a\x07" "b\tc\x7f" "d\x01", {"ab cd"}},
        {"code page 437 stays", "\xC9\xCD\xBB box \x9B", {"\xC9\xCD\xBB box \x9B"}},
        {"blank lines before and after go, between stay", "\r\n  \r\none\r\n\r\ntwo\r\n \r\n", {"one", "", "two"}},
        {"trailing blanks go, leading ones stay", "  centred   \r\n", {"  centred"}},
        {"45 characters fit", fortyFive, {fortyFive}},
        {"a longer line breaks at its last blank that fits",
         "the whole family. This line is long enough that it must be wrapped",
         {"the whole family. This line is long enough", "that it must be wrapped"}},
        {"without a blank it breaks at 45", std::string(50, 'y'), {std::string(45, 'y'), "yyyyy"}},
        {"ten lines at most", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"nothing but blanks and codes", "\x1b[0m  \r\n\x07\r\n", {}},
    };
    for (const CleanCase& c : cases) EXPECT_EQ(cleanDescription(c.bytes), c.lines) << c.what;
}

TEST(Descriptions, LaidOutInTheListingsColumns) {
    // The date fills columns 24 to 31 and the caller's text starts in column 34.
    const std::string line = "GAME.ZIP          466  12-21-26  The caller's words";
    const EntryLines laid = laidOutDescription(line, {"First", "", "Third"});
    EXPECT_EQ(laid.line, "GAME.ZIP          466  12-21-26  First");
    // 31 blanks put the bar in column 32, and the blank after it brings the text to column 34. The
    // empty middle line keeps its bar but gets no trailing blank.
    EXPECT_EQ(laid.continuations, (Lines{std::string(31, ' ') + "|", std::string(31, ' ') + "| Third"}));
    // An entry line that ends with its date gets the text from column 34 all the same.
    EXPECT_EQ(laidOutDescription("NODIZ.TXT           6  12-21-26", {"Text"}).line,
              "NODIZ.TXT           6  12-21-26  Text");
    // With no description lines the entry line is cut after its date, at 31 characters, so no
    // blanks are left at its end.
    EXPECT_EQ(laidOutDescription(line, {}).line, "GAME.ZIP          466  12-21-26");
}

// What a stopped run's journal may hold as an entry's description: what D and E make of
// the entry's own lines, and nothing else (the next run files those lines).
TEST(Descriptions, OnlyWhatDAndECouldMakeIsADescriptionOfAnEntry) {
    const std::string entry = "GAME.ZIP          466  12-21-26  The caller's words";
    const std::string more = std::string(31, ' ') + "| and more";
    // 33 characters before the text and 60 of text make 93, so 13 lie past column 80.
    const std::string longLine = std::string(31, ' ') + "| " + std::string(60, 'w');   // past column 80
    const EntryLines base{entry, {more, longLine}};
    const Lines ten{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    const EntryLines diz = laidOutDescription(entry, ten);
    // The check takes one flat list, entry line first, so the laid-out entry is joined here: one
    // entry line and nine continuations.
    Lines dizLines{diz.line};
    dizLines.insert(dizLines.end(), diz.continuations.begin(), diz.continuations.end());
    // With its entry line this makes 16 lines, more than a FILE_ID.DIZ can give; they pass only
    // against a base that already has as many.
    const Lines fifteen(15, more);
    Lines dizAndOneMore = dizLines, dizAndTwoMore = dizLines, manyOneChanged{lineWithText(entry, "Changed")};
    dizAndOneMore.push_back(newContinuationLine("new"));
    dizAndTwoMore.insert(dizAndTwoMore.end(), {more, more});
    manyOneChanged.insert(manyOneChanged.end(), fifteen.begin(), fifteen.end());
    // Each row carries its own base because the verdict depends on it: the same line with a lone
    // LF passes against an entry that holds that LF and fails against one that does not.
    struct Case {
        const char* what;
        Lines lines;
        EntryLines base;
        bool made;
    };
    // For an entry without continuations, eleven lines pass (ten and one typed in) and twelve
    // fail. The edited long line has 47 new characters for columns 34 to 80 and then the old 13,
    // so it stays at 93; one "x" more is refused.
    const Case cases[] = {
        {"the FILE_ID.DIZ laid out", dizLines, base, true},
        {"its ten lines and a new one typed in", dizAndOneMore, {entry, {}}, true},
        {"twelve lines", dizAndTwoMore, {entry, {}}, false},
        {"an entry's own many lines, one changed", manyOneChanged, {entry, fifteen}, true},
        {"a line edited in its field, its part past column 80 kept",
         {entry, more, lineWithText(longLine, std::string(47, 'e') + longLine.substr(80))}, base, true},
        {"a line longer than the edit leaves it", {entry, more, longLine + "x"}, base, false},
        {"another name", {lineWithText("OTHER.ZIP         466  12-21-26", "The caller's words")}, base, false},
        {"the entry line with blanks after its text", {entry + "  "}, base, false},
        {"a continuation line that is none", {entry, "  and more"}, base, false},
        {"a line end in the field", {lineWithText(entry, "two\nlines")}, base, false},
        {"a lone LF of the entry's own line, outside the field, kept",
         {entry, lineWithText(std::string(5, ' ') + "\n" + std::string(25, ' ') + "|", "new text")},
         {entry, {std::string(5, ' ') + "\n" + std::string(25, ' ') + "| old text"}}, true},
        {"a lone LF outside the field that the entry's line does not hold",
         {entry, lineWithText(std::string(5, ' ') + "\n" + std::string(25, ' ') + "|", "new text")}, base, false},
        {"no lines", {}, base, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isDescriptionOf(c.lines, c.base), c.made) << c.what;
}

TEST(Descriptions, OnlyTheLinesMadeForUploadsAreMadeEntryLines) {
    struct Case {
        std::string line;
        bool made;
    };
    // A short size ends in column 21, while the ten digits of 2147483647 run on to column 22; the
    // date starts in column 24 either way. Each refused row departs from the first in one point:
    // text after the date, a leading zero, lower case, month 13, a slash in column 23, or a name
    // of more than eight characters before the dot.
    const Case cases[] = {
        {"FTP.ZIP             6  12-21-26", true},
        {"BIG.ZIP     2147483647 12-21-26", true},
        {"FTP.ZIP             6  12-21-26  words", false},
        {"FTP.ZIP            06  12-21-26", false},
        {"ftp.zip             6  12-21-26", false},
        {"FTP.ZIP             6  13-21-26", false},
        {"FTP.ZIP             6 /12-21-26", false},
        {"LONGERNAME.ZIP      6  12-21-26", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isMadeEntryLine(c.line), c.made) << c.line;
}

}  // namespace

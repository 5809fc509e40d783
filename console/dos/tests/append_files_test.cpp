// Appends: the new text takes the place of the DOS end-of-file marks, and an append that
// cannot be written whole leaves the file as it was; text_length tells where that place is.
#include <gtest/gtest.h>

#include <string>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"
#include "standard_output.h"

namespace {

void appendLine(const std::string& name, const std::string& line) {
    open_file(name, 3, 0, mode_append);
    select_output(3);
    print_line(line);
    close_files({3});
}

TEST(Append, TheNewTextTakesThePlaceOfTheEndOfFileMarks) {
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        {"A\r\n\x1a", "A\r\nB\r\n"},
        {"A\r\n", "A\r\nB\r\n"},
        {"", "B\r\n"},
        {"\x1a", "B\r\n"},
        {"A\r\n\x1a\x1a\x1a\x1a\x1a", "A\r\nB\r\n\x1a\x1a"},   // the rest of the marks stay after it
        {"A\x1a" "B\r\n", "A\x1a" "B\r\nB\r\n"},             // a mark inside is text of the file
        {std::string(700, '\x1a'), "B\r\n" + std::string(697, '\x1a')},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        scratch.write("c/DIR1", c.before);
        start_console_in(scratch);
        appendLine("dir1", "B");
        EXPECT_EQ(scratch.read("c/DIR1"), c.after) << testing::PrintToString(c.before);
    }
}

// A block of lines that cannot be written whole leaves the file as it was when opened,
// its marks included, and nothing more reaches it until it is closed.
TEST(Append, AFailedAppendIsCutBackToTheOldLength) {
    for (const std::string& before : {std::string("old entry\r\n"), std::string("old entry\r\n\x1a")}) {
        for (rlim_t limit : {12, 20, 30}) {
            harness::ScratchDir scratch;
            scratch.write("c/DIR1", before);
            start_console_in(scratch);
            int code = exit_code_of_child(
                [] {
                    open_file("DIR1", 3, 0, mode_append);
                    select_output(3);
                    print_line("A.ZIP            123  first line");
                    int first = file_error_code();
                    select_output(3);
                    print_line("x");
                    int second = file_error_code();
                    close_files({3});
                    return first == 61 && second == 61 ? 0 : 1;
                },
                limit);
            EXPECT_EQ(code, 0) << "limit " << limit;
            EXPECT_EQ(scratch.read("c/DIR1"), before) << "limit " << limit;
        }
    }
}

// The marks a file ends with are not text, whether a block read holds them all or not; a
// mark with text after it is text.
TEST(TextLength, TheLengthLessTheEndOfFileMarks) {
    struct Case {
        std::string bytes;
        std::int32_t length;
    };
    const Case cases[] = {
        {"", 0},
        {"A\r\n", 3},
        {"A\r\n\x1a", 3},
        {"\x1a\x1a", 0},
        {"A\x1a" "B", 3},
        {"x" + std::string(700, '\x1a'), 1},
        {std::string(600, 'x') + std::string(512, '\x1a'), 600},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        scratch.write("c/DIR1", c.bytes);
        start_console_in(scratch);
        open_file("dir1", 3, 0, mode_input);
        EXPECT_EQ(text_length(3), c.length) << testing::PrintToString(c.bytes);
        EXPECT_EQ(file_error_code(), 0);
        close_files({3});
    }
    EXPECT_EQ(text_length(3), 0);
    EXPECT_EQ(file_error_code(), 6);
}

}  // namespace

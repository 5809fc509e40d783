// Appends: every write lands at the end of the file as it is then, the new text takes the
// place of the DOS end-of-file marks before it, and an append that cannot be written whole
// takes back its own bytes (never another program's); text_length tells where an append
// starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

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

// Every write lands at the end of the file as it is then, whatever another program
// appended since the open. A mark another program left at the end gives way to the text
// too: once it has closed the file the text takes the mark's place; while it still has
// the file open (it may append again at any moment) the text moves over the mark and
// what it leaves behind becomes a blank line, so nothing of anyone's is hidden behind it.
TEST(Append, EveryWriteLandsAtTheEndAsTheFileIsThen) {
    struct Case {
        const char* what;
        std::string other;
        bool keepsItOpen;
        std::string after;
    };
    const Case cases[] = {
        {"a line", "N\r\n", false, "A\r\nB\r\nN\r\nC\r\n"},
        {"a line and a mark, closed", "N\r\n\x1a", false, "A\r\nB\r\nN\r\nC\r\n"},
        {"a line and a mark, still open", "N\r\n\x1a", true, "A\r\nB\r\nN\r\nC\r\n\r"},
        {"a line and two marks, still open", "N\r\n\x1a\x1a", true, "A\r\nB\r\nN\r\nC\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::ScratchDir scratch;
        scratch.write("c/DIR1", "A\r\n");
        start_console_in(scratch);
        open_file("DIR1", 3, 0, mode_append);
        write_bytes(3, "B\r\n");
        int other = open(scratch.file("c/DIR1").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_EQ(write(other, c.other.data(), c.other.size()), static_cast<ssize_t>(c.other.size()));
        if (!c.keepsItOpen) close(other);
        write_bytes(3, "C\r\n");
        EXPECT_EQ(file_error_code(), 0);
        close_files({3});
        if (c.keepsItOpen) close(other);
        EXPECT_EQ(scratch.read("c/DIR1"), c.after);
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

// While another program has the file open, a failed append's bytes are not cut off (the
// other program may have appended behind them): they become a blank line, so a line
// written after them starts a line of its own.
TEST(Append, AFailedAppendWhileAnotherProgramHasTheFileOpenIsBlanked) {
    harness::ScratchDir scratch;
    scratch.write("c/DIR1", "old\r\n");
    start_console_in(scratch);
    int other = open(scratch.file("c/DIR1").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    int code = exit_code_of_child(
        [] {
            open_file("DIR1", 3, 0, mode_append);
            write_bytes(3, "A.ZIP            123  first line\r\n");
            int first = file_error_code();
            close_files({3});
            return first == 61 ? 0 : 1;
        },
        9);
    close(other);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scratch.read("c/DIR1"), "old\r\n  \r\n");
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

// read_line and read_field on byte fixtures: line ends, quoted fields, numbers, the
// file position after each item, and lines far longer than anything kept.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

constexpr int file = 3;

void openBytes(const harness::ScratchDir& scratch, const std::string& bytes) {
    start_console_in(scratch);
    scratch.write("c/in.txt", bytes);
    open_file("in.txt", file, 0, mode_input);
    ASSERT_EQ(file_error_code(), 0);
}

// count bytes of every value, the same for the same seed.
std::string randomBytes(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes;
    for (int k = 0; k < count; ++k) bytes += static_cast<char>(random() % 256);
    return bytes;
}

std::string nextLine() {
    std::string line = "old";
    select_input(file);
    read_line(line);
    return line;
}

TEST(ReadLine, LineEndsAndTheEndOfTheData) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\nc", {"a", "b\nc"}},
        {"a\rb", {"a", "b"}},
        {"a\r\r\nb\r\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"x\x1Ay\r\n", {"x"}},
        {"one\r\ntwo", {"one", "two"}},
        // No CR at all (as Linux editors write text): LF ends the line.
        {"\n", {""}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"one\ntwo\x1a\n", {"one", "two"}},
        // A CR anywhere keeps the CR rule, byte for byte, also for the lines before it.
        {"a\nb\r\nc", {"a\nb", "c"}},
        {"a\nb\x1a\r", {"a\nb"}},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        openBytes(scratch, c.bytes);
        for (const std::string& expected : c.lines) {
            EXPECT_EQ(nextLine(), expected) << c.bytes;
            EXPECT_EQ(file_error_code(), 0);
        }
        EXPECT_EQ(at_end_of_file(file), -1) << c.bytes;
        EXPECT_EQ(nextLine(), "") << c.bytes;
        EXPECT_EQ(file_error_code(), 62) << c.bytes;
    }
}

// The CR is looked for beyond the block the first line comes from, and the rule holds
// for the open file: a seek back reads the same lines again.
TEST(ReadLine, ACrFarInTheFileKeepsTheCrRule) {
    const std::string lfPart(200000, 'a');
    for (const bool withCr : {false, true}) {
        harness::ScratchDir scratch;
        openBytes(scratch, "x\n" + lfPart + "\n" + (withCr ? "\r" : ""));
        const std::string first = nextLine();
        EXPECT_EQ(first, withCr ? "x\n" + lfPart + "\n" : "x");
        EXPECT_EQ(lines_end_at_lf(file), withCr ? 0 : -1);
        seek_file(file, 1);
        EXPECT_EQ(nextLine(), first);
    }
}

// A file read again after it has grown is read as before when told so.
TEST(ReadLine, LineEndsCanBeKeptFromAnEarlierOpen) {
    harness::ScratchDir scratch;
    openBytes(scratch, "a\nb\nnew\r\n");
    set_lines_end_at_lf(file, -1);
    EXPECT_EQ(nextLine(), "a");
    EXPECT_EQ(nextLine(), "b");
    EXPECT_EQ(nextLine(), "new\r");
    close_files({file});
    open_file("in.txt", file, 0, mode_input);
    EXPECT_EQ(nextLine(), "a\nb\nnew");
}

TEST(ReadLine, PositionStandsRightAfterTheLine) {
    harness::ScratchDir scratch;
    openBytes(scratch, "first\r\nXsecond\r\n");
    EXPECT_EQ(nextLine(), "first");
    std::string one(1, ' ');
    read_bytes(file, one);
    EXPECT_EQ(one, "X");
    EXPECT_EQ(at_end_of_file(file), 0);
    EXPECT_EQ(nextLine(), "second");
    EXPECT_EQ(at_end_of_file(file), -1);
}

TEST(ReadLine, WithoutSelectedInputFailsWithSix) {
    harness::ScratchDir scratch;
    openBytes(scratch, "a\r\n");
    std::string line = "x";
    read_line(line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(file_error_code(), 6);
}

TEST(ReadLine, HugeLineKeepsItsFirstMebibyteAndTheNextLineFollows) {
    harness::ScratchDir scratch;
    std::string huge(3 * 1024 * 1024 + 17, 'A');
    huge[0] = 'S';
    openBytes(scratch, huge + "\r\nnext\r\n");
    std::string line = nextLine();
    EXPECT_EQ(line.size(), std::size_t{1} << 20);
    EXPECT_EQ(line.substr(0, 3), "SAA");
    EXPECT_EQ(nextLine(), "next");
}

TEST(ReadLine, BinaryGarbageEndsWithoutHanging) {
    harness::ScratchDir scratch;
    openBytes(scratch, randomBytes(200000, 7));
    int lines = 0;
    while (at_end_of_file(file) == 0 && lines < 200001) {
        nextLine();
        ++lines;
    }
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 200001);
}

TEST(ReadField, BinaryGarbageEndsWithoutHanging) {
    harness::ScratchDir scratch;
    openBytes(scratch, randomBytes(100000, 11));
    int fields = 0;
    std::int16_t number = 0;
    std::string text;
    while (at_end_of_file(file) == 0 && fields < 100001) {
        select_input(file);
        if (fields % 2 == 0) read_field(text);
        else read_field(number);
        ++fields;
    }
    EXPECT_LT(fields, 100001);
}

TEST(ReadField, TextAndNumberItems) {
    harness::ScratchDir scratch;
    openBytes(scratch, "x, 12 ,\"a,b\"\r\n  hi , &H1F,70000 -3\r\n\"q\"tail\nlast");
    std::string text;
    std::int16_t number = -1;
    auto field = [&] {
        select_input(file);
        read_field(text);
        return text;
    };
    auto value = [&] {
        select_input(file);
        read_field(number);
        return number;
    };
    EXPECT_EQ(field(), "x");
    EXPECT_EQ(value(), 12);
    EXPECT_EQ(field(), "a,b");
    EXPECT_EQ(field(), "hi ");        // a text item runs to the comma
    EXPECT_EQ(value(), 31);
    EXPECT_EQ(value(), 4464);          // low 16 bits of 70000
    EXPECT_EQ(value(), -3);
    EXPECT_EQ(field(), "q");
    EXPECT_EQ(field(), "tail");
    EXPECT_EQ(nextLine(), "last");
    EXPECT_EQ(field(), "");
    EXPECT_EQ(file_error_code(), 62);
    EXPECT_EQ(value(), 0);
}

TEST(ReadField, FieldsThenLinesContinueExactly) {
    harness::ScratchDir scratch;
    openBytes(scratch, "3,\"C:\\BBS\"\r\nrest of line\r\n");
    std::int16_t count = 0;
    std::string path;
    select_input(file);
    read_field(count);
    read_field(path);
    end_input();
    EXPECT_EQ(count, 3);
    EXPECT_EQ(path, "C:\\BBS");
    EXPECT_EQ(nextLine(), "rest of line");
}

}  // namespace

// Reading ahead never shows: scripts of mixed operations on numbered files (lines,
// fields, byte reads, end-of-file tests, seeks, lengths, writes and prints, two slots
// open on one file, a file changed by a command) are run against the console and
// against a plain model of the file and its positions, and must agree at every step.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"
#include "line_rules_model.h"
#include "numbers.h"
#include "standard_output.h"

namespace {

enum class Op { line, field, number, bytes, end, seek, length, write, print };

struct Step {
    Step(Op what, int which, int count = 0, std::string bytes = {})
        : op(what), slot(which), amount(count), text(std::move(bytes)) {}
    Op op;
    int slot;          // 0 or 1: which of the two numbered files
    int amount;        // bytes to read, position to seek to
    std::string text;  // bytes to write or print
};

constexpr int fileNumbers[2] = {4, 9};

// The file's bytes and each slot's position, read by the line and field rules.
struct Model {
    std::string data;
    std::size_t pos[2] = {0, 0};

    bool atEnd(int slot) const { return model_at_end(data, pos[slot]); }

    std::string line(int slot, int& error) {
        error = pos[slot] < model_item_end(data, pos[slot]) ? 0 : 62;
        return model_line(data, pos[slot]);
    }

    std::string field(int slot, bool number, int& error) {
        std::size_t start = pos[slot];
        const std::size_t end = model_item_end(data, start);
        while (start < end && data[start] == ' ') ++start;
        error = start < end ? 0 : 62;
        return model_field(data, pos[slot], number);
    }

    std::string bytes(int slot, std::string text, int& error) {
        std::size_t& p = pos[slot];
        const std::size_t n = p < data.size() ? std::min(text.size(), data.size() - p) : 0;
        text.replace(0, n, data.substr(p, n));
        p += n;
        error = n < text.size() ? 62 : 0;
        return text;
    }

    void write(int slot, const std::string& bytes) {
        std::size_t& p = pos[slot];
        if (data.size() < p + bytes.size()) data.resize(p + bytes.size(), '\0');
        data.replace(p, bytes.size(), bytes);
        p += bytes.size();
    }
};

std::int16_t numberOf(const std::string& text) {
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(number_value(text)) & 0xFFFFu));
}

// Runs one step on the console and on the model; a description of the first difference.
std::string runStep(const Step& step, Model& model) {
    const int file = fileNumbers[step.slot];
    int expectedError = 0;
    std::string got, expected;
    switch (step.op) {
    case Op::line:
        got = "stale";
        select_input(file);
        read_line(got);
        expected = model.line(step.slot, expectedError);
        break;
    case Op::field:
        got = "stale";
        select_input(file);
        read_field(got);
        end_input();
        expected = model.field(step.slot, false, expectedError);
        break;
    case Op::number: {
        std::int16_t value = 12345;
        select_input(file);
        read_field(value);
        end_input();
        got = std::to_string(value);
        expected = std::to_string(numberOf(model.field(step.slot, true, expectedError)));
        break;
    }
    case Op::bytes:
        got.assign(static_cast<std::size_t>(step.amount), '#');
        expected = model.bytes(step.slot, got, expectedError);
        read_bytes(file, got);
        break;
    case Op::end:
        got = std::to_string(at_end_of_file(file));
        expected = model.atEnd(step.slot) ? "-1" : "0";
        break;
    case Op::seek:
        seek_file(file, static_cast<std::uint32_t>(step.amount));
        model.pos[step.slot] = static_cast<std::size_t>(step.amount) - 1;
        break;
    case Op::length:
        got = std::to_string(file_length(file));
        expected = std::to_string(model.data.size());
        break;
    case Op::write:
        write_bytes(file, step.text);
        model.write(step.slot, step.text);
        break;
    case Op::print:
        select_output(file);
        print_line(step.text);
        model.write(step.slot, step.text + "\r\n");
        break;
    }
    if (got != expected) return "result \"" + got + "\", model \"" + expected + "\"";
    if (file_error_code() != expectedError)
        return "error " + std::to_string(file_error_code()) + ", model " + std::to_string(expectedError);
    return {};
}

// Both slots open on one file holding bytes; then the steps, each checked.
void runScript(const std::string& bytes, const std::vector<Step>& steps, const std::string& name) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    scratch.write("c/data.txt", bytes);
    open_file("data.txt", fileNumbers[0], 0, mode_binary);
    open_file("DATA.TXT", fileNumbers[1], 0, mode_binary);
    ASSERT_EQ(file_error_code(), 0);
    Model model{bytes};
    for (std::size_t k = 0; k < steps.size(); ++k) {
        std::string difference = runStep(steps[k], model);
        ASSERT_EQ(difference, "") << name << ", step " << k;
    }
    close_files();
    EXPECT_EQ(scratch.read("c/data.txt"), model.data) << name;
}

TEST(ReadAhead, MixedOperationsAgreeWithTheUnbufferedMeaning) {
    struct Script {
        std::string name, bytes;
        std::vector<Step> steps;
    };
    const std::string lines = "one\r\ntwo,2\r\nthree\nstill three\rfour\r\n\x1atail";
    const Script scripts[] = {
        {"line then bytes then line", lines,
         {{Op::line, 0}, {Op::bytes, 0, 3}, {Op::line, 0}, {Op::end, 0}, {Op::line, 0}}},
        {"fields then lines", lines,
         {{Op::field, 0}, {Op::field, 0}, {Op::number, 0}, {Op::line, 0}, {Op::line, 0}}},
        {"Ctrl-Z ends items until read as a byte", lines,
         {{Op::seek, 0, 36}, {Op::line, 0}, {Op::line, 0}, {Op::end, 0}, {Op::line, 0},
          {Op::bytes, 0, 1}, {Op::end, 0}, {Op::line, 0}, {Op::end, 0}, {Op::line, 0}}},
        {"write after a line lands right after it", lines,
         {{Op::line, 0}, {Op::write, 0, 0, "TWO"}, {Op::line, 0}, {Op::seek, 0, 1}, {Op::line, 0},
          {Op::line, 0}, {Op::length, 0}}},
        {"print after an end-of-file test", lines,
         {{Op::end, 0}, {Op::print, 0, 0, "ONE"}, {Op::line, 0}, {Op::line, 0}}},
        {"the other slot sees a write at once", lines,
         {{Op::line, 1}, {Op::line, 0}, {Op::write, 0, 0, "xyz"}, {Op::line, 1}, {Op::seek, 1, 1},
          {Op::line, 1}, {Op::line, 1}, {Op::end, 1}}},
        {"appending past the end, then reading on", "a\r\nb",
         {{Op::line, 0}, {Op::line, 0}, {Op::end, 0}, {Op::write, 1, 0, "zz"}, {Op::line, 1},
          {Op::print, 1, 0, "c"}, {Op::end, 0}, {Op::line, 0}, {Op::length, 0}, {Op::end, 0}}},
        {"seek inside and past the data", lines,
         {{Op::line, 0}, {Op::seek, 0, 6}, {Op::line, 0}, {Op::seek, 0, 100}, {Op::end, 0},
          {Op::line, 0}, {Op::write, 0, 0, "far"}, {Op::length, 1}, {Op::seek, 0, 99},
          {Op::bytes, 0, 4}, {Op::end, 0}}},
        {"length during reading and writing", lines,
         {{Op::line, 0}, {Op::length, 0}, {Op::seek, 0, 40}, {Op::write, 0, 0, "0123456789"},
          {Op::length, 0}, {Op::length, 1}, {Op::bytes, 1, 50}, {Op::end, 1}}},
        {"empty file", "",
         {{Op::end, 0}, {Op::line, 0}, {Op::field, 0}, {Op::bytes, 0, 2}, {Op::print, 1, 0, ""},
          {Op::line, 0}, {Op::end, 0}}},
    };
    for (const Script& script : scripts) runScript(script.bytes, script.steps, script.name);
}

// Long random scripts over files larger than a read block, so that items, byte reads
// and writes straddle the blocks.
TEST(ReadAhead, RandomScriptsOverLargeFilesAgreeWithTheUnbufferedMeaning) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        const char alphabet[] = "abc ,\"\r\n\r\n12 \x1a";
        std::string bytes;
        const std::size_t size = 150000 + random() % 100000;
        while (bytes.size() < size) {
            if (random() % 40 == 0) bytes.append(random() % 70000, 'L');   // a long line
            bytes += alphabet[random() % (sizeof alphabet - 1)];
        }
        std::vector<Step> steps;
        for (int k = 0; k < 4000; ++k) {
            Step step{static_cast<Op>(random() % 9), static_cast<int>(random() % 4 == 0)};
            if (step.op == Op::bytes) step.amount = 1 + static_cast<int>(random() % (random() % 8 == 0 ? 90000 : 120));
            if (step.op == Op::seek) step.amount = 1 + static_cast<int>(random() % (size + 10));
            if (step.op == Op::write || step.op == Op::print)
                step.text = std::string(random() % 6, "WXYZ\r\n"[random() % 6]);
            if (step.op == Op::seek && random() % 3 != 0) step.op = Op::line;   // mostly reading
            steps.push_back(step);
        }
        runScript(bytes, steps, "seed " + std::to_string(seed));
    }
}

// Appends (in place of the Ctrl-Z marks, their own bytes cut off when a write fails),
// truncate_file, file_position, seeks and writes through two numbers on one file. A
// second open of the file, even the program's own, means someone else may be writing it:
// the marks then give way to a blank line, and a failed append's bytes are blanked
// instead of cut off. A script of steps,
// each a letter, a file number and an argument: A B I O open for append, binary, input,
// output; W writes; R writes and is refused; F writes with the file size limit at the
// file's first length, so the write fails (and the cut back does not); S seeks; T
// truncates; P checks file_position; L checks the next line; E checks at_end_of_file.
TEST(ReadAhead, AppendsTruncatesAndPositionsThroughTwoNumbers) {
    struct Case {
        const char* name;
        std::string before;
        std::vector<std::string> steps;
        std::string after;
    };
    const Case cases[] = {
        {"append in place of the mark", "A\r\n\x1a", {"A2", "P2 4", "W2 B\r\n", "P2 7"}, "A\r\nB\r\n"},
        {"a reader holding the mark sees the append", "A\r\n\x1a",
         {"I3", "L3 A", "E3 -1", "A2", "W2 B\r\n", "E3 0", "L3 B", "P3 7"}, "A\r\nB\r\n\r"},
        {"a failed append puts the marks back", "A\r\n\x1a\x1a",
         {"I3", "L3 A", "A2", "F2 B\r\n", "R2 C", "P2 6", "E3 -1"}, "A\r\n\x1a\x1a"},
        {"a cut on the append's own number stays cut", "A\r\nB\r\n\x1a",
         {"A2", "S2 1", "T2", "P2 1", "F2 C\r\nDDDDDD\r\n"}, ""},
        {"a cut behind the marks, then a failed append", "A\r\nB\r\n\x1a",
         {"A2", "S2 4", "T2", "F2 C\r\nDDDDDD\r\n", "P2 4"}, "A\r\n"},
        {"a cut through the other number", "A\r\nB\r\n\x1a",
         {"A2", "B3", "S3 4", "T3", "S2 4", "F2 C\r\nDDDDDD\r\n"}, "A\r\n  \r\n"},
        {"a cut after the append's text, then a failed append: the text before stays", "A\r\n\x1a",
         {"A2", "W2 B\r\nC\r\n", "S2 7", "T2", "F2 D\r\n"}, "A\r\nB\r\n"},
        {"emptied by an open for output", "A\r\n\x1a", {"A2", "O3", "F2 B\r\nCCCC\r\n"}, "  \r\n"},
        {"cut where the reader stands", "one\r\ntwo\r\nthree\r\n",
         {"B2", "I3", "L3 one", "L2 one", "T2", "P2 6", "E3 -1", "P3 6", "W2 2\r\n", "L3 2"}, "one\r\n2\r\n"},
        {"a write behind a reader's read-ahead", "one\r\ntwo\r\n",
         {"I3", "L3 one", "B2", "S2 6", "W2 TWO", "P3 6", "L3 TWO", "P2 9"}, "one\r\nTWO\r\n"},
    };
    signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited {};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::ScratchDir scratch;
        start_console_in(scratch);
        scratch.write("c/data.txt", c.before);
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            const int file = step[1] - '0';
            const std::string argument = step.size() > 3 ? step.substr(3) : "";
            std::string line;
            switch (step[0]) {
            case 'A': open_file("data.txt", file, 0, mode_append); break;
            case 'B': open_file("DATA.TXT", file, 0, mode_binary); break;
            case 'I': open_file("data.txt", file, 0, mode_input); break;
            case 'O': open_file("data.txt", file, 0, mode_output); break;
            case 'W': write_bytes(file, argument); break;
            case 'R':
                write_bytes(file, argument);
                EXPECT_EQ(file_error_code(), 61);
                continue;
            case 'F': {
                rlimit limit{static_cast<rlim_t>(c.before.size()), unlimited.rlim_max};
                setrlimit(RLIMIT_FSIZE, &limit);
                write_bytes(file, argument);
                setrlimit(RLIMIT_FSIZE, &unlimited);
                EXPECT_EQ(file_error_code(), 61);
                continue;
            }
            case 'S': seek_file(file, static_cast<std::uint32_t>(std::stoi(argument))); break;
            case 'T': truncate_file(file); break;
            case 'P': EXPECT_EQ(file_position(file), std::stoi(argument)); break;
            case 'L':
                select_input(file);
                read_line(line);
                EXPECT_EQ(line, argument);
                break;
            case 'E': EXPECT_EQ(at_end_of_file(file), std::stoi(argument)); break;
            }
            EXPECT_EQ(file_error_code(), 0);
        }
        close_files();
        EXPECT_EQ(scratch.read("c/data.txt"), c.after);
    }
    signal(SIGXFSZ, SIG_DFL);
}

// A command run while lines are read ahead finds the position and the data exact, and
// what it changes in the file is what the next read sees.
TEST(ReadAhead, ACommandSeesAndChangesTheFileExactly) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    scratch.write("c/data.txt", "first\r\nsecond\r\n");
    open_file("data.txt", 4, 0, mode_input);
    std::string line;
    select_input(4);
    read_line(line);
    EXPECT_EQ(line, "first");
    run_command("echo 0123456789ABCDEF> data.txt");
    const std::string changed = scratch.read("c/data.txt");
    ASSERT_EQ(changed.substr(0, 16), "0123456789ABCDEF");
    select_input(4);
    read_line(line);
    EXPECT_EQ(line, "789ABCDEF");
}

}  // namespace

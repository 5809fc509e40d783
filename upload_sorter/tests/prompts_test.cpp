// Keys, the key bar and the press-enter prompt, with the keys coming from a pipe on
// standard input, and the end of that input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dosfiles.h"
#include "screen.h"
#include "sortdesk.h"

namespace {

// Row 25 of the emulated screen: its characters and its attributes.
std::string row25Text() {
    std::vector<std::uint8_t> cells;
    save_area(25, 1, 25, 80, cells);
    std::string text;
    for (std::size_t i = 0; i < cells.size(); i += 2) text += static_cast<char>(cells[i]);
    return text;
}

int row25Attribute(int column) {
    std::vector<std::uint8_t> cells;
    save_area(25, 1, 25, 80, cells);
    return cells[static_cast<std::size_t>(column - 1) * 2 + 1];
}

TEST(Keys, FoldingKeyBarPromptAndTheEndOfInput) {
    const std::string keys = "\x1b[AH\x1b[6~Yy\x1b[D ";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    close(fds[1]);
    dup2(fds[0], 0);
    close(fds[0]);
    static char name[] = "prompts_test";
    char* argv[] = {name, nullptr};
    console_start(1, argv);

    EXPECT_EQ(waitKey(), 72);   // Up
    EXPECT_EQ(waitKey(), 72);   // the letter H
    EXPECT_EQ(waitKey(), 81);   // PgDn, the same as Q
    EXPECT_EQ(readKeyChar(), "Y");
    EXPECT_EQ(readKeyChar(), "y");
    EXPECT_EQ(readKeyChar(), std::string(1, static_cast<char>(-75 & 0xFF)));   // Left

    const std::string bar(77, '#');
    showKeyBar(bar);
    EXPECT_EQ(row25Text(), " " + bar + "  ");
    EXPECT_EQ(row25Attribute(1), attrBar);
    EXPECT_EQ(row25Attribute(80), attrBar);

    pressEnterPrompt();   // takes the blank
    EXPECT_EQ(row25Text(), std::string(26, ' ') + "Press <ENTER> to Continue..." + std::string(26, ' '));
    EXPECT_EQ(row25Attribute(40), attrBar);
    pressEnterPrompt();   // the input has ended: goes on
    EXPECT_TRUE(input_ended());

    // A key wanted once the input has ended ends the run through the closing screen.
    EXPECT_EXIT(waitKey(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(readKeyChar(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// ARCNOTES on a real terminal (tmux): where its texts land and in which colours.
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "harness.h"

namespace {

TEST(ArcnotesScreen, WithoutTheVariableTheWarningStandsOnRow12FromColumn10) {
    harness::ScratchDir dir;
    harness::Tmux tmux({harness::bin("ARCNOTES")}, dir.path(), {"-ARCNOTES", "COMSPEC=/bin/sh", harness::fast_clock});
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 1);
    const std::string warning = "``SET ARCNOTES=[ filename ]'' NOT FOUND in environment. See docs!";
    EXPECT_EQ(tmux.row(12).substr(0, 9 + warning.size()), std::string(9, ' ') + warning);
    EXPECT_EQ(tmux.attribute(12, 10), 0x0E);   // bright yellow
    EXPECT_EQ(tmux.attribute(12, 40), 0x8C);   // "NOT FOUND": blinking bright red
    EXPECT_EQ(tmux.attribute(12, 50), 0x0F);   // bright white
    EXPECT_FALSE(dir.exists("zcmt.bat"));
}

TEST(ArcnotesScreen, ARunShowsTitleWorkAndDoneOnRows12To14) {
    harness::ScratchDir dir;
    dir.write("one.txt", "x");
    ASSERT_EQ(harness::run({"/usr/bin/zip", "-q", "a.zip", "one.txt"}, dir.path()).exit_code, 0);
    dir.write("cmt.txt", "Marshlight BBS\r\n");
    harness::Tmux tmux({harness::bin("ARCNOTES")}, dir.path(),
                       {"ARCNOTES=cmt.txt", "COMSPEC=/bin/sh",
                        "PATH=" + std::string(MARSHLIGHT_BIN_DIR) + ":/usr/bin:/bin"});
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 0);
    EXPECT_EQ(tmux.row(12).substr(0, 59), std::string(23, ' ') + "Marshlight Zip Comment Utility v 1.1");
    EXPECT_EQ(tmux.row(13).substr(0, 52), std::string(28, ' ') + "Changing Zip Comments...");
    EXPECT_EQ(tmux.row(14).substr(0, 51), std::string(28, ' ') + "All Zip comments fixed!");
    EXPECT_EQ(tmux.attribute(12, 24), 0x8B);   // blinking bright cyan
    EXPECT_EQ(tmux.attribute(12, 35), 0x0A);   // bright green
    EXPECT_EQ(tmux.attribute(13, 29), 0x0F);
    EXPECT_EQ(tmux.attribute(14, 29), 0x09);   // bright blue
    EXPECT_FALSE(dir.exists("zcmt.bat"));
}

// Twelve archives that stay unchanged, in a directory whose DOS path is longer than the
// runner's echo of "echo off" fits on row 14: the title stays, nine problems and a count
// of the rest fill rows 15 to 24, and no tail of the echo is left.
TEST(ArcnotesScreen, ManyFailuresAndALongDirectoryKeepTheScreen) {
    harness::ScratchDir scratch;
    const std::string folder = "a-long-folder-name-for-the-download-area/" + std::string(30, 'd');
    scratch.make_dir(folder);
    const std::string dir = scratch.file(folder);
    ASSERT_GT(dir.size(), 72u);
    harness::ScratchDir tools;
    tools.write("one.txt", "x");
    for (int k = 1; k <= 12; ++k) {
        std::string name = dir + "/LOCK" + std::to_string(k) + ".ZIP";
        ASSERT_EQ(harness::run({"/usr/bin/zip", "-q", name, "one.txt"}, tools.path()).exit_code, 0);
        chmod(name.c_str(), 0444);
    }
    scratch.write(folder + "/cmt.txt", "Marshlight BBS\r\n");
    harness::Tmux tmux({harness::bin("ARCNOTES")}, dir, {"ARCNOTES=cmt.txt", "COMSPEC=/bin/sh"});
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 1);
    EXPECT_EQ(tmux.row(12).substr(0, 59), std::string(23, ' ') + "Marshlight Zip Comment Utility v 1.1");
    EXPECT_EQ(tmux.row(14).substr(0, 61), std::string(28, ' ') + "Some Zip comments were not fixed:");
    for (int row = 15; row <= 23; ++row) {
        EXPECT_EQ(tmux.row(row).substr(0, 28), std::string(28, ' ')) << row;
        EXPECT_NE(tmux.row(row).find("not changed"), std::string::npos) << tmux.row(row);
    }
    EXPECT_EQ(tmux.row(24).substr(0, 38), std::string(28, ' ') + "and 3 more");
    for (const std::string& line : tmux.screen()) EXPECT_EQ(line.find("echo off"), std::string::npos) << line;
}

// The runner echoes "echo off" after a prompt too long for row 14: its tail on row 15
// goes before the done message.
TEST(ArcnotesScreen, ALongDirectoryLeavesNoEchoBehind) {
    harness::ScratchDir scratch;
    const std::string folder = "a-long-folder-name-for-the-download-area/" + std::string(30, 'd');
    scratch.make_dir(folder);
    const std::string dir = scratch.file(folder);
    scratch.write(folder + "/cmt.txt", "Marshlight BBS\r\n");
    ASSERT_EQ(harness::run({"/usr/bin/zip", "-q", "a.zip", "cmt.txt"}, dir).exit_code, 0);
    harness::Tmux tmux({harness::bin("ARCNOTES")}, dir, {"ARCNOTES=cmt.txt", "COMSPEC=/bin/sh"});
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 0);
    EXPECT_EQ(tmux.row(14).substr(0, 51), std::string(28, ' ') + "All Zip comments fixed!");
    for (const std::string& line : tmux.screen()) EXPECT_EQ(line.find("echo off"), std::string::npos) << line;
    for (const std::string& line : tmux.screen()) EXPECT_EQ(line.find("cho of"), std::string::npos) << line;
}

}  // namespace

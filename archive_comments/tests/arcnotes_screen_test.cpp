// ARCNOTES on a real terminal (tmux): where its texts land and in which colours.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace

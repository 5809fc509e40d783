// The test support itself: processes, scratch directories and the terminal reader.
#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

TEST(Harness, RunsAProcessWithInputEnvironmentAndExitCode) {
    ScratchDir dir;
    // Mixed line ends and separate streams show that input and output pass through byte for byte,
    // with nothing merged.
    auto r = run({"/bin/sh", "-c", "cat; printf '%s' \"$GREETING\" >&2; exit 3"}, dir.path(),
                 {"GREETING=hello"}, "a\r\nb");
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_EQ(r.out, "a\r\nb");
    EXPECT_EQ(r.err, "hello");
}

TEST(Harness, FileSizeLimitMakesWritesFail) {
    ScratchDir dir;
    // The limit of 1024 bytes stops head short of its 5000, so it fails and the shell runs the
    // echo.
    auto r = run({"/bin/sh", "-c", "head -c 5000 /dev/zero > big || echo failed"}, dir.path(), {}, "", 1024);
    EXPECT_EQ(r.out, "failed\n");
    EXPECT_LE(dir.read("big").size(), 1024u);
}

TEST(Harness, TmuxReadsTextColoursAndExitCode) {
    ScratchDir dir;
    // The read holds the screen until Enter is sent below; only then does the script exit with 4.
    Tmux t({"/bin/sh", "-c", "printf '\\033[2;5H\\033[1;37;44mHi\\033[0m'; read x; exit 4"}, dir.path());
    ASSERT_TRUE(t.wait_for("Hi"));
    // Rows and columns count from 1 but substr from 0, so column 5 is index 4.
    EXPECT_EQ(t.row(2).substr(4, 2), "Hi");
    // Blue background 1 in the high four bits, white 7 plus 8 for bold in the low ones: 0x1F.
    EXPECT_EQ(t.attribute(2, 5), 0x1F);
    EXPECT_EQ(t.attribute(2, 7), 0x07);
    t.key("Enter");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), 4);
}

TEST(Harness, ColoursCarryOnFromRowToRow) {
    ScratchDir dir;
    // Blanks written as characters keep their colours in tmux's capture.
    Tmux t({"/bin/sh", "-c", "printf '\\033[1;37;44mA%-79s%80sB%-79s'; read x"}, dir.path());
    // A and 79 blanks fill row 1, 80 blanks row 2, so B starts row 3 and appears after both.
    ASSERT_TRUE(t.wait_for("B"));
    EXPECT_EQ(t.attribute(1, 1), 0x1F);
    EXPECT_EQ(t.attribute(2, 40), 0x1F);
    EXPECT_EQ(t.attribute(3, 1), 0x1F);
    EXPECT_EQ(t.attribute(3, 80), 0x1F);
}

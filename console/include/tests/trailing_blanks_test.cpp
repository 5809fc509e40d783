// A text without its trailing blanks.
#include <gtest/gtest.h>

#include "trailing_blanks.h"

TEST(TrailingBlanks, OnlyBlanksAtTheEndGo) {
    EXPECT_EQ(without_trailing_blanks("NAME.ZIP    "), "NAME.ZIP");
    // A tab is no blank here: the last blank goes, then the tab stops the trimming.
    EXPECT_EQ(without_trailing_blanks("  two  words \t "), "  two  words \t");
    EXPECT_EQ(without_trailing_blanks("    "), "");
    EXPECT_EQ(without_trailing_blanks(""), "");
}

// A host command line's words.
#include <gtest/gtest.h>

#include "command_words.h"

TEST(CommandWords, SplitAtBlanksAndTabsOnly) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(command_words("clamdscan --fdpass  --no-summary"), (Words{"clamdscan", "--fdpass", "--no-summary"}));
    EXPECT_EQ(command_words("\t a\tb \t"), (Words{"a", "b"}));
    // Quotes group nothing: the blank between them still splits, and each quote mark stays in its
    // word.
    EXPECT_EQ(command_words("say \"two words\""), (Words{"say", "\"two", "words\""}));
    EXPECT_EQ(command_words(" \t "), Words{});
}

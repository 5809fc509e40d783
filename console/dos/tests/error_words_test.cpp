// The one table of error words: the texts the programs' messages are built from.
#include <gtest/gtest.h>

#include <string>

#include "dosfiles.h"

namespace {

struct Words {
    int number;
    const char* words;
};

TEST(ErrorWords, ToolErrorNumbers) {
    const Words cases[] = {
        {53, "file not found"}, {76, "path not found"}, {78, "too many open files"},
        {75, "access denied"}, {70, "write protected"}, {61, "disk full"},
        {87, "target file is read-only"}, {67, "target file cannot be created"},
        {74, "not the same drive"}, {58, "target file exists"}, {64, "name too long"},
        {77, "invalid drive"}, {85, "file in use"}, {86, "file in use"},
        {0, ""}, {52, ""}, {83, ""}, {127, ""}, {2, ""}, {-1, ""},
    };
    for (const Words& c : cases) EXPECT_EQ(tool_error_words(c.number), c.words) << c.number;
}

TEST(ErrorWords, FileErrorCodes) {
    const Words cases[] = {
        {2, "file not found"}, {3, "path not found"}, {4, "too many open files"},
        {5, "access denied"}, {19, "write protected"}, {61, "disk full"},
        {0, ""}, {6, ""}, {17, ""}, {53, ""}, {62, ""}, {87, ""},
    };
    for (const Words& c : cases) EXPECT_EQ(file_error_words(c.number), c.words) << c.number;
}

}  // namespace

// Every control byte (below 20h, and 7Fh) becomes "?"; every other byte, code page 437's
// glyphs above 7Fh too, stays.
#include <gtest/gtest.h>

#include <string>

#include "printable_text.h"

TEST(PrintableText, OnlyControlBytesChange) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const char expected = code < 0x20 || code == 0x7F ? '?' : c;
        EXPECT_EQ(printable_text(std::string(1, c)), std::string(1, expected)) << code;
    }
    EXPECT_EQ(printable_text(std::string("X\x1b[2J@.ZIP\0Z", 12)), "X?[2J@.ZIP?Z");
}

// Only a to z change case: every other byte (code page 437's own letters too) and every
// extended key code stays as it is.
#include <gtest/gtest.h>

#include "keys.h"
#include "letter_case.h"

TEST(LetterCase, OnlyAToZChange) {
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        const char expected = code >= 'a' && code <= 'z' ? static_cast<char>(code - 32) : c;
        EXPECT_EQ(upper_case(c), expected) << code;
        EXPECT_EQ(upper_case(static_cast<unsigned char>(code)), static_cast<unsigned char>(expected)) << code;
    }
    for (int key : {key_up, key_del, key_alt_c, key_esc, int{'y'}}) EXPECT_EQ(upper_case(key), key == 'y' ? int{'Y'} : key);
    EXPECT_EQ(dos_upper("Readme.txt \x84\xe4z"), "README.TXT \x84\xe4Z");
    EXPECT_TRUE(same_name_ignoring_case("DIR1.bak", "dir1.BAK"));
    EXPECT_FALSE(same_name_ignoring_case("\x84.TXT", "\x8e.TXT"));   // ä and Ä are two names
    EXPECT_FALSE(same_name_ignoring_case("A", "AB"));
}

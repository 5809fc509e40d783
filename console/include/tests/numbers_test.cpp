/*
 * Runs number_text and number_value over tables of texts and values, with the limits of 32 bits
 * among them.
 */
#include <gtest/gtest.h>

#include "numbers.h"

TEST(NumberText, DigitsWithMinusAndNoBlank) {
    struct { long value; const char* text; } cases[] = {
        {0, "0"}, {7, "7"}, {-7, "-7"}, {32767, "32767"}, {-32768, "-32768"},
        {2147483647L, "2147483647"}, {-2147483647L - 1, "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(NumberValue, BlanksDigitsHexAndNothing) {
    // 4294967297 is 2^32 + 1, so it wraps to 1; "&" alone moves the index past its end and gives
    // 0.
    struct { const char* text; std::int32_t value; } cases[] = {
        {"  12ab", 12}, {"-3", -3}, {"&H1F", 31}, {"x1", 0}, {"", 0}, {"   ", 0},
        {"&h1f", 31}, {"&HFFFFFFFF", -1}, {"&H1FZ9", 31}, {"007", 7}, {"1.5", 1},
        {"1e3", 1}, {"-", 0}, {"&", 0}, {"\t42", 42}, {"4294967297", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(number_value(c.text), c.value) << '"' << c.text << '"';
}

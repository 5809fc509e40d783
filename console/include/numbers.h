// Number texts: a number's decimal text, and the number a text begins with. Written once
// here for the programs and for the console's own field input alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline std::string number_text(long value) { return std::to_string(value); }

// Blanks and tabs first are skipped, then a minus sign may come; "&H1F" is hexadecimal,
// its digits beginning two characters after the ampersand and ending at the first
// character that is no hexadecimal digit; decimal digits end at the first other
// character. No digits give 0.
inline std::int32_t number_value(std::string_view text) {
    auto hexDigit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    // 32-bit arithmetic that wraps, as the 32-bit result does.
    std::uint32_t value = 0;
    if (i < text.size() && text[i] == '&') {
        for (i += 2; i < text.size() && hexDigit(text[i]) >= 0; ++i)
            value = value * 16 + static_cast<std::uint32_t>(hexDigit(text[i]));
    } else {
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

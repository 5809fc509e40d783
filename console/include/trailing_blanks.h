// A text without the blanks that pad it at its end: a name in its fixed columns, a
// description line, a command line's last name.
#pragma once

#include <string>
#include <string_view>

inline std::string without_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
}

// Letter case as DOS has it for names and keys: only the letters a to z change (every
// other byte, code page 437's own letters included, keeps its case).
#pragma once

#include <string>
#include <string_view>

// A character or key code in upper case.
template <typename Code>
constexpr Code upper_case(Code code) {
    return code >= 'a' && code <= 'z' ? static_cast<Code>(code - 'a' + 'A') : code;
}

inline std::string dos_upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = upper_case(c);
    return upper;
}

inline bool same_name_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (upper_case(a[k]) != upper_case(b[k])) return false;
    return true;
}

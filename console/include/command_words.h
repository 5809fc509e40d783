// The words of a host command line: split at blanks and tabs, nothing quoted or expanded
// (the runner's host programs, SORTDESK's scanner).
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> command_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

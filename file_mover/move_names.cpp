/*
 * Takes DOS names apart and joins them as plain text, without looking at the disk. Both kinds of
 * separator count when a name is read, but only a backslash is added when two are joined.
 */
#include "move_names.h"

#include "letter_case.h"

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool containsSeparator(std::string_view name) {
    return name.find_first_of("\\/") != std::string_view::npos;
}

bool startsWithSeparator(std::string_view name) { return !name.empty() && isSeparator(name.front()); }

bool endsWithSeparator(std::string_view name) { return !name.empty() && isSeparator(name.back()); }

bool containsWildcard(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

bool hasDrive(std::string_view name) {
    if (name.size() < 2 || name[1] != ':') return false;
    char letter = upper_case(name[0]);
    return letter >= 'A' && letter <= 'Z';
}

std::string fileNameOf(std::string_view name) {
    std::size_t separator = name.find_last_of("\\/");
    // A name that ends in a separator gives an empty file name.
    if (separator != std::string_view::npos) return std::string(name.substr(separator + 1));
    if (hasDrive(name)) return std::string(name.substr(2));
    return std::string(name);
}

std::string joinName(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    // A directory such as D:/ keeps its slash and gets no backslash; an empty one gives a name
    // that starts with a backslash.
    if (!endsWithSeparator(joined)) joined += '\\';
    joined += name;
    return joined;
}

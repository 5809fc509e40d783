// The line and field rules of the numbered files, written plainly for the tests and the
// fuzz target to compare with: each item read from data at pos, pos moved past what the
// item consumed. CR or CR LF ends a line and a lone LF belongs to it, except in data that
// holds no CR at all, where LF ends a line; 1Ah ends the data for an item.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline std::size_t model_item_end(std::string_view data, std::size_t pos) {
    std::size_t end = data.find('\x1a', pos);
    return end == std::string_view::npos ? data.size() : end;
}

inline bool model_at_end(std::string_view data, std::size_t pos) {
    return pos >= data.size() || data[pos] == '\x1a';
}

inline bool model_lines_end_at_lf(std::string_view data) {
    return data.find('\r') == std::string_view::npos;
}

inline std::string model_line(std::string_view data, std::size_t& pos) {
    const std::size_t end = model_item_end(data, pos);
    const char stop = model_lines_end_at_lf(data) ? '\n' : '\r';
    std::string text;
    while (pos < end) {
        char c = data[pos++];
        if (c == stop) {
            if (stop == '\r' && pos < end && data[pos] == '\n') ++pos;
            break;
        }
        text += c;
    }
    return text;
}

// count_lines: the CRs, and a last line that does not end with one (trailing LFs aside);
// in data without a CR the LFs, and a last line that does not end with one.
inline long model_line_count(std::string_view data) {
    long count = 0;
    const char stop = model_lines_end_at_lf(data) ? '\n' : '\r';
    for (char c : data) count += c == stop;
    const std::size_t last = stop == '\n' ? (data.empty() ? std::string_view::npos : data.size() - 1)
                                           : data.find_last_not_of('\n');
    if (last != std::string_view::npos && data[last] != stop) ++count;
    return count;
}

// A text field, or with number the text of an integer field (a blank also ends it).
inline std::string model_field(std::string_view data, std::size_t& pos, bool number) {
    const std::size_t end = model_item_end(data, pos);
    std::string text;
    while (pos < end && data[pos] == ' ') ++pos;
    if (pos < end && data[pos] == '"') {
        ++pos;
        while (pos < end && data[pos] != '"') text += data[pos++];
        if (pos < end) ++pos;
    } else {
        while (pos < end && data[pos] != ',' && data[pos] != '\r' && data[pos] != '\n' &&
               !(number && data[pos] == ' '))
            text += data[pos++];
    }
    while (pos < end && data[pos] == ' ') ++pos;
    if (pos < end && (data[pos] == ',' || data[pos] == '\n')) {
        ++pos;
    } else if (pos < end && data[pos] == '\r') {
        ++pos;
        if (pos < end && data[pos] == '\n') ++pos;
    }
    return text;
}

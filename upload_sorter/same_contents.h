// Whether an upload holds the same bytes as a file on the board, under any name: only
// the board's files of the upload's size are compared with it, byte for byte, a piece
// at a time, the first difference ending each comparison. One comparison is open at a
// time; one left for another upload starts that file again later.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct ContentsProgress {
    bool started = false;
    std::vector<std::string> candidates;   // the board's files of the upload's size
    std::size_t next = 0;                  // the candidate being compared
};

// Goes on comparing the upload (a DOS path) with the board's files until the deadline;
// true once it is known, with sameAs the first file of the same bytes ("" for none).
// The board's sizes must all be read (sizeBoardSlice).
bool compareContentsSlice(const std::string& upload, ContentsProgress& progress,
                          std::chrono::steady_clock::time_point deadline, std::string& sameAs);
void closeContentsCompare();

inline constexpr int contentsUploadFile = 13, contentsBoardFile = 14;

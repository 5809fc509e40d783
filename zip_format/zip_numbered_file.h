// An archive open as a numbered file of the console, as ARCNOTES and SORTDESK read it:
// through seek_file and read_bytes, the program naming the file only by its DOS name.
// Every read counts against a budget, so that no reader, the ZIP reader or libzip, takes
// more of a hostile archive than the budget allows.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "zip_source.h"

struct ZipNumberedFile {
    int fileNumber = 0;           // open for input
    std::uint64_t length = 0;
    std::uint64_t budget = std::numeric_limits<std::uint64_t>::max();
    bool overBudget = false;      // a read was refused for the budget
};

// `count` bytes from `position` (0 the first byte) into `out`; false when they are not all
// inside the file, over the budget, or the read fails (the file error says why).
bool readZipNumberedFile(ZipNumberedFile& file, std::uint64_t position, std::uint64_t count, std::string& out);

// The file as a source for the ZIP reader; it reads through `file`, which must outlive it.
ZipSource zipSourceOf(ZipNumberedFile& file);

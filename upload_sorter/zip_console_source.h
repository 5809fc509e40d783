// A ZIP upload handed to libzip as a source of its own whose reads are the console's
// seek_file and read_bytes on a numbered file, so the program names the upload only by
// its DOS name; every read counts against the file's budget. The archive may begin
// after other bytes (a self-extracting program before it): its own bytes are then read
// from where it begins.
#pragma once

#include <cstdint>
#include <string>

#include <zip.h>

#include "zip_numbered_file.h"

struct ConsoleSource {
    ZipNumberedFile file;
    std::uint64_t start = 0;      // where the archive's own bytes begin in the file
    std::uint64_t position = 0;   // from start
    zip_error_t error {};
};

// Where the archive in the file begins: after the program of a self-extracting archive
// whose offsets count from the archive's own start (0 for every other file, and for a
// self-extracting archive whose offsets count from the start of the file, which libzip
// reads as it stands).
std::uint64_t zipArchiveStart(ZipNumberedFile& file);

// The archive opened read-only through the source (which must outlive it); null with the
// reason in words ("not a zip archive") when libzip cannot open it.
zip_t* openConsoleZip(ConsoleSource& source, std::string& problem);
// Closes the archive and the source's error.
void closeConsoleZip(zip_t* archive, ConsoleSource& source);
// libzip's words for a failure as a sentence of ours goes on with them: "Not a zip
// archive" becomes "not a zip archive".
std::string libzipWords(const char* words);

// The words that cannot-be-read messages use for a read the budget refused.
inline const std::string overBudgetWords = "it cannot be read within the bytes allowed";

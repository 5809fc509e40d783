// The end of a ZIP archive: its end record (with the archive comment, the last thing in
// the file) and the central directory the record points to, read from an open file
// without holding more than a few blocks of it.
#pragma once

#include <cstdint>
#include <string>

struct EndRecord {
    std::uint64_t offset = 0;    // where the end record starts: every byte before it stays
    std::string fixedPart;       // its first 20 bytes, up to the comment length
};

// Finds the end record of the archive open as `fd` (`size` bytes) and checks that its
// central directory holds every entry it counts, each pointing at a local header. False
// with a short reason in `problem` for anything else: not an archive, one split over
// several disks, an archive without entries.
bool readEndRecord(int fd, std::uint64_t size, EndRecord& end, std::string& problem);

// True when the comment holds the end record's signature, which some readers take for
// the end record itself.
bool holdsEndSignature(const std::string& comment);

// The end record pkzip replaces: the one of the archive's end records whose central
// directory is whole, found in an open file without holding more than a few blocks of it.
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

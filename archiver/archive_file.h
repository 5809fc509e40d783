// The archive file on the host: found like a DOS name, kept open, and replaced in one
// step by a new file that copies its bytes up to the end record and then ends in a new
// end record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/stat.h>

struct ArchiveFile {
    std::string path;          // host path of the file itself (links followed)
    int fd = -1;               // open for reading
    struct stat status {};     // size, mode and times before the change
};

// Finds the archive as the programs find DOS names (drives, `\` or `/`, each part
// without regard to letter case; a file named like the null device is a file), checks
// that it may be changed, and opens it.
bool openArchive(std::string_view name, ArchiveFile& file, std::string& problem);

// Writes a new file beside the archive: the archive's first `kept` bytes, then `tail`. It
// gets the archive's owner and permissions (and, with keepDateTime, its date and time),
// its data is flushed, and it is renamed over the archive. On failure the archive is
// untouched and the new file removed.
bool replaceArchive(const ArchiveFile& file, std::uint64_t kept, const std::string& tail,
                    bool keepDateTime, std::string& problem);

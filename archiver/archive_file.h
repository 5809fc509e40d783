// The archive file on the host: found like a DOS name, read whole, and replaced in one
// step once its new contents are complete.
#pragma once

#include <string>
#include <string_view>

#include <sys/stat.h>

struct ArchiveFile {
    std::string path;          // host path of the file itself (links followed)
    struct stat status {};     // mode and times before the change
};

// Finds the archive as the programs find DOS names (drives, `\` or `/`, each part
// without regard to letter case), checks that it may be changed, and reads it whole.
bool readArchive(std::string_view name, ArchiveFile& file, std::string& bytes,
                 std::string& problem);

// Writes `bytes` to a new file beside the archive, gives it the archive's owner and
// permissions (and, with keepDateTime, its date and time), flushes its data, then renames
// it over the archive. On failure the archive is untouched and the new file removed.
bool replaceArchive(const ArchiveFile& file, const std::string& bytes, bool keepDateTime,
                    std::string& problem);

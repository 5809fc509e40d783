/*
 * Looks for an archive's comment through the console's numbered files: readZipTail gathers the end
 * records near the file's end, and a record that reaches the file's end must carry exactly the
 * wanted comment.
 */
#include "archive_check.h"

#include <cstdint>

#include "dosfiles.h"
#include "zip_numbered_file.h"
#include "zip_records.h"

namespace {
constexpr int archiveFile = 3;
}  // namespace

bool archiveHasComment(const std::string& archiveName, const std::string& comment) {
    open_file(archiveName, archiveFile, 0, mode_input);
    if (file_error_code() != 0) return false;

    const std::int32_t length = file_length(archiveFile);
    bool found = false;
    if (length >= 0) {
        ZipNumberedFile file;
        file.fileNumber = archiveFile;
        file.length = static_cast<std::uint64_t>(length);
        // Only the last bytes that can hold an end record with this comment are read.
        ZipTail tail;
        ZipFault fault;
        if (readZipTail(zipSourceOf(file), zipEndLength + comment.size(), tail, fault))
            for (const ZipEndRecord& record : tail.records)
                found = found || (record.reach == ZipReach::fileEnd && zipComment(tail, record) == comment);
    }
    // Runs whatever the reading gave, so checkArchives can open its next archive under the same
    // number.
    close_files({archiveFile});
    return found;
}

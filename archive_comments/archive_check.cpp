/*
 * Reads only the archive's tail, the 22-byte end record plus the expected comment, and compares
 * signature, length field and text there. A comment of another length puts the record elsewhere,
 * so the check fails. Once opened, the file is closed whatever the outcome.
 */
#include "archive_check.h"

#include <cstdint>

#include "dosfiles.h"

namespace {
constexpr int archiveFile = 3;
constexpr std::size_t endRecordLength = 22;
}  // namespace

bool archiveHasComment(const std::string& archiveName, const std::string& comment) {
    open_file(archiveName, archiveFile, 0, mode_input);
    if (file_error_code() != 0) return false;

    const std::size_t tailLength = endRecordLength + comment.size();
    const std::int32_t length = file_length(archiveFile);
    bool found = false;
    if (length >= 0 && static_cast<std::size_t>(length) >= tailLength) {
        std::string tail(tailLength, '\0');
        // Positions count from 1: a 100-byte archive and a 10-byte comment give a 32-byte tail
        // starting at 69.
        seek_file(archiveFile, static_cast<std::uint32_t>(length) -
                                   static_cast<std::uint32_t>(tailLength) + 1);
        read_bytes(archiveFile, tail);
        found = file_error_code() == 0 && tail.compare(0, 4, "PK\x05\x06") == 0 &&
                static_cast<unsigned char>(tail[20]) == (comment.size() & 0xFF) &&
                static_cast<unsigned char>(tail[21]) == (comment.size() >> 8) &&
                tail.compare(endRecordLength, comment.size(), comment) == 0;
    }
    close_files({archiveFile});
    return found;
}

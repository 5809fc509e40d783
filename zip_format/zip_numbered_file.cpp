/*
 * Serves ranged reads of a numbered file, each charged to its budget, and wraps them as a source
 * whose callback holds the file by reference.
 */
#include "zip_numbered_file.h"

#include "dosfiles.h"

bool readZipNumberedFile(ZipNumberedFile& file, std::uint64_t position, std::uint64_t count, std::string& out) {
    out.clear();
    if (position > file.length || count > file.length - position) return false;
    if (count > file.budget) {
        file.overBudget = true;
        return false;
    }
    // Charged before reading, so a read that then fails has still spent its count.
    file.budget -= count;
    if (count == 0) return true;
    seek_file(file.fileNumber, static_cast<std::uint32_t>(position + 1));
    out.assign(count, '\0');
    read_bytes(file.fileNumber, out, static_cast<int>(count));
    return file_error_code() == 0;
}

ZipSource zipSourceOf(ZipNumberedFile& file) {
    return {file.length, [&file](std::uint64_t offset, std::size_t length, std::string& out) {
                return readZipNumberedFile(file, offset, length, out);
            }};
}

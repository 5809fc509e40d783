/*
 * Serves libzip's open, read, seek and stat requests from a ConsoleSource, so an archive embedded
 * in a larger file looks to libzip like a file of its own. A caller first gets the archive's
 * beginning from zipArchiveStart and stores it in the source, then opens with openConsoleZip and
 * ends with closeConsoleZip. In between, libzip calls back into sourceCommand, which keeps its
 * place and its last error in that same ConsoleSource.
 */
#include "zip_console_source.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "zip_records.h"

namespace {

constexpr std::string_view localSignature("PK\x03\x04", 4);

// Unsigned: start must not lie past the file's length, or the result wraps to a huge size.
std::uint64_t archiveLength(const ConsoleSource& source) { return source.file.length - source.start; }

zip_int64_t sourceCommand(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    ConsoleSource& source = *static_cast<ConsoleSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source.position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Cut to what is left of the archive, so a read at its end gives 0 bytes, which libzip
        // takes as the end of the data.
        const std::uint64_t count = std::min<std::uint64_t>(length, archiveLength(source) - source.position);
        std::string bytes;
        if (!readZipNumberedFile(source.file, source.start + source.position, count, bytes)) {
            zip_error_set(&source.error, ZIP_ER_READ, 0);
            return -1;
        }
        std::memcpy(data, bytes.data(), bytes.size());
        source.position += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            zip_error_set(&source.error, ZIP_ER_INVAL, 0);
            return -1;
        }
        zip_stat_t* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = archiveLength(source);
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof *stat;
    }
    case ZIP_SOURCE_ERROR:
        // After a command returns -1, libzip asks here for the reason, so the failing branches set
        // source.error first.
        return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(source.position, archiveLength(source), data, length,
                                                              &source.error);
        if (at < 0) return -1;
        source.position = static_cast<std::uint64_t>(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(source.position);
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

std::string openProblem(const ConsoleSource& source, zip_error_t& error) {
    // A refused read reaches libzip as an ordinary read error, so the budget flag is looked at
    // first to name the real cause.
    if (source.file.overBudget) return overBudgetWords;
    return libzipWords(zip_error_strerror(&error));
}

}  // namespace

std::uint64_t zipArchiveStart(ZipNumberedFile& file) {
    const ZipSource source = zipSourceOf(file);
    ZipTail tail;
    ZipFault fault;
    if (!readZipTail(source, zipEndSearch, tail, fault) || tail.records.empty()) return 0;
    // The last end record whose comment ends with the file, as a reader takes it; its
    // directory stands just before it.
    ZipEndRecord record = tail.records.back();
    for (const ZipEndRecord& candidate : tail.records)
        if (candidate.reach == ZipReach::fileEnd) record = candidate;
    ZipDirectory directory;
    if (!readZipDirectory(source, tail, record, directory, fault) || directory.zip64) return 0;
    // Keeps the unsigned subtraction below from wrapping.
    if (directory.size > record.offset) return 0;
    const std::uint64_t found = record.offset - directory.size;
    if (found <= directory.offset) return 0;
    // With the end record at 6200, a directory of 200 bytes and a stated offset of 5000, the
    // directory really stands at 6000, so the archive starts at 1000.
    const std::uint64_t start = found - directory.offset;
    std::string first;
    // The shift counts only if a local file header stands there; an archive without members
    // therefore gives 0.
    if (!zipRead(source, start, localSignature.size(), first) || first != localSignature) return 0;
    return start;
}

zip_t* openConsoleZip(ConsoleSource& source, std::string& problem) {
    zip_error_init(&source.error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* zipSource = zip_source_function_create(sourceCommand, &source, &error);
    zip_t* archive = zipSource == nullptr ? nullptr : zip_open_from_source(zipSource, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        problem = openProblem(source, error);
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free.
        if (zipSource != nullptr) zip_source_free(zipSource);
        zip_error_fini(&source.error);
    }
    zip_error_fini(&error);
    return archive;
}

std::string libzipWords(const char* words) {
    std::string text = words == nullptr ? "" : words;
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

void closeConsoleZip(zip_t* archive, ConsoleSource& source) {
    zip_discard(archive);   // frees the source too
    // Comes last, because discarding the archive can still call sourceCommand with this source.
    zip_error_fini(&source.error);
}

// The archive is handed to libzip as a source of its own whose reads are the console's
// seek_file and read_bytes on the numbered file, so the program names the upload only by
// its DOS name. Every read is counted against a budget: whatever libzip tries on a
// hostile archive, it never reads more than that.
#include "zip_contents.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <zip.h>

#include "zip_directory.h"
#include "zip_numbered_file.h"
#include "zip_records.h"

namespace {

// The end records sit in the last 64 KB and some bytes of the archive.
constexpr std::uint64_t tailLength = 65536 + 22 + 20;
constexpr std::uint64_t endRecordsBudget = 4 * tailLength;
// Enough for the central directory and the local headers libzip compares it with.
constexpr std::uint64_t openBudget = endRecordsBudget + 3 * centralDirectoryLimit;
// The description's compressed bytes (stored data may exceed the plain size a little),
// its local header and the reads libzip makes around them.
constexpr std::uint64_t descriptionReadBudget = descriptionLimit + 4096 + 2 * 65536 + 64;
const std::string overBudgetWords = "it cannot be read within the bytes allowed";

struct ConsoleSource {
    ZipNumberedFile file;
    std::uint64_t position = 0;
    zip_error_t error {};
};

zip_int64_t sourceCommand(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    ConsoleSource& source = *static_cast<ConsoleSource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source.position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const std::uint64_t count = std::min<std::uint64_t>(length, source.file.length - source.position);
        std::string bytes;
        if (!readZipNumberedFile(source.file, source.position, count, bytes)) {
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
        stat->size = source.file.length;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof *stat;
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(source.position, source.file.length, data, length,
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

std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// libzip weighs every end record it finds in the archive's tail, and sizes its tables by
// the counts they give before it reads a single entry. So every candidate is looked at
// here first: one that promises a central directory beyond the limit makes the archive
// huge; one whose Zip64 end record is damaged, or that counts more entries than its
// directory can hold, makes it broken.
bool endRecordsBounded(ZipNumberedFile& file, ZipContents& contents) {
    const ZipSource source = zipSourceOf(file);
    ZipTail tail;
    ZipFault fault;
    if (!readZipTail(source, tailLength, tail, fault)) return true;   // libzip says why
    for (const ZipEndRecord& record : tail.records) {
        ZipDirectory directory;
        if (!readZipDirectory(source, tail, record, directory, fault)) {
            contents.problem = file.overBudget ? overBudgetWords : zipFaultWords(fault);
            return false;
        }
        if (directory.zip64 && directory.entries > directory.size / zipEntryLength) {
            contents.problem = "its end record counts more files than its central directory can hold";
            return false;
        }
        if (directory.size > centralDirectoryLimit) {
            contents.state = ZipState::huge;
            contents.problem = "its central directory of " + grouped(directory.size) + " bytes, for " +
                               grouped(directory.entries) + (directory.entries == 1 ? " file" : " files") +
                               ", is more than the " + grouped(centralDirectoryLimit) + " bytes read";
            return false;
        }
    }
    return true;
}

// The archive's date of a member as DOS shows it: libzip gives the local time it stands for.
std::string dateText(std::time_t when) {
    const std::tm* local = std::localtime(&when);
    if (local == nullptr) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d", local->tm_mon + 1, local->tm_mday,
                  local->tm_year % 100, local->tm_hour, local->tm_min);
    return text;
}

bool sameNameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        char c = a[k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != b[k]) return false;
    }
    return true;
}

// The index of the archive's description in its root, FILE_ID.DIZ before DESC.SDI; -1.
long descriptionIndex(const ZipContents& contents) {
    for (const char* wanted : {"FILE_ID.DIZ", "DESC.SDI"})
        for (std::size_t i = 0; i < contents.members.size(); ++i)
            if (sameNameIgnoringCase(contents.members[i].name, wanted)) return static_cast<long>(i);
    return -1;
}

void readDescription(zip_t* archive, ConsoleSource& source, long index, ZipContents& contents) {
    const ZipMember& member = contents.members[static_cast<std::size_t>(index)];
    contents.descriptionName = member.name;
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_stat_index(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW, &stat);
    if (member.encrypted) {
        contents.descriptionProblem = "it is encrypted";
        return;
    }
    if (member.size > descriptionLimit ||
        ((stat.valid & ZIP_STAT_COMP_SIZE) != 0 && stat.comp_size > descriptionLimit + 1024)) {
        contents.descriptionProblem = "it is " + grouped(member.size) + " bytes, over the " +
                                      grouped(descriptionLimit) + " bytes shown";
        return;
    }
    source.file.budget = descriptionReadBudget;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (file == nullptr) {
        contents.descriptionProblem = std::string("it cannot be read: ") + zip_strerror(archive);
        return;
    }
    std::string text(descriptionLimit, '\0');
    std::uint64_t got = 0;
    while (got < descriptionLimit) {
        const zip_int64_t n = zip_fread(file, text.data() + got, descriptionLimit - got);
        if (n < 0) {
            contents.descriptionProblem = std::string("it is damaged: ") + zip_file_strerror(file);
            zip_fclose(file);
            return;
        }
        if (n == 0) break;
        got += static_cast<std::uint64_t>(n);
    }
    zip_fclose(file);
    text.resize(got);
    contents.description = text;
}

std::string openProblem(const ConsoleSource& source, zip_error_t& error) {
    if (source.file.overBudget) return overBudgetWords;
    std::string words = zip_error_strerror(&error);
    if (!words.empty()) words[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(words[0])));
    return words;
}

}  // namespace

ZipContents readZipContents(int fileNumber, std::uint32_t length) {
    ZipContents contents;
    ConsoleSource source;
    source.file.fileNumber = fileNumber;
    source.file.length = length;
    source.file.budget = endRecordsBudget;
    if (!endRecordsBounded(source.file, contents)) return contents;
    source.file.budget = openBudget;
    zip_error_init(&source.error);

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* zipSource = zip_source_function_create(sourceCommand, &source, &error);
    zip_t* archive = zipSource == nullptr ? nullptr : zip_open_from_source(zipSource, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        contents.problem = openProblem(source, error);
        if (zipSource != nullptr) zip_source_free(zipSource);
        zip_error_fini(&error);
        zip_error_fini(&source.error);
        return contents;
    }
    zip_error_fini(&error);

    contents.state = ZipState::listed;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0) continue;
        ZipMember member;
        if ((stat.valid & ZIP_STAT_NAME) != 0 && stat.name != nullptr) member.name = stat.name;
        if ((stat.valid & ZIP_STAT_SIZE) != 0) member.size = stat.size;
        if ((stat.valid & ZIP_STAT_MTIME) != 0) member.date = dateText(stat.mtime);
        member.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
        contents.encryptedCount += member.encrypted ? 1 : 0;
        contents.members.push_back(std::move(member));
    }
    const long description = descriptionIndex(contents);
    if (description >= 0) readDescription(archive, source, description, contents);
    zip_discard(archive);   // frees the source too
    zip_error_fini(&source.error);
    return contents;
}

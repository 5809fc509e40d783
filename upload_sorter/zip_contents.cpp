// The archive is handed to libzip through the console's numbered file
// (zip_console_source.h). Every read is counted against a budget: whatever libzip tries
// on a hostile archive, it never reads more than that.
#include "zip_contents.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <zip.h>

#include "letter_case.h"
#include "zip_console_source.h"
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
// Of a huge archive without Zip64, whose end record counts its files only up to 65,535,
// at most this much of the central directory is walked to count them.
constexpr std::uint64_t countWalkLimit = 16 * centralDirectoryLimit;

std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// How many files a central directory holds, in words ("4,464 files"). An end record
// without Zip64 counts them in 16 bits, so a directory that may hold more than 65,535
// is walked to count them (at most countWalkLimit bytes of it).
std::string filesCounted(ZipNumberedFile& file, const ZipSource& source, const ZipDirectory& directory) {
    std::uint64_t count = directory.entries;
    std::string words;
    if (!directory.zip64 && directory.size / zipEntryLength > 0xFFFF) {
        const std::uint64_t budget = file.budget;
        file.budget = countWalkLimit + 2 * 65536;
        ZipDirectory walked = directory;
        walked.size = std::min(directory.size, countWalkLimit);
        ZipDirectoryWalk walk(source, walked);
        ZipEntry entry;
        ZipFault fault = ZipFault::none;
        count = 0;
        while (walk.next(entry, fault)) ++count;
        if (fault != ZipFault::none || walked.size < directory.size) words = "at least ";
        file.budget = budget;
        file.overBudget = false;
    }
    return words + grouped(count) + (count == 1 ? " file" : " files");
}

}  // namespace

bool zipEndRecordsBounded(ZipNumberedFile& file, ZipContents& contents) {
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
                               filesCounted(file, source, directory) + ", is more than the " +
                               grouped(centralDirectoryLimit) + " bytes read";
            return false;
        }
    }
    return true;
}

namespace {

// The archive's date of a member as DOS shows it: libzip gives the local time it stands for.
std::string dateText(std::time_t when) {
    const std::tm* local = std::localtime(&when);
    if (local == nullptr) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d", local->tm_mon + 1, local->tm_mday,
                  local->tm_year % 100, local->tm_hour, local->tm_min);
    return text;
}

// The index of the archive's description in its root: FILE_ID.ANS, else FILE_ID.DIZ,
// else DESC.SDI; -1.
long descriptionIndex(const ZipContents& contents) {
    for (const char* wanted : {"FILE_ID.ANS", "FILE_ID.DIZ", "DESC.SDI"})
        for (std::size_t i = 0; i < contents.members.size(); ++i)
            if (same_name_ignoring_case(contents.members[i].name, wanted)) return static_cast<long>(i);
    return -1;
}

// Whether a text colours itself with ANSI sequences (ESC [ digits and semicolons m).
bool holdsAnsiColours(const std::string& text) {
    for (std::size_t at = text.find("\x1b["); at != std::string::npos; at = text.find("\x1b[", at + 1)) {
        std::size_t end = at + 2;
        while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
        if (end < text.size() && text[end] == 'm') return true;
    }
    return false;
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
    if (member.size > descriptionLimit) {
        contents.descriptionProblem = "it is " + grouped(member.size) + " bytes, over the " +
                                      grouped(descriptionLimit) + " bytes shown";
        return;
    }
    if ((stat.valid & ZIP_STAT_COMP_SIZE) != 0 && stat.comp_size > descriptionLimit + 1024) {
        contents.descriptionProblem = "its data of " + grouped(stat.comp_size) +
                                      " bytes is larger than its stated size of " + grouped(member.size) +
                                      (member.size == 1 ? " byte" : " bytes");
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
    contents.descriptionAnsi = same_name_ignoring_case(member.name, "FILE_ID.ANS") || holdsAnsiColours(text);
}

}  // namespace

ZipContents readZipContents(int fileNumber, std::uint32_t length) {
    ZipContents contents;
    ConsoleSource source;
    source.file.fileNumber = fileNumber;
    source.file.length = length;
    source.file.budget = endRecordsBudget;
    if (!zipEndRecordsBounded(source.file, contents)) return contents;
    source.start = zipArchiveStart(source.file);
    contents.start = source.start;
    source.file.budget = openBudget;
    zip_t* archive = openConsoleZip(source, contents.problem);
    if (archive == nullptr) return contents;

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
        member.folder = !member.name.empty() && (member.name.back() == '/' || member.name.back() == '\\');
        contents.encryptedCount += member.encrypted ? 1 : 0;
        contents.folderCount += member.folder ? 1 : 0;
        contents.members.push_back(std::move(member));
    }
    int commentLength = 0;
    const char* comment = zip_get_archive_comment(archive, &commentLength, ZIP_FL_ENC_RAW);
    if (comment != nullptr && commentLength > 0)
        contents.comment.assign(comment, static_cast<std::size_t>(commentLength));
    const long description = descriptionIndex(contents);
    if (description >= 0) readDescription(archive, source, description, contents);
    closeConsoleZip(archive, source);
    return contents;
}

/*
 * Reads ZIP members through libzip one piece at a time and turns the first failure, or the lack of
 * one, into a verdict. testArchiveSlice drives it: it opens the archive if need be, then loops
 * until there is a result or the deadline passes. The handles stay in one shared object between
 * calls, while the caller's progress keeps what must outlast them: the next member, the time spent
 * and the first untestable member. Damage ends the test at once; an untestable member is only
 * remembered, as a later one may still prove damaged.
 */
#include "archive_check.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <zip.h>

#include "dosfiles.h"
#include "sortdesk.h"
#include "zip_console_source.h"
#include "zip_contents.h"

namespace {

using Clock = std::chrono::steady_clock;

// The clock is looked at between pieces, so this bounds how much is unpacked past a deadline.
constexpr std::size_t readPiece = 65536;
// Of an archive libzip cannot open, at most this many local headers are followed to
// find the member that the end of the file cut off.
constexpr int localHeaderLimit = 10000;
constexpr std::string_view localSignature("PK\x03\x04", 4);

// The one test open: its upload, the archive and the member being read.
struct OpenTest {
    std::string path;
    ConsoleSource source;
    zip_t* archive = nullptr;
    zip_file_t* member = nullptr;
    std::uint64_t memberIndex = 0;
    std::uint64_t memberCount = 0;
};

// Null while no test is open; its path tells whether a slice goes on with the same upload.
std::unique_ptr<OpenTest> open;
char buffer[readPiece];

// Returns true in every case, so the slice loop can assign it to done and openTest can return its
// negation.
bool finish(ArchiveTestResult& result, TestVerdict verdict, const std::string& member, const std::string& reason) {
    result = {verdict, member, reason};
    return true;
}

// The member that the end of the file cuts off, found by following the local headers
// from the archive's start; "" when none is found so.
std::string truncatedMember(ZipNumberedFile& file, std::uint64_t start) {
    file.budget = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t at = start;
    for (int k = 0; k < localHeaderLimit; ++k) {
        std::string header;
        // 30 bytes are the fixed part of a local header. Any other signature, such as the central
        // directory's after the last member, ends the walk with nothing found cut off.
        if (!readZipNumberedFile(file, at, 30, header) || header.compare(0, 4, localSignature) != 0) return "";
        const std::uint64_t flags = zipNumber(header, 6, 2);
        const std::uint64_t compressed = zipNumber(header, 18, 4);
        const std::uint64_t nameLength = zipNumber(header, 26, 2), extraLength = zipNumber(header, 28, 2);
        std::string name;
        if (!readZipNumberedFile(file, at + 30, nameLength, name)) return "";
        // Sizes that follow the data, or stand in a Zip64 field: the walk cannot go on.
        if ((flags & 8) != 0 || compressed == 0xFFFFFFFFu) return "";
        // With a header at 0, an 8-byte name, no extra field and 1000 compressed bytes, the end is
        // 1038: a 900-byte file cuts this member off, a 1038-byte one does not. The sum is 64-bit,
        // so 32-bit sizes cannot wrap it.
        const std::uint64_t end = at + 30 + nameLength + extraLength + compressed;
        // A nameless member becomes "?", because "" would tell the caller that none was cut off.
        if (end > file.length) return name.empty() ? "?" : name;
        at = end;
    }
    return "";
}

// Opens the upload's archive for its test; false with the result when it cannot be tested.
bool openTest(const std::string& path, ArchiveTestResult& result) {
    open = std::make_unique<OpenTest>();
    open->path = path;
    close_files({archiveTestFile});
    open_file(path, archiveTestFile, 0, mode_input);
    if (file_error_code() != 0) {
        closeArchiveTest();
        return !finish(result, TestVerdict::notTested, "",
                       "the upload cannot be read: " + file_error_words(file_error_code()));
    }
    const std::int32_t length = file_length(archiveTestFile);
    // INT32_MAX is the largest value the length can hold and stands for anything too large to
    // measure.
    if (length >= INT32_MAX) {
        closeArchiveTest();
        return !finish(result, TestVerdict::notTested, "", "it is 2 GB or more");
    }
    ZipNumberedFile& file = open->source.file;
    file.fileNumber = archiveTestFile;
    file.length = static_cast<std::uint64_t>(length);
    file.budget = 4 * (65536 + 64);
    ZipContents contents;
    if (!zipEndRecordsBounded(file, contents)) {
        closeArchiveTest();
        if (contents.state == ZipState::huge)
            return !finish(result, TestVerdict::notTested, "",
                           "its central directory is over " +
                               groupThousands(std::to_string(centralDirectoryLimit)) + " bytes");
        return !finish(result, TestVerdict::damaged, "", contents.problem);
    }
    open->source.start = zipArchiveStart(file);
    // The allowance of 262,400 holds only while the end records are looked for.
    file.budget = std::numeric_limits<std::uint64_t>::max();
    std::string problem;
    open->archive = openConsoleZip(open->source, problem);
    if (open->archive == nullptr) {
        // The walk comes before the close, since file lies inside the object that closeArchiveTest
        // destroys.
        const std::string cut = truncatedMember(file, open->source.start);
        closeArchiveTest();
        if (!cut.empty()) return !finish(result, TestVerdict::damaged, cut, "truncated");
        return !finish(result, TestVerdict::damaged, "", problem);
    }
    const zip_int64_t count = zip_get_num_entries(open->archive, 0);
    open->memberCount = count < 0 ? 0 : static_cast<std::uint64_t>(count);
    return true;
}

std::string nameOf(zip_uint64_t index) {
    // The raw flag gives the name's bytes as stored, without conversion to UTF-8.
    const char* name = zip_get_name(open->archive, index, ZIP_FL_ENC_RAW);
    return name == nullptr ? "?" : name;
}

// Why a member cannot be opened: untestable or damaged, and in which words.
bool memberRefused(ArchiveTestProgress& progress, ArchiveTestResult& result) {
    const int error = zip_error_code_zip(zip_get_error(open->archive));
    const std::string name = nameOf(open->memberIndex);
    std::string reason;
    if (error == ZIP_ER_NOPASSWD || error == ZIP_ER_ENCRNOTSUPP || error == ZIP_ER_WRONGPASSWD)
        reason = "encrypted: cannot test";
    else if (error == ZIP_ER_COMPNOTSUPP)
        reason = "unsupported method: cannot test";
    if (reason.empty()) return finish(result, TestVerdict::damaged, name, libzipWords(zip_strerror(open->archive)));
    // Only the first one is kept. Returning false lets the caller step over this member and go on.
    if (!progress.untestableSeen) progress.firstUntestable = {TestVerdict::untestable, name, reason};
    progress.untestableSeen = true;
    return false;
}

// The error belongs to the member's handle, so this must run before the handle is closed.
std::string readFailure(zip_file_t* member) {
    switch (zip_error_code_zip(zip_file_get_error(member))) {
    case ZIP_ER_CRC: return "CRC error";
    case ZIP_ER_EOF:
    case ZIP_ER_READ: return "truncated";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: return "bad compressed data";
    default: return libzipWords(zip_file_strerror(member));
    }
}

}  // namespace

bool testArchiveSlice(const std::string& path, ArchiveTestProgress& progress, Clock::time_point deadline,
                      ArchiveTestResult& result) {
    // Taken before the archive is opened, so a successful opening counts against the time budget
    // too.
    const Clock::time_point began = Clock::now();
    if (open && open->path != path) closeArchiveTest();
    if (!open) {
        if (!openTest(path, result)) return true;
        // A reopened test starts its unfinished member again from the first byte, as nextMember
        // moves only when a member is done with.
        open->memberIndex = progress.nextMember;
    }
    bool done = false;
    while (!done) {
        // Earlier slices count: 19.8 seconds spent plus 0.3 in this one is over 20. Checked before
        // the deadline, so a test out of time gets its verdict now.
        if (progress.spent + (Clock::now() - began) > testTimeBudget) {
            done = finish(result, TestVerdict::notTested, "",
                          "stopped after " + std::to_string(testTimeBudget.count()) + " seconds, " +
                              groupThousands(std::to_string(open->memberIndex)) + " of " +
                              groupThousands(std::to_string(open->memberCount)) + " files tested");
            break;
        }
        // The open member stays where it is, and the next slice for this upload reads on from
        // there.
        if (Clock::now() >= deadline) break;
        if (open->member == nullptr) {
            // An archive without members gets here on its first pass and counts as OK.
            if (open->memberIndex >= open->memberCount) {
                const ArchiveTestResult& first = progress.firstUntestable;
                done = progress.untestableSeen ? finish(result, TestVerdict::untestable, first.member, first.reason)
                                               : finish(result, TestVerdict::ok, "", "");
                break;
            }
            open->member = zip_fopen_index(open->archive, open->memberIndex, 0);
            if (open->member == nullptr) {
                if (memberRefused(progress, result)) {
                    done = true;
                    break;
                }
                progress.nextMember = ++open->memberIndex;
            }
            continue;
        }
        // The bytes are thrown away; reading them makes libzip unpack the data and compute its
        // CRC.
        const zip_int64_t got = zip_fread(open->member, buffer, sizeof buffer);
        if (got < 0) {
            done = finish(result, TestVerdict::damaged, nameOf(open->memberIndex), readFailure(open->member));
            break;
        }
        // libzip compares the CRC at the end of the data and reports a mismatch as a negative
        // count, so zero means the member passed.
        if (got == 0) {
            zip_fclose(open->member);
            open->member = nullptr;
            progress.nextMember = ++open->memberIndex;
        }
    }
    progress.spent += Clock::now() - began;
    if (done) closeArchiveTest();
    return done;
}

// Also clears up after an opening that failed halfway, hence the null checks. The member is closed
// before the archive it belongs to, and the numbered file last.
void closeArchiveTest() {
    if (!open) return;
    if (open->member != nullptr) zip_fclose(open->member);
    if (open->archive != nullptr) closeConsoleZip(open->archive, open->source);
    open.reset();
    close_files({archiveTestFile});
}

std::string archiveTestWords(const ArchiveTestResult& result) {
    switch (result.verdict) {
    case TestVerdict::ok: return "OK";
    case TestVerdict::damaged:
        return "damaged, " + (result.member.empty() ? result.reason : result.member + ": " + result.reason);
    // Without the "damaged, " prefix, for example "GAME.EXE: encrypted: cannot test".
    case TestVerdict::untestable: return result.member + ": " + result.reason;
    case TestVerdict::notTested: return "not tested, " + result.reason;
    }
    return "";
}

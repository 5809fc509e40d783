#include "zip_end_record.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "zip_directory.h"
#include "zip_records.h"

namespace {

constexpr std::string_view localSignature("PK\x03\x04", 4);
// Candidate end records tried, from the file's end backwards.
constexpr std::size_t maxCandidates = 4;

// The archive through pread; the error number of a failed read is kept for the message.
ZipSource sourceOf(int fd, std::uint64_t size, int& readError) {
    return {size, [fd, &readError](std::uint64_t offset, std::size_t length, std::string& out) {
                out.resize(length);
                std::size_t done = 0;
                while (done < length) {
                    ssize_t got = pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
                    if (got < 0 && errno == EINTR) continue;
                    if (got <= 0) {
                        readError = errno;
                        return false;
                    }
                    done += static_cast<std::size_t>(got);
                }
                return true;
            }};
}

bool failWith(std::string& problem, const std::string& reason) {
    problem = reason;
    return false;
}

std::string notAnArchive(const std::string& why) {
    return "not a ZIP archive (" + why + ")";
}

// The directory's figures, on one disk and right before the record that gives them.
bool directoryFigures(const ZipSource& source, const ZipTail& tail, const ZipEndRecord& record,
                      ZipDirectory& directory, std::string& problem) {
    ZipFault fault;
    if (!readZipDirectory(source, tail, record, directory, fault) || (directory.zip64 && directory.disks > 1))
        return failWith(problem, notAnArchive(zipFaultWords(ZipFault::zip64Damaged)));
    if (directory.disk != 0 || directory.directoryDisk != 0 || directory.entriesOnDisk != directory.entries)
        return failWith(problem, "an archive split over several disks is not supported");
    if (directory.offset > directory.recordOffset || directory.size != directory.recordOffset - directory.offset)
        return failWith(problem, notAnArchive("its central directory is not where its end record says"));
    if (directory.entries == 0)
        return failWith(problem, "holds no files; an archive without files is left as it is");
    return true;
}

// Every entry of the directory in place, the directory exactly as long as they are.
bool checkDirectory(const ZipSource& source, const ZipDirectory& directory, std::string& problem) {
    const std::string damaged = notAnArchive(zipFaultWords(ZipFault::directoryDamaged));
    ZipDirectoryWalk walk(source, directory);
    std::string local;
    for (std::uint64_t k = 0; k < directory.entries; ++k) {
        ZipEntry entry;
        ZipFault fault;
        if (!walk.next(entry, fault)) return failWith(problem, damaged);
        // A Zip64 entry keeps its true offset in an extra field; its header is not looked up.
        if (entry.localOffset != 0xFFFFFFFF &&
            (entry.localOffset + 4ull > directory.offset || !zipRead(source, entry.localOffset, 4, local) ||
             local != localSignature))
            return failWith(problem, notAnArchive("an entry's local header is missing"));
    }
    if (walk.left() != 0) return failWith(problem, damaged);
    return true;
}

// The records worth trying, best first: the one whose comment reaches exactly to the end
// of the file, then one followed by other bytes (they are dropped with the old comment).
std::vector<ZipEndRecord> candidates(const ZipTail& tail) {
    std::vector<ZipEndRecord> exact, inside;
    for (auto record = tail.records.rbegin(); record != tail.records.rend(); ++record) {
        if (record->reach == ZipReach::fileEnd) exact.push_back(*record);
        else if (record->reach == ZipReach::beforeEnd) inside.push_back(*record);
    }
    exact.insert(exact.end(), inside.begin(), inside.end());
    if (exact.size() > maxCandidates) exact.resize(maxCandidates);
    return exact;
}

}  // namespace

bool readEndRecord(int fd, std::uint64_t size, EndRecord& end, std::string& problem) {
    if (size == 0) return failWith(problem, "an empty file, not a ZIP archive");
    if (size < zipEndLength) return failWith(problem, notAnArchive("too short"));
    int readError = 0;
    const ZipSource source = sourceOf(fd, size, readError);
    ZipTail tail;
    ZipFault fault;
    if (!readZipTail(source, zipEndSearch, tail, fault))
        return failWith(problem, std::string("cannot be read: ") + std::strerror(readError));
    const std::vector<ZipEndRecord> tried = candidates(tail);
    if (tried.empty()) return failWith(problem, notAnArchive("no end record"));
    for (const ZipEndRecord& record : tried) {
        ZipDirectory directory;
        if (directoryFigures(source, tail, record, directory, problem) && checkDirectory(source, directory, problem)) {
            end.offset = record.offset;
            end.fixedPart = std::string(zipEndBytes(tail, record).substr(0, 20));
            return true;
        }
    }
    return false;
}

/*
 * Finds the end record of a ZIP archive through an open descriptor and checks that it belongs to a
 * complete directory, so that the caller can cut the file there. readEndRecord collects candidates
 * from the file's last bytes. For each one directoryFigures works out where the directory lies,
 * and checkDirectory walks its entries through DirectoryReader. The first candidate to pass both
 * fills in the result. Reads name their own offsets, so the descriptor's position plays no part.
 */
#include "zip_end_record.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

constexpr std::size_t endLength = 22;            // end record without the comment
constexpr std::size_t maxComment = 65535;
constexpr std::size_t locatorLength = 20;        // the Zip64 end record's locator
constexpr std::size_t zip64EndLength = 56;
constexpr std::size_t entryLength = 46;          // central directory entry, fixed part
constexpr std::string_view endSignature("PK\x05\x06", 4);
constexpr std::string_view locatorSignature("PK\x06\x07", 4);
constexpr std::string_view zip64EndSignature("PK\x06\x06", 4);
constexpr std::string_view entrySignature("PK\x01\x02", 4);
constexpr std::string_view localSignature("PK\x03\x04", 4);
// Candidate end records tried, from the file's end backwards.
constexpr int maxCandidates = 4;

// Works from the highest byte down: 2C 01 with width 2 gives 1, then 1 * 256 + 44 = 300. The cast
// keeps bytes from 0x80 up from being sign-extended over the higher bits. The caller makes sure
// that at + width lies inside bytes.
std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t k = width; k-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}

// Fills out completely or returns false, also when the file ends early. pread may deliver less
// than asked, so the loop goes on from done.
bool readAt(int fd, std::uint64_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t done = 0;
    while (done < length) {
        ssize_t got = pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The central directory, read front to back through one block.
class DirectoryReader {
public:
    DirectoryReader(int fd, std::uint64_t start, std::uint64_t length)
        : fd_(fd), next_(start), left_(length) {}

    // The next `length` bytes of the directory, or false when it ends first.
    bool take(std::size_t length, std::string_view& out) {
        if (length > left_) return false;
        if (block_.size() - used_ < length) {
            // This moves or overwrites the bytes behind earlier views, so a view from take is good
            // only until the next call.
            block_.erase(0, used_);
            used_ = 0;
            // left_ still counts the bytes waiting in block_, so the difference is what remains in
            // the file. Reading at least length bytes of it, or all of it, makes block_ long
            // enough for the view below.
            std::uint64_t unread = left_ - block_.size();
            std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(std::max<std::size_t>(length, 1 << 16), unread));
            std::string more;
            if (want > 0 && !readAt(fd_, next_, want, more)) return false;
            next_ += want;
            block_ += more;
        }
        out = std::string_view(block_).substr(used_, length);
        used_ += length;
        left_ -= length;
        return true;
    }
    std::uint64_t left() const { return left_; }

private:
    int fd_;
    // File offset just after the last byte put into block_.
    std::uint64_t next_;
    std::uint64_t left_;       // directory bytes not yet taken
    std::string block_;
    // Bytes at the front of block_ that were already handed out.
    std::size_t used_ = 0;
};

struct Directory {
    std::uint64_t entries = 0, size = 0, offset = 0;
};

bool failWith(std::string& problem, const std::string& reason) {
    problem = reason;
    return false;
}

// The directory's figures from the end record, or from the Zip64 end record before it.
bool directoryFigures(int fd, std::uint64_t at, std::string_view record, Directory& directory,
                      std::uint64_t& directoryEnd, std::string& problem) {
    std::uint64_t disk = little(record, 4, 2), directoryDisk = little(record, 6, 2);
    std::uint64_t onDisk = little(record, 8, 2);
    directory = {little(record, 10, 2), little(record, 12, 4), little(record, 16, 4)};
    directoryEnd = at;
    std::string locator;
    if (at >= locatorLength && readAt(fd, at - locatorLength, locatorLength, locator) &&
        locator.compare(0, 4, locatorSignature) == 0) {
        std::uint64_t zip64At = little(locator, 8, 8);
        std::string zip64;
        // The Zip64 record must fit before the locator: with at = 200 it starts at 200 - 20 - 56 =
        // 124 or earlier. The comparison of at with 76 comes first because the subtraction would
        // otherwise wrap.
        if (little(locator, 16, 4) > 1 || at < locatorLength + zip64EndLength ||
            zip64At > at - locatorLength - zip64EndLength ||
            !readAt(fd, zip64At, zip64EndLength, zip64) || zip64.compare(0, 4, zip64EndSignature) != 0)
            return failWith(problem, "not a ZIP archive (its Zip64 end record is damaged)");
        disk = little(zip64, 16, 4);
        directoryDisk = little(zip64, 20, 4);
        onDisk = little(zip64, 24, 8);
        directory = {little(zip64, 32, 8), little(zip64, 40, 8), little(zip64, 48, 8)};
        directoryEnd = zip64At;
    }
    if (disk != 0 || directoryDisk != 0 || onDisk != directory.entries)
        return failWith(problem, "an archive split over several disks is not supported");
    // The directory must end exactly at directoryEnd: offset 100 and size 60 pass only when that
    // is 160. The offset is compared first so that the subtraction cannot wrap.
    if (directory.offset > directoryEnd || directory.size != directoryEnd - directory.offset)
        return failWith(problem, "not a ZIP archive (its central directory is not where its end record says)");
    if (directory.entries == 0)
        return failWith(problem, "holds no files; an archive without files is left as it is");
    return true;
}

// Every entry of the directory in place, the directory exactly as long as they are.
bool checkDirectory(int fd, const Directory& directory, std::string& problem) {
    const std::string damaged = "not a ZIP archive (its central directory is damaged)";
    DirectoryReader reader(fd, directory.offset, directory.size);
    std::string local;
    for (std::uint64_t k = 0; k < directory.entries; ++k) {
        std::string_view entry, variable;
        if (!reader.take(entryLength, entry) || entry.substr(0, 4) != entrySignature)
            return failWith(problem, damaged);
        // Name, extra field and comment can add up to 196,605 bytes, more than the usual
        // 65,536-byte read, which is why take reads more when asked for more.
        std::size_t rest = static_cast<std::size_t>(little(entry, 28, 2) + little(entry, 30, 2) +
                                                    little(entry, 32, 2));
        // Read before the next take, which can leave entry dangling.
        std::uint64_t localAt = little(entry, 42, 4);
        if (!reader.take(rest, variable)) return failWith(problem, damaged);
        // A Zip64 entry keeps its true offset in an extra field; its header is not looked up.
        if (localAt != 0xFFFFFFFF &&
            (localAt + 4 > directory.offset || !readAt(fd, localAt, 4, local) || local != localSignature))
            return failWith(problem, "not a ZIP archive (an entry's local header is missing)");
    }
    // Bytes left over mean that the entry count and the directory's size disagree.
    if (reader.left() != 0) return failWith(problem, damaged);
    return true;
}

}  // namespace

bool readEndRecord(int fd, std::uint64_t size, EndRecord& end, std::string& problem) {
    if (size == 0) return failWith(problem, "an empty file, not a ZIP archive");
    if (size < endLength) return failWith(problem, "not a ZIP archive (too short)");
    // The comment's length has two bytes, so a record that ends the file starts at most 22 +
    // 65,535 = 65,557 bytes before its end.
    std::size_t tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, endLength + maxComment));
    std::uint64_t tailAt = size - tailLength;
    std::string tail;
    if (!readAt(fd, tailAt, tailLength, tail))
        return failWith(problem, std::string("cannot be read: ") + std::strerror(errno));

    // The record whose comment reaches exactly to the end of the file comes first; one
    // followed by other bytes only after it (they are dropped with the old comment).
    std::vector<std::size_t> exact, inside;
    // Starts at the last place where 22 bytes fit, so the length field at at + 20 is inside tail.
    // Going backwards puts the match nearest the end first in each list.
    for (std::size_t at = tailLength - endLength + 1; at-- > 0;) {
        if (tail.compare(at, 4, endSignature) != 0) continue;
        // A match at 100 with a 5-byte comment reaches 127. A match that reaches past the end of
        // the file goes into neither list.
        std::size_t reach = at + endLength + static_cast<std::size_t>(little(tail, at + 20, 2));
        if (reach == tailLength) exact.push_back(at);
        else if (reach < tailLength) inside.push_back(at);
    }
    exact.insert(exact.end(), inside.begin(), inside.end());
    if (exact.empty()) return failWith(problem, "not a ZIP archive (no end record)");
    // Each candidate can cost a walk through a whole directory, so their number is limited.
    if (exact.size() > maxCandidates) exact.resize(maxCandidates);
    for (std::size_t at : exact) {
        Directory directory;
        std::uint64_t directoryEnd = 0;
        std::string_view record = std::string_view(tail).substr(at, endLength);
        if (directoryFigures(fd, tailAt + at, record, directory, directoryEnd, problem) &&
            checkDirectory(fd, directory, problem)) {
            // This is the plain end record even with Zip64, so the Zip64 record and its locator
            // stay among the bytes that are kept.
            end.offset = tailAt + at;
            // Stops before the comment's length, which newEnd in main.cpp adds.
            end.fixedPart = std::string(record.substr(0, 20));
            return true;
        }
    }
    // problem now holds the reason for the last candidate tried, and end is unchanged.
    return false;
}

// readEndRecord searches from the file's end, so it would meet these bytes in a comment before the
// real record.
bool holdsEndSignature(const std::string& comment) {
    return comment.find(endSignature) != std::string::npos;
}

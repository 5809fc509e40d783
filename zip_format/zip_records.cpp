/*
 * Finds a ZIP archive's end records and works out the central directory each one describes.
 * readZipTail loads the last bytes once and lists the candidate records; the other functions take
 * one of those records together with the same tail, since a record's file offset becomes an index
 * by subtracting the tail's offset. readZipDirectory goes back to the source only for Zip64 data.
 * Choosing between several records is left to the caller.
 */
#include "zip_records.h"

#include <algorithm>

namespace {

constexpr std::string_view endSignature("PK\x05\x06", 4);
constexpr std::string_view locatorSignature("PK\x06\x07", 4);
constexpr std::string_view zip64EndSignature("PK\x06\x06", 4);

bool failWith(ZipFault& fault, ZipFault why) {
    fault = why;
    return false;
}

// The 20 bytes before the record, from the tail when it holds them. False when there are
// none or they cannot be read.
bool locatorBytes(const ZipSource& source, const ZipTail& tail, const ZipEndRecord& record, std::string& out) {
    if (record.offset < zipLocatorLength) return false;
    const std::uint64_t at = record.offset - zipLocatorLength;
    // A locator starting before the tail is read from the source: with the tail at 100 and the
    // record at 110, it starts at 90.
    if (at >= tail.offset) {
        out.assign(tail.bytes, static_cast<std::size_t>(at - tail.offset), zipLocatorLength);
        return true;
    }
    return zipRead(source, at, zipLocatorLength, out);
}

}  // namespace

bool readZipTail(const ZipSource& source, std::uint64_t searched, ZipTail& tail, ZipFault& fault) {
    const std::uint64_t length = std::min(source.size, searched);
    tail.offset = source.size - length;
    tail.records.clear();
    if (!zipRead(source, tail.offset, static_cast<std::size_t>(length), tail.bytes))
        return failWith(fault, ZipFault::unreadable);
    const std::string_view bytes = tail.bytes;
    // Once 22 bytes no longer fit after a signature, no later one can fit either, so the search
    // ends. Stepping by one byte also finds signatures lying inside another record's comment.
    for (std::size_t at = bytes.find(endSignature); at != std::string_view::npos && at + zipEndLength <= bytes.size();
         at = bytes.find(endSignature, at + 1)) {
        ZipEndRecord record;
        record.offset = tail.offset + at;
        record.commentLength = static_cast<std::uint16_t>(zipNumber(bytes, at + 20, 2));
        // In a 30-byte tail, a record at index 0 with comment length 8 reaches 30, the file's end;
        // length 5 gives beforeEnd and 9 pastEnd.
        const std::uint64_t reach = at + zipEndLength + record.commentLength;
        record.reach = reach == bytes.size() ? ZipReach::fileEnd
                       : reach < bytes.size() ? ZipReach::beforeEnd
                                              : ZipReach::pastEnd;
        tail.records.push_back(record);
    }
    fault = ZipFault::none;
    return true;
}

std::string_view zipEndBytes(const ZipTail& tail, const ZipEndRecord& record) {
    // The view points into the tail's bytes, so it holds only while the tail lives unchanged.
    return std::string_view(tail.bytes).substr(static_cast<std::size_t>(record.offset - tail.offset), zipEndLength);
}

std::string_view zipComment(const ZipTail& tail, const ZipEndRecord& record) {
    return std::string_view(tail.bytes)
        .substr(static_cast<std::size_t>(record.offset - tail.offset) + zipEndLength, record.commentLength);
}

bool readZipDirectory(const ZipSource& source, const ZipTail& tail, const ZipEndRecord& record,
                      ZipDirectory& directory, ZipFault& fault) {
    const std::string_view end = zipEndBytes(tail, record);
    directory = {};
    directory.disk = zipNumber(end, 4, 2);
    directory.directoryDisk = zipNumber(end, 6, 2);
    directory.entriesOnDisk = zipNumber(end, 8, 2);
    directory.entries = zipNumber(end, 10, 2);
    directory.size = zipNumber(end, 12, 4);
    directory.offset = zipNumber(end, 16, 4);
    directory.recordOffset = record.offset;
    fault = ZipFault::none;

    std::string locator;
    // Without a locator, the 16-bit and 32-bit figures already set above stand as the answer.
    if (!locatorBytes(source, tail, record, locator) || locator.compare(0, 4, locatorSignature) != 0) return true;
    const std::uint64_t zip64At = zipNumber(locator, 8, 8);
    const std::uint64_t locatorAt = record.offset - zipLocatorLength;
    // The whole 56-byte record must fit before the locator: with the locator at 180, it may start
    // at 124 at the latest. Testing locatorAt first keeps the subtraction from wrapping below
    // zero.
    if (locatorAt < zip64EndLength || zip64At > locatorAt - zip64EndLength)
        return failWith(fault, ZipFault::zip64Damaged);
    std::string zip64;
    if (!zipRead(source, zip64At, zip64EndLength, zip64)) return failWith(fault, ZipFault::unreadable);
    if (zip64.compare(0, 4, zip64EndSignature) != 0) return failWith(fault, ZipFault::zip64Damaged);
    directory.zip64 = true;
    directory.disks = zipNumber(locator, 16, 4);
    directory.disk = zipNumber(zip64, 16, 4);
    directory.directoryDisk = zipNumber(zip64, 20, 4);
    directory.entriesOnDisk = zipNumber(zip64, 24, 8);
    directory.entries = zipNumber(zip64, 32, 8);
    directory.size = zipNumber(zip64, 40, 8);
    directory.offset = zipNumber(zip64, 48, 8);
    directory.recordOffset = zip64At;
    return true;
}

bool holdsZipEndSignature(std::string_view text) {
    return text.find(endSignature) != std::string_view::npos;
}

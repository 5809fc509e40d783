// The end of a ZIP archive: the end records in its last bytes, and the central directory
// each of them gives (through the Zip64 end record where a Zip64 locator stands just
// before it). Every offset and length taken from the file is checked against the file
// before anything is read there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zip_source.h"

inline constexpr std::size_t zipEndLength = 22;    // the end record without its comment
inline constexpr std::size_t zipLongestComment = 65535;
// The last bytes of an archive that hold any end record whose comment ends with the file.
inline constexpr std::uint64_t zipEndSearch = zipEndLength + zipLongestComment;
inline constexpr std::size_t zipLocatorLength = 20;
inline constexpr std::size_t zip64EndLength = 56;   // the Zip64 end record without its extensible data

// Where an end record's comment, as long as the record says, ends.
enum class ZipReach { fileEnd, beforeEnd, pastEnd };

struct ZipEndRecord {
    std::uint64_t offset = 0;          // of its signature, in the file
    std::uint16_t commentLength = 0;
    ZipReach reach = ZipReach::fileEnd;
};

// The last bytes of an archive and the end records among them.
struct ZipTail {
    std::uint64_t offset = 0;                // where `bytes` start in the file
    std::string bytes;
    std::vector<ZipEndRecord> records;       // every signature with its 22 bytes in `bytes`, front to back
};

// The central directory as an end record, or the Zip64 end record, gives it.
struct ZipDirectory {
    std::uint64_t entries = 0;           // on all disks
    std::uint64_t size = 0;              // in bytes
    std::uint64_t offset = 0;            // of its first entry
    std::uint64_t disk = 0;              // the number of the disk holding the record
    std::uint64_t directoryDisk = 0;     // the disk where the directory starts
    std::uint64_t entriesOnDisk = 0;
    bool zip64 = false;                  // the figures are the Zip64 end record's
    std::uint64_t disks = 1;             // of a Zip64 archive, the disks its locator counts
    std::uint64_t recordOffset = 0;      // where the record giving the figures starts
};

// Reads the last `searched` bytes of the archive (all of a shorter one) and finds every end
// record whose fixed part lies in them. False, with the fault, when they cannot be read.
bool readZipTail(const ZipSource& source, std::uint64_t searched, ZipTail& tail, ZipFault& fault);

// The 22 bytes of the record, up to its comment.
std::string_view zipEndBytes(const ZipTail& tail, const ZipEndRecord& record);
// The record's comment, cut at the end of the file.
std::string_view zipComment(const ZipTail& tail, const ZipEndRecord& record);

// The central directory that `record` gives. With a Zip64 locator just before the record,
// the figures are those of the Zip64 end record it points to, which must lie before the
// locator: a locator pointing anywhere else (past the end, say) or at no Zip64 end record
// is fault zip64Damaged.
bool readZipDirectory(const ZipSource& source, const ZipTail& tail, const ZipEndRecord& record,
                      ZipDirectory& directory, ZipFault& fault);

// True when the text holds the end record's signature, which some readers would take for
// the end record itself were it in a comment.
bool holdsZipEndSignature(std::string_view text);

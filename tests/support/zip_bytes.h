// ZIP archives made byte by byte: the records of an archive's end for the tests of the
// ZIP reader and of SORTDESK, stored members for the reader's tests, and a source over
// them in memory that keeps every read asked of it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zip_source.h"

namespace zip_bytes {

inline void put(std::string& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

struct Member {
    std::string name;
    std::string data;
    std::string extra = "";
    std::string comment = "";
};

// The central directory entry of a stored member whose local header is at `offset`.
inline std::string entry(const Member& m, std::uint32_t offset) {
    std::string out;
    put(out, 0x02014b50, 4); put(out, 0x031E, 2); put(out, 20, 2); put(out, 0, 2); put(out, 0, 2);
    put(out, 0x6A8E, 2); put(out, 0x5D95, 2); put(out, 0x12345678, 4);
    put(out, m.data.size(), 4); put(out, m.data.size(), 4);
    put(out, m.name.size(), 2); put(out, m.extra.size(), 2); put(out, m.comment.size(), 2);
    put(out, 0, 2); put(out, 1, 2); put(out, 0x81A40000u, 4); put(out, offset, 4);
    return out + m.name + m.extra + m.comment;
}

// The end record of a directory of `entries` entries, `size` bytes at `offset`.
inline std::string endRecord(std::uint64_t entries, std::uint64_t size, std::uint64_t offset,
                             const std::string& comment = "") {
    std::string out;
    put(out, 0x06054b50, 4); put(out, 0, 2); put(out, 0, 2); put(out, entries, 2); put(out, entries, 2);
    put(out, size, 4); put(out, offset, 4); put(out, comment.size(), 2);
    return out + comment;
}

inline std::string zip64End(std::uint64_t entries, std::uint64_t size, std::uint64_t offset) {
    std::string out;
    put(out, 0x06064b50, 4); put(out, 44, 8); put(out, 45, 2); put(out, 45, 2); put(out, 0, 4); put(out, 0, 4);
    put(out, entries, 8); put(out, entries, 8); put(out, size, 8); put(out, offset, 8);
    return out;
}

inline std::string locator(std::uint64_t zip64At, std::uint32_t disks = 1) {
    std::string out;
    put(out, 0x07064b50, 4); put(out, 0, 4); put(out, zip64At, 8); put(out, disks, 4);
    return out;
}

// Stored members (local headers, data), then their central directory.
struct Archive {
    std::string bytes;            // up to the end of the central directory
    std::uint64_t directoryOffset = 0, directorySize = 0, entries = 0;
};

inline Archive members(const std::vector<Member>& list) {
    Archive a;
    std::string central;
    for (const Member& m : list) {
        const auto offset = static_cast<std::uint32_t>(a.bytes.size());
        put(a.bytes, 0x04034b50, 4); put(a.bytes, 20, 2); put(a.bytes, 0, 8); put(a.bytes, 0x12345678, 4);
        put(a.bytes, m.data.size(), 4); put(a.bytes, m.data.size(), 4); put(a.bytes, m.name.size(), 2);
        put(a.bytes, 0, 2);
        a.bytes += m.name + m.data;
        central += entry(m, offset);
    }
    a.directoryOffset = a.bytes.size();
    a.directorySize = central.size();
    a.entries = list.size();
    a.bytes += central;
    return a;
}

// A plain archive of the members, its end record holding `comment`.
inline std::string plain(const std::vector<Member>& list, const std::string& comment = "") {
    const Archive a = members(list);
    return a.bytes + endRecord(a.entries, a.directorySize, a.directoryOffset, comment);
}

// The same with a Zip64 end record and its locator, the end record's figures all ones.
inline std::string wide(const std::vector<Member>& list) {
    const Archive a = members(list);
    const std::uint64_t zip64At = a.bytes.size();
    return a.bytes + zip64End(a.entries, a.directorySize, a.directoryOffset) + locator(zip64At) +
           endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
}

struct Read {
    std::uint64_t offset;
    std::size_t length;
};

// The bytes as a source; every read is kept, and those starting before `failBefore` fail.
struct MemoryFile {
    explicit MemoryFile(std::string contents) : bytes(std::move(contents)) {}

    std::string bytes;
    std::vector<Read> reads;
    std::uint64_t failBefore = 0;

    ZipSource source() {
        return {bytes.size(), [this](std::uint64_t offset, std::size_t length, std::string& out) {
                    reads.push_back({offset, length});
                    if (offset < failBefore || offset > bytes.size() || length > bytes.size() - offset)
                        return false;
                    out = bytes.substr(offset, length);
                    return true;
                }};
    }
    // True when no read reached past the end of the bytes.
    bool readInside() const {
        for (const Read& r : reads)
            if (r.offset > bytes.size() || r.length > bytes.size() - r.offset) return false;
        return true;
    }
};

}  // namespace zip_bytes

// The entries of a central directory, read front to back through one block of the file,
// each within the directory's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zip_records.h"
#include "zip_source.h"

inline constexpr std::size_t zipEntryLength = 46;   // an entry without its name, extra field and comment

// One entry as the directory holds it. A 32-bit size or offset of all ones stands for
// the value of the entry's Zip64 extra field.
struct ZipEntry {
    std::uint16_t madeBy = 0, needed = 0, flags = 0, method = 0, time = 0, date = 0;
    std::uint32_t crc = 0, compressedSize = 0, size = 0;
    std::uint16_t firstDisk = 0, internalAttributes = 0;
    std::uint32_t externalAttributes = 0, localOffset = 0;
    std::string_view name, extra, comment;   // valid until the next entry is read
};

class ZipDirectoryWalk {
public:
    // The source must outlive the walk.
    ZipDirectoryWalk(const ZipSource& source, const ZipDirectory& directory);

    // The next entry. False at the end of the directory (fault none), or with the fault
    // that ends the walk: the directory reaches outside the file, an entry lacks its
    // signature or runs past the directory's end, the source fails.
    bool next(ZipEntry& entry, ZipFault& fault);

    // The directory's bytes not yet read.
    std::uint64_t left() const { return left_; }

private:
    bool take(std::size_t length, std::string_view& out, ZipFault& fault);

    const ZipSource& source_;
    std::uint64_t next_;        // where the block's next bytes come from
    std::uint64_t left_;
    bool outside_;
    std::string block_;
    std::size_t used_ = 0;      // bytes of the block already taken
};

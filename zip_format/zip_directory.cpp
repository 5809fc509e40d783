/*
 * Walks a central directory entry by entry while holding only a block of it in memory. Each call
 * of next takes the fixed bytes, checks their signature, then takes the name, extra field and
 * comment whose lengths they give. Both parts go through take, which refills the block when it
 * runs short and lowers the count of bytes left. That count ends the walk; the directory's own
 * number of entries is not consulted.
 */
#include "zip_directory.h"

#include <algorithm>

namespace {

constexpr std::string_view entrySignature("PK\x01\x02", 4);
constexpr std::size_t blockLength = 1 << 16;

template <typename Number>
Number field(std::string_view bytes, std::size_t at) {
    return static_cast<Number>(zipNumber(bytes, at, sizeof(Number)));
}

}  // namespace

// The size is compared with what the file holds after the offset, because a sum could wrap: offset
// 100 plus size 2^64 - 1 would give 99. The first test keeps the subtraction from wrapping.
ZipDirectoryWalk::ZipDirectoryWalk(const ZipSource& source, const ZipDirectory& directory)
    : source_(source), next_(directory.offset), left_(directory.size),
      outside_(directory.offset > source.size || directory.size > source.size - directory.offset) {}

bool ZipDirectoryWalk::take(std::size_t length, std::string_view& out, ZipFault& fault) {
    if (length > left_) {
        fault = ZipFault::directoryDamaged;
        return false;
    }
    if (block_.size() - used_ < length) {
        // Untaken bytes move to the front, so an entry may lie across two reads; views handed out
        // earlier become invalid.
        block_.erase(0, used_);
        used_ = 0;
        const std::uint64_t unread = left_ - block_.size();
        // One read is enough, as length is at most left_. The larger of the two lengths is needed
        // because a name, extra field and comment can reach 196605 bytes together, three times a
        // block.
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(length, blockLength), unread));
        std::string more;
        if (!zipRead(source_, next_, want, more)) {
            fault = ZipFault::unreadable;
            return false;
        }
        next_ += want;
        block_ += more;
    }
    out = std::string_view(block_).substr(used_, length);
    used_ += length;
    left_ -= length;
    return true;
}

bool ZipDirectoryWalk::next(ZipEntry& entry, ZipFault& fault) {
    fault = ZipFault::none;
    if (outside_) {
        fault = ZipFault::directoryOutside;
        return false;
    }
    if (left_ == 0) return false;
    std::string_view fixed, variable;
    if (!take(zipEntryLength, fixed, fault)) return false;
    if (fixed.substr(0, 4) != entrySignature) {
        fault = ZipFault::directoryDamaged;
        return false;
    }
    entry = {};
    entry.madeBy = field<std::uint16_t>(fixed, 4);
    entry.needed = field<std::uint16_t>(fixed, 6);
    entry.flags = field<std::uint16_t>(fixed, 8);
    entry.method = field<std::uint16_t>(fixed, 10);
    entry.time = field<std::uint16_t>(fixed, 12);
    entry.date = field<std::uint16_t>(fixed, 14);
    entry.crc = field<std::uint32_t>(fixed, 16);
    entry.compressedSize = field<std::uint32_t>(fixed, 20);
    entry.size = field<std::uint32_t>(fixed, 24);
    const std::size_t nameLength = field<std::uint16_t>(fixed, 28);
    const std::size_t extraLength = field<std::uint16_t>(fixed, 30);
    const std::size_t commentLength = field<std::uint16_t>(fixed, 32);
    entry.firstDisk = field<std::uint16_t>(fixed, 34);
    entry.internalAttributes = field<std::uint16_t>(fixed, 36);
    entry.externalAttributes = field<std::uint32_t>(fixed, 38);
    entry.localOffset = field<std::uint32_t>(fixed, 42);
    // The fixed part's bytes may move in the block now; its fields are read.
    if (!take(nameLength + extraLength + commentLength, variable, fault)) return false;
    entry.name = variable.substr(0, nameLength);
    entry.extra = variable.substr(nameLength, extraLength);
    entry.comment = variable.substr(nameLength + extraLength);
    return true;
}

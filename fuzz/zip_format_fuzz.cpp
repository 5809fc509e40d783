// The ZIP reader (zip_format) over arbitrary files: the input is the whole archive, read
// from memory through a source that fails the run on any read outside the file. Every end
// record of the tail (the whole tail, and a short one whose records need their Zip64
// locators read from before it), their central directories, and a walk over the first
// few. Checked besides: records lie inside the file in order with their signature and the
// reach their comment gives; a Zip64 end record lies before its locator; a walk ends,
// takes no more entries than the directory's bytes can hold, and each inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "zip_directory.h"
#include "zip_records.h"

namespace {

void checkWalk(const ZipSource& source, const ZipDirectory& directory) {
    const bool inside = directory.offset <= source.size && directory.size <= source.size - directory.offset;
    ZipDirectoryWalk walk(source, directory);
    ZipEntry entry;
    ZipFault fault;
    std::uint64_t entries = 0;
    while (walk.next(entry, fault)) {
        ++entries;
        if (entries > directory.size / zipEntryLength) fuzz_fail("more entries than the directory's bytes hold");
        if (directory.size - walk.left() <
            zipEntryLength * entries + entry.name.size() + entry.extra.size() + entry.comment.size())
            fuzz_fail("an entry larger than the bytes taken");
    }
    if (!inside && fault != ZipFault::directoryOutside) fuzz_fail("a directory outside the file walked");
    if (inside && fault == ZipFault::directoryOutside) fuzz_fail("a directory inside the file refused");
    if (fault == ZipFault::none && walk.left() != 0) fuzz_fail("a walk that ended early without a fault");
    if (fault == ZipFault::unreadable) fuzz_fail("a memory file that could not be read");
}

void checkTail(const ZipSource& source, std::string_view file, std::uint64_t searched) {
    ZipTail tail;
    ZipFault fault;
    if (!readZipTail(source, searched, tail, fault)) fuzz_fail("the tail of a memory file not read");
    if (tail.bytes.size() != std::min<std::uint64_t>(file.size(), searched) ||
        tail.offset + tail.bytes.size() != file.size())
        fuzz_fail("a tail that is not the file's last bytes");
    std::uint64_t previous = 0;
    int walked = 0;
    for (std::size_t k = 0; k < tail.records.size(); ++k) {
        const ZipEndRecord& record = tail.records[k];
        if (record.offset < tail.offset || record.offset + zipEndLength > file.size() ||
            file.substr(record.offset, 4) != std::string_view("PK\x05\x06", 4))
            fuzz_fail("an end record outside the tail or without its signature");
        if (k > 0 && record.offset <= previous) fuzz_fail("end records out of order");
        previous = record.offset;
        const std::uint64_t reach = record.offset + zipEndLength + record.commentLength;
        const ZipReach expected = reach == file.size() ? ZipReach::fileEnd
                                  : reach < file.size() ? ZipReach::beforeEnd
                                                        : ZipReach::pastEnd;
        if (record.reach != expected) fuzz_fail("the wrong reach of a comment");
        if (zipComment(tail, record) != file.substr(record.offset + zipEndLength, record.commentLength))
            fuzz_fail("a comment that is not the bytes after the record");

        ZipDirectory directory;
        if (!readZipDirectory(source, tail, record, directory, fault)) {
            if (fault != ZipFault::zip64Damaged) fuzz_fail("a memory file failing other than a damaged Zip64 record");
            continue;
        }
        if (directory.zip64 ? directory.recordOffset + zip64EndLength + zipLocatorLength > record.offset ||
                                  file.substr(directory.recordOffset, 4) != std::string_view("PK\x06\x06", 4)
                            : directory.recordOffset != record.offset)
            fuzz_fail("figures from a record not in its place");
        if (walked++ < 4) checkWalk(source, directory);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const ZipSource source{size, [file](std::uint64_t offset, std::size_t length, std::string& out) {
                               if (offset > file.size() || length > file.size() - offset)
                                   fuzz_fail("a read outside the file");
                               out.assign(file.substr(offset, length));
                               return true;
                           }};
    checkTail(source, file, zipEndSearch);
    checkTail(source, file, zipEndLength + (size > 0 ? data[0] : 0));
    return 0;
}

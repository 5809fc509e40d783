// The walk over a central directory: every entry's fields, name, extra field and comment;
// a directory larger than the block it is read through; directories that reach outside
// the file, entries without their signature or cut off, a source that fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zip_bytes.h"
#include "zip_directory.h"

namespace {

using namespace zip_bytes;

// Takes the figures straight from the built archive, so the walk is tested without first finding
// an end record.
ZipDirectory directoryOf(const Archive& a) {
    ZipDirectory directory;
    directory.entries = a.entries;
    directory.size = a.directorySize;
    directory.offset = a.directoryOffset;
    return directory;
}

// The names walked, and the fault that ended the walk.
std::vector<std::string> walked(MemoryFile& file, const ZipDirectory& directory, ZipFault& fault) {
    // The source is a named local because the walk keeps a reference to it; a temporary would be
    // gone before the first read.
    const ZipSource source = file.source();
    ZipDirectoryWalk walk(source, directory);
    std::vector<std::string> names;
    ZipEntry entry;
    while (walk.next(entry, fault)) names.emplace_back(entry.name);
    return names;
}

TEST(ZipDirectory, EveryEntryWithItsFields) {
    // The length 9 is spelled out because the literal holds zero bytes; built from the pointer
    // alone, the string would end after its third byte.
    const std::string extra("UT\x05\x00\x01\x00\x00\x00\x00", 9);
    const std::vector<Member> list{{"README.TXT", "Read me first.\r\n", extra, "first"},
                                   {"LEVELS/", ""},
                                   {"GAME.EXE", std::string(3000, 'g')}};
    const Archive a = members(list);
    MemoryFile file{a.bytes + endRecord(a.entries, a.directorySize, a.directoryOffset)};
    const ZipSource source = file.source();
    ZipDirectoryWalk walk(source, directoryOf(a));
    ZipEntry entry;
    // Starts as a fault so that the check for none after the first entry proves that next resets
    // it.
    ZipFault fault = ZipFault::unreadable;
    ASSERT_TRUE(walk.next(entry, fault));
    EXPECT_EQ(fault, ZipFault::none);
    EXPECT_EQ(entry.name, "README.TXT");
    EXPECT_EQ(entry.extra, extra);
    EXPECT_EQ(entry.comment, "first");
    EXPECT_EQ(entry.madeBy, 0x031E);
    EXPECT_EQ(entry.needed, 20);
    EXPECT_EQ(entry.method, 0);
    EXPECT_EQ(entry.time, 0x6A8E);
    EXPECT_EQ(entry.date, 0x5D95);
    EXPECT_EQ(entry.crc, 0x12345678u);
    EXPECT_EQ(entry.size, 16u);
    EXPECT_EQ(entry.compressedSize, 16u);
    EXPECT_EQ(entry.internalAttributes, 1);
    EXPECT_EQ(entry.externalAttributes, 0x81A40000u);
    EXPECT_EQ(entry.localOffset, 0u);
    ASSERT_TRUE(walk.next(entry, fault));
    EXPECT_EQ(entry.name, "LEVELS/");
    // The second member starts after the first one's local header of 30 bytes, its name of 10 and
    // its data of 16, so at 56.
    EXPECT_EQ(entry.localOffset, 30u + 10 + 16);
    ASSERT_TRUE(walk.next(entry, fault));
    EXPECT_EQ(entry.name, "GAME.EXE");
    EXPECT_EQ(entry.size, 3000u);
    // With no bytes left, the next call must return false with fault none, which is how a caller
    // tells the directory's end from damage.
    EXPECT_EQ(walk.left(), 0u);
    EXPECT_FALSE(walk.next(entry, fault));
    EXPECT_EQ(fault, ZipFault::none);
}

TEST(ZipDirectory, ALargeDirectoryIsReadThroughOneBlock) {
    std::vector<Member> list;
    for (int k = 0; k < 3000; ++k) list.push_back({"FOLDER/FILE" + std::to_string(k) + ".DAT", "d", "", "c"});
    const Archive a = members(list);
    // The entries come to 196890 bytes: 3000 times 46 fixed bytes, 15 for the constant part of the
    // name and 1 of comment, plus 10890 digits. That is just over three blocks (196608), so the
    // walk must refill its block three times, with entries lying across the joins.
    ASSERT_GT(a.directorySize, 3u << 16);
    MemoryFile file{a.bytes};
    ZipFault fault;
    const std::vector<std::string> names = walked(file, directoryOf(a), fault);
    EXPECT_EQ(fault, ZipFault::none);
    ASSERT_EQ(names.size(), 3000u);
    EXPECT_EQ(names[2999], "FOLDER/FILE2999.DAT");
    // The bound holds because these names and comments are short; a name, extra field and comment
    // longer together than a block would be fetched in one larger read.
    for (const Read& read : file.reads) EXPECT_LE(read.length, 1u << 16);
    EXPECT_TRUE(file.readInside());
}

TEST(ZipDirectory, AWalkEndsAtTheFaultThatStopsIt) {
    const std::vector<Member> list{{"ONE.TXT", "1"}, {"TWO.TXT", "2"}};
    const Archive a = members(list);
    // The first entry takes 46 fixed bytes and the 7 of ONE.TXT, with no extra field or comment.
    const std::size_t second = a.directoryOffset + 46 + 7;   // the second entry
    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t offset, size;
        ZipFault fault;
        std::vector<std::string> names;
    };
    std::string unsigned_ = a.bytes;
    // Spoils the third byte of the signature, which is checked before any other field is used.
    unsigned_[second + 2] = 'X';
    std::string longName = a.bytes;
    // Changes the low byte of the name's length. Only the 7 bytes of TWO.TXT remain after the
    // fixed part, so a request for 64 is refused without a read.
    longName[second + 28] = '\x40';   // a name of 64 bytes, past the directory's end
    // The names are those walked before the fault, since entries already given stand. The first
    // case is outside although its size is 0, as its offset alone lies beyond the end. In the last
    // but one, the file grows by the same 4 bytes as the directory, so the directory is inside but
    // cannot supply another 46.
    const std::vector<Case> cases{
        {"a directory past the end", a.bytes, a.bytes.size() + 1, 0, ZipFault::directoryOutside, {}},
        {"a directory running past the end", a.bytes, a.directoryOffset, a.directorySize + 1,
         ZipFault::directoryOutside, {}},
        {"a directory of 2^64 - 1 bytes", a.bytes, a.directoryOffset, UINT64_MAX, ZipFault::directoryOutside, {}},
        {"an entry without its signature", unsigned_, a.directoryOffset, a.directorySize,
         ZipFault::directoryDamaged, {"ONE.TXT"}},
        {"a name past the directory's end", longName, a.directoryOffset, a.directorySize,
         ZipFault::directoryDamaged, {"ONE.TXT"}},
        {"bytes too few for another entry", a.bytes + "PK\x01\x02", a.directoryOffset, a.directorySize + 4,
         ZipFault::directoryDamaged, {"ONE.TXT", "TWO.TXT"}},
        {"an empty directory", a.bytes, a.directoryOffset, 0, ZipFault::none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile file{c.bytes};
        // The number of entries stays unset here: the walk goes by the directory's bytes alone.
        ZipDirectory directory;
        directory.offset = c.offset;
        directory.size = c.size;
        ZipFault fault;
        EXPECT_EQ(walked(file, directory, fault), c.names);
        EXPECT_EQ(fault, c.fault);
        EXPECT_TRUE(file.readInside());
    }
    MemoryFile failing{a.bytes};
    // Every read begins below this offset, so the first one fails and no name is given.
    failing.failBefore = UINT64_MAX;
    ZipFault fault;
    EXPECT_TRUE(walked(failing, directoryOf(a), fault).empty());
    EXPECT_EQ(fault, ZipFault::unreadable);
}

}  // namespace

// The end records of an archive's tail and the central directory each gives: plain and
// Zip64 archives, bytes after the comment, comments running past the end, damaged Zip64
// locators, a tail too short to hold the locator, a source that fails. Nothing is ever
// read outside the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zip_bytes.h"
#include "zip_records.h"

namespace {

using namespace zip_bytes;

const std::vector<Member> two{{"README.TXT", "Read me first.\r\n"}, {"TOOLS.EXE", std::string(300, 'x')}};

// What both reading steps gave. The fault is shared, so the second step's result replaces the
// first's; read stays false when there was no record to take a directory from.
struct Found {
    ZipTail tail;
    ZipDirectory directory;
    ZipFault fault = ZipFault::none;
    bool read = false;
};

// The tail's last record and its directory.
Found lastRecord(MemoryFile& file, std::uint64_t searched = zipEndSearch) {
    Found found;
    const ZipSource source = file.source();
    EXPECT_TRUE(readZipTail(source, searched, found.tail, found.fault));
    // An EXPECT lets the function go on, so the return below is needed: back() on an empty vector
    // is undefined.
    EXPECT_FALSE(found.tail.records.empty());
    if (found.tail.records.empty()) return found;
    found.read = readZipDirectory(source, found.tail, found.tail.records.back(), found.directory, found.fault);
    return found;
}

TEST(ZipRecords, APlainArchiveItsCommentAndDirectory) {
    MemoryFile file{plain(two, "Marshlight BBS\r\n")};
    // The same members without end records, so the length of these bytes is the offset at which
    // the first end record must stand.
    const Archive a = members(two);
    Found found = lastRecord(file);
    ASSERT_EQ(found.tail.records.size(), 1u);
    const ZipEndRecord& record = found.tail.records[0];
    EXPECT_EQ(record.offset, a.bytes.size());
    EXPECT_EQ(record.reach, ZipReach::fileEnd);
    EXPECT_EQ(zipComment(found.tail, record), "Marshlight BBS\r\n");
    // The 22 bytes are the record's fixed part; the 16 bytes of comment that follow are not among
    // them.
    EXPECT_EQ(zipEndBytes(found.tail, record), file.bytes.substr(a.bytes.size(), 22));
    ASSERT_TRUE(found.read);
    EXPECT_EQ(found.directory.entries, 2u);
    EXPECT_EQ(found.directory.entriesOnDisk, 2u);
    EXPECT_EQ(found.directory.size, a.directorySize);
    EXPECT_EQ(found.directory.offset, a.directoryOffset);
    EXPECT_FALSE(found.directory.zip64);
    // In a plain archive the directory's figures come from the end record itself; in a Zip64
    // archive this offset is that of the Zip64 end record instead.
    EXPECT_EQ(found.directory.recordOffset, record.offset);
    EXPECT_TRUE(file.readInside());
}

TEST(ZipRecords, TheReachOfEachCommentAndOnlyTheSearchedBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        std::uint64_t searched;
        std::vector<ZipReach> reaches;   // of the records found, front to back
    };
    const std::string archive = plain(two);
    std::string longer = archive;
    // Without a comment the file ends with the record's two-byte comment length, so this is its
    // low byte. It promises 9 bytes where none follow.
    longer[longer.size() - 2] = 9;   // a comment of 9 bytes where the file ends
    const std::string signature("PK\x05\x06", 4);
    // In the third case the comment has 27 bytes: 4 of text, the signature and 19 zeros. The
    // signature and the first 18 zeros form a whole record with an empty comment, which ends one
    // byte before the file does, while the outer record's comment reaches the end exactly. Both
    // are reported, since either could be the real one. In the fourth case the added signature has
    // only 3 bytes after it, too few for a record, so it counts merely as bytes after the real
    // one.
    const std::vector<Case> cases{
        {"bytes after the comment", archive + "garbage", zipEndSearch, {ZipReach::beforeEnd}},
        {"a comment longer than the file", longer, zipEndSearch, {ZipReach::pastEnd}},
        {"a signature in a comment", plain(two, "see " + signature + std::string(19, '\0')), zipEndSearch,
         {ZipReach::fileEnd, ZipReach::beforeEnd}},
        {"signatures without room for a record", archive + signature + "PK\x05", zipEndSearch,
         {ZipReach::beforeEnd}},
        {"a record before the searched bytes", archive + std::string(100, 'z'), 100, {}},
        {"the file shorter than a record", signature + "short", zipEndSearch, {}},
        {"an empty file", "", zipEndSearch, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile file{c.bytes};
        ZipTail tail;
        ZipFault fault = ZipFault::unreadable;
        ASSERT_TRUE(readZipTail(file.source(), c.searched, tail, fault));
        EXPECT_EQ(fault, ZipFault::none);
        // The tail is the last searched bytes, or the whole file when it is shorter; without the
        // minimum the subtraction would wrap.
        EXPECT_EQ(tail.bytes, c.bytes.substr(c.bytes.size() - std::min<std::uint64_t>(c.bytes.size(), c.searched)));
        std::vector<ZipReach> reaches;
        for (const ZipEndRecord& record : tail.records) reaches.push_back(record.reach);
        EXPECT_EQ(reaches, c.reaches);
        // A comment is cut at the file's end, whatever length its record claims: the one promising
        // 9 bytes must come out empty. The subtraction cannot wrap, as a record is listed only
        // when its 22 bytes fit.
        for (const ZipEndRecord& record : tail.records)
            EXPECT_LE(zipComment(tail, record).size(), c.bytes.size() - record.offset - 22);
    }
}

TEST(ZipRecords, AZip64ArchiveGivesTheZip64EndRecordsFigures) {
    MemoryFile file{wide(two)};
    const Archive a = members(two);
    // All of the tail, and a tail of the end record alone, whose locator is read apart.
    for (std::uint64_t searched : {zipEndSearch, std::uint64_t{zipEndLength}}) {
        SCOPED_TRACE(searched);
        // Both searches must give the same figures, whether or not the locator lies within the
        // tail.
        Found found = lastRecord(file, searched);
        ASSERT_TRUE(found.read);
        EXPECT_TRUE(found.directory.zip64);
        EXPECT_EQ(found.directory.entries, 2u);
        EXPECT_EQ(found.directory.size, a.directorySize);
        EXPECT_EQ(found.directory.offset, a.directoryOffset);
        // The Zip64 end record follows the directory directly, so it starts where the members'
        // bytes end.
        EXPECT_EQ(found.directory.recordOffset, a.bytes.size());
        EXPECT_EQ(found.directory.disks, 1u);
        EXPECT_EQ(found.directory.disk, 0u);
    }
    EXPECT_TRUE(file.readInside());
}

TEST(ZipRecords, ADamagedZip64LocatorIsABrokenArchive) {
    const Archive a = members(two);
    // All ones in the count, size and offset send the reader to the Zip64 end record for the real
    // values.
    const std::string end = endRecord(0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    const std::string record = zip64End(2, a.directorySize, a.directoryOffset);
    // The locator has 20 bytes and the end record 22, so the file ends at locatorAt + 42, the
    // first offset outside it.
    const std::uint64_t locatorAt = a.bytes.size() + record.size();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A Zip64 end record has at least 56 bytes, so one starting 40 before the locator would run 16
    // into it. Offset 0 lies inside the file but holds the first member's local header, so there
    // only the signature gives the damage away. In the last case the locator opens the file and
    // nothing can precede it.
    const std::vector<Case> cases{
        {"pointing past the end", a.bytes + record + locator(1ull << 40) + end},
        {"pointing just past the end", a.bytes + record + locator(locatorAt + 42) + end},
        {"pointing into the locator", a.bytes + record + locator(locatorAt - 40) + end},
        {"pointing at no Zip64 end record", a.bytes + record + locator(0) + end},
        {"too near the start for a Zip64 end record", locator(0) + end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFile file{c.bytes};
        // The tail itself still reads well, which lastRecord checks; the damage shows only when
        // the directory is asked for.
        Found found = lastRecord(file);
        EXPECT_FALSE(found.read);
        EXPECT_EQ(found.fault, ZipFault::zip64Damaged);
        EXPECT_EQ(zipFaultWords(found.fault), "its Zip64 end record is damaged");
        EXPECT_TRUE(file.readInside());
    }
}

TEST(ZipRecords, ASourceThatFailsIsUnreadable) {
    MemoryFile file{wide(two)};
    file.failBefore = UINT64_MAX;
    ZipTail tail;
    ZipFault fault = ZipFault::none;
    EXPECT_FALSE(readZipTail(file.source(), zipEndSearch, tail, fault));
    EXPECT_EQ(fault, ZipFault::unreadable);
    // The tail and the locator read, then the Zip64 end record cannot be.
    file.failBefore = file.bytes.size() - 22 - 20;
    // 42 bytes are exactly the locator and the end record, so this read begins at the first offset
    // that still works. The Zip64 end record lies before it, and its failure must be reported as
    // unreadable, not as damage.
    ASSERT_TRUE(readZipTail(file.source(), 42, tail, fault));
    ZipDirectory directory;
    EXPECT_FALSE(readZipDirectory(file.source(), tail, tail.records.back(), directory, fault));
    EXPECT_EQ(fault, ZipFault::unreadable);
}

TEST(ZipRecords, ACommentHoldingTheEndSignature) {
    EXPECT_TRUE(holdsZipEndSignature(std::string("art PK\x05\x06 more", 14)));
    // Near misses: the first three bytes followed by a space, a 6 where the 5 belongs, and a PK
    // with no more of the signature after it.
    EXPECT_FALSE(holdsZipEndSignature(std::string("PK\x05 PK\x06\x06 PK", 12)));
    EXPECT_FALSE(holdsZipEndSignature(""));
}

}  // namespace

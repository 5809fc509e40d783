// The description line store: handles, the record layout, first fit, cutting, release,
// and running out of memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "line_store.h"

namespace {

LineHandle store(const std::string& text) {
    LineHandle handle = 0;
    storeLine(handle, text);
    return handle;
}

TEST(LineStore, HandlesCountFromOneAndLinesComeBack) {
    storeReset();
    EXPECT_EQ(storeBlockCount(), 0);
    EXPECT_EQ(store("first"), 1u);
    EXPECT_EQ(storeBlockCount(), 1);
    EXPECT_EQ(store(""), 2u);
    EXPECT_EQ(store("third line"), 3u);
    EXPECT_EQ(fetchLine(1), "first");
    EXPECT_EQ(fetchLine(2), "");
    EXPECT_EQ(fetchLine(3), "third line");
    EXPECT_EQ(fetchLine(0), "");
    EXPECT_EQ(fetchLine(4), "");       // never given
    EXPECT_EQ(fetchLine(99999), "");
    // 5 + 3, 0 + 3, 10 + 3 bytes used
    EXPECT_EQ(storeBlock(0).freeBytes, storeBlockSize - 24);
    storeRelease();
}

TEST(LineStore, RecordsArePackedAsHandleLengthText) {
    storeReset();
    store("AB");
    store(std::string(300, 'x'));   // cut to 255
    const std::uint8_t* bytes = storeBlock(0).address;
    const std::vector<int> expected{1, 0, 2, 'A', 'B', 2, 0, 255, 'x'};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(bytes[i], expected[i]) << "byte " << i;
    EXPECT_EQ(storeBlock(0).freeBytes, storeBlockSize - 5 - 258);
    storeRelease();
}

TEST(LineStore, LongLinesAreCutTo255) {
    storeReset();
    const std::string exact(255, 'a');
    const std::string longer = std::string(255, 'b') + "c";
    const std::string huge(1 << 20, 'd');
    EXPECT_EQ(fetchLine(store(exact)), exact);
    EXPECT_EQ(fetchLine(store(longer)), std::string(255, 'b'));
    EXPECT_EQ(fetchLine(store(huge)), std::string(255, 'd'));
    storeRelease();
}

TEST(LineStore, FirstFitPutsAShortLineIntoAnEarlierBlock) {
    storeReset();
    // 63 records of 258 bytes leave 130 bytes in the first block.
    for (int i = 0; i < 63; ++i) store(std::string(255, 'a'));
    ASSERT_EQ(storeBlock(0).freeBytes, 130);
    const LineHandle big = store(std::string(200, 'b'));   // needs 203: a new block
    ASSERT_EQ(storeBlockCount(), 2);
    const LineHandle small = store(std::string(100, 's'));  // 103 fits in block 1
    EXPECT_EQ(big, 64u);
    EXPECT_EQ(small, 65u);
    EXPECT_EQ(storeBlock(0).freeBytes, 27);
    EXPECT_EQ(storeBlock(1).freeBytes, storeBlockSize - 203);
    const std::uint8_t* tail = storeBlock(0).address + (storeBlockSize - 130);
    EXPECT_EQ(tail[0], 65);
    EXPECT_EQ(tail[2], 100);
    EXPECT_EQ(fetchLine(big), std::string(200, 'b'));
    EXPECT_EQ(fetchLine(small), std::string(100, 's'));
    EXPECT_EQ(fetchLine(63), std::string(255, 'a'));
    storeRelease();
}

TEST(LineStore, ReleaseTwiceOrBeforeStoringIsHarmless) {
    storeRelease();
    storeReset();
    storeRelease();
    store("kept");
    storeRelease();
    storeRelease();
    EXPECT_EQ(storeBlockCount(), 0);
    EXPECT_EQ(fetchLine(1), "");
    storeReset();
    EXPECT_EQ(store("again"), 1u);
    EXPECT_EQ(fetchLine(1), "again");
    storeRelease();
}

// The table of blocks grows with the listing: well past 128 blocks (2 MB), and past
// 65535 lines, every line still comes back under its own handle.
TEST(LineStore, ALargeListingKeepsEveryLine) {
    storeReset();
    const int lines = 100000;
    for (int n = 1; n <= lines; ++n) {
        const LineHandle h = store("line " + std::to_string(n) + std::string(40, '.'));
        ASSERT_EQ(h, static_cast<LineHandle>(n));
    }
    EXPECT_GT(storeBlockCount(), 128);
    for (int n : {1, 128, 65535, 65536, 65537, lines})
        EXPECT_EQ(fetchLine(static_cast<LineHandle>(n)), "line " + std::to_string(n) + std::string(40, '.'));
    storeRelease();
}

// With the memory of the process limited, storing ends in error 7: the line gets no
// handle, reads back empty, the store keeps the lines stored so far, and a shorter line
// that fits into a block's room is stored under the next handle.
TEST(LineStore, OutOfMemoryGivesError7AndNoHandle) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#endif
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = 256L << 20;
            setrlimit(RLIMIT_AS, &limit);
            storeReset();
            LineHandle last = 0;
            for (long n = 0; n < 100000000L; ++n) {
                LineHandle h = 0;
                storeLine(h, std::string(255, 'm'));
                if (h == 0) {
                    const bool dropped = file_error_code() == 7 && fetchLine(last) == std::string(255, 'm') &&
                                         fetchLine(last + 1).empty();
                    // a shorter line still fits into the room left in a block
                    LineHandle shorter = 0;
                    storeLine(shorter, std::string(100, 's'));
                    const bool sound = dropped && shorter == last + 1 && fetchLine(shorter) == std::string(100, 's');
                    storeRelease();
                    std::_Exit(sound ? 0 : 2);
                }
                last = h;
            }
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

// The uploads listing: the line kinds, and the load into stored lines and entries.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "harness.h"
#include "sortdesk.h"

namespace {

// Checks how a listing line is classified and how loadListing turns an uploads file into stored
// lines and entries. Test lines are built column by column, because the kind of a line depends on
// characters at fixed columns. The fixture writes the text to a scratch directory, loads it and
// reads it back through entryLine and continuationLine, while expectInvariants checks that the
// line numbers, counts and handles in the global sortdesk.listing fit together. The last test
// limits the memory of a child process, so that lines are dropped during the load.
void startConsole() {
    static const bool started = [] {
        static char name[] = "listing_test";
        char* argv[] = {name, nullptr};
        console_start(1, argv);
        return true;
    }();
    (void)started;
}

// A listing line with the given characters at the given columns (from 1), blanks between.
std::string lineWith(std::initializer_list<std::pair<int, const char*>> parts, std::size_t length = 0) {
    // length is a minimum: the line grows as the parts need it and never shrinks, which is how the
    // 28-character case gets its trailing blanks.
    std::string line(length, ' ');
    for (const auto& [column, text] : parts) {
        const std::string t = text;
        const auto at = static_cast<std::size_t>(column - 1);
        if (line.size() < at + t.size()) line.resize(at + t.size(), ' ');
        line.replace(at, t.size(), t);
    }
    return line;
}

std::string entry(const std::string& name, const std::string& description = "An upload") {
    // The date from column 24 puts its dashes into columns 26 and 29, the two that make a line an
    // entry.
    return lineWith({{1, name.c_str()}, {14, "  12345"}, {24, "12-22-26"}, {34, description.c_str()}});
}

std::string continuation(const std::string& text) { return lineWith({{32, "| "}, {34, text.c_str()}}); }

struct KindCase {
    const char* what;
    std::string line;
    LineKind kind;
};

TEST(ListingLines, Kinds) {
    // A bar in column 32 or 33 makes a continuation and takes precedence; otherwise dashes in both
    // 26 and 29 make an entry. The rows of 28, 29 and 32 characters sit at the length limits,
    // where a column read without a length check would run past the line.
    const KindCase cases[] = {
        {"empty", "", LineKind::ignored},
        {"header", "FILENAME.EXT  SIZE   DATE      DESCRIPTION", LineKind::ignored},
        {"entry", entry("GAME.ZIP"), LineKind::entry},
        {"held entry", lineWith({{1, "HELD.ZIP"}, {23, "/"}, {24, "12-22-26"}}), LineKind::entry},
        {"entry of exactly 29", lineWith({{26, "-"}, {29, "-"}}), LineKind::entry},
        {"28 characters: no column 29", lineWith({{26, "-"}}, 28), LineKind::ignored},
        {"only column 26", lineWith({{26, "-"}}, 40), LineKind::ignored},
        {"only column 29", lineWith({{29, "-"}}, 40), LineKind::ignored},
        {"bar in column 32", continuation("more text"), LineKind::continuation},
        {"bar in column 33", lineWith({{33, "|"}, {34, "x"}}), LineKind::continuation},
        {"exactly 32, bar last", lineWith({{32, "|"}}), LineKind::continuation},
        {"bar and dashes: continuation first", lineWith({{26, "-"}, {29, "-"}, {32, "|"}}), LineKind::continuation},
        {"bar in column 31", lineWith({{31, "|"}}, 40), LineKind::ignored},
        {"bar in column 34", lineWith({{34, "|"}}, 40), LineKind::ignored},
        {"binary", std::string("\0\xff\x1a\x1b[2J", 7) + std::string(30, '\x01'), LineKind::ignored},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyLine(c.line), c.kind) << c.what;
}

class Listing : public ::testing::Test {
protected:
    void SetUp() override {
        startConsole();
        sortdesk.config.bbsDir = dir.path();
        sortdesk.listing.assignments.clear();
    }
    void load(const std::string& bytes, const std::string& name = "Uploads") {
        dir.write(name, bytes);
        loadListing();
    }
    // Stored lines are numbered without gaps, entries grow strictly, every stored line
    // after an entry line up to the next one is one of its continuations.
    void expectInvariants(std::int32_t stored) {
        std::int32_t next = sortdesk.listing.entryCount >= 1 ? sortdesk.listing.entryFirstLine[1] : stored + 1;
        EXPECT_EQ(next - 1, sortdesk.listing.entryContinuations[0]);   // continuations before the first entry
        for (std::int32_t i = 1; i <= sortdesk.listing.entryCount; ++i) {
            EXPECT_EQ(sortdesk.listing.entryFirstLine[i], next);
            next = sortdesk.listing.entryFirstLine[i] + 1 + sortdesk.listing.entryContinuations[i];
        }
        EXPECT_EQ(next - 1, stored);
        // Handle and line number agree only while no line has been dropped, so this check doesn't
        // suit a load that runs out of memory.
        for (std::int32_t n = 1; n <= stored; ++n) EXPECT_EQ(sortdesk.listing.lineHandles[n], static_cast<LineHandle>(n));
        EXPECT_GE(sortdesk.listing.assignments.size(), static_cast<std::size_t>(sortdesk.listing.entryCount) + 1);
    }
    harness::ScratchDir dir;
};

TEST_F(Listing, EntriesWithTheirContinuationLines) {
    const std::string a = entry("ALPHA.ZIP", "First"), b = entry("BETA.ZIP"), c = entry("GAMMA.ZIP");
    load("  Uploads of the week\r\n" + a + "\r\n" + continuation("a1") + "\r\n\r\n" + continuation("a2") + "\r\n" +
         b + "\r\n" + c + "\r\n" + continuation("c1") + "\r\n", "UPLOADS");
    // lineCount takes in all 8 lines of the file, whereas the heading and the blank line are not
    // stored, which leaves 6. The blank line doesn't end the entry: a2 is still the second
    // continuation of ALPHA.ZIP. The file is named UPLOADS here and Uploads elsewhere; the load
    // has to find both.
    EXPECT_EQ(sortdesk.listing.lineCount, 8);
    EXPECT_EQ(sortdesk.listing.entryCount, 3);
    EXPECT_EQ(sortdesk.listing.entryFirstLine[1], 1);
    EXPECT_EQ(sortdesk.listing.entryFirstLine[2], 4);
    EXPECT_EQ(sortdesk.listing.entryFirstLine[3], 5);
    EXPECT_EQ(sortdesk.listing.entryContinuations[1], 2);
    EXPECT_EQ(sortdesk.listing.entryContinuations[2], 0);
    EXPECT_EQ(sortdesk.listing.entryContinuations[3], 1);
    EXPECT_EQ(entryLine(1), a);
    EXPECT_EQ(continuationLine(1, 2), continuation("a2"));
    EXPECT_EQ(entryLine(3), c);
    EXPECT_EQ(continuationLine(3, 1), continuation("c1"));
    EXPECT_EQ(continuationLine(3, 2), "");
    EXPECT_EQ(entryLine(4), "");
    EXPECT_EQ(entryLine(0), "");
    expectInvariants(6);
    storeRelease();
}

TEST_F(Listing, ContinuationLinesBeforeTheFirstEntryBelongToNone) {
    load(continuation("stray") + "\r\n" + continuation("stray 2") + "\r\n" + entry("A.ZIP") + "\r\n");
    EXPECT_EQ(sortdesk.listing.entryCount, 1);
    EXPECT_EQ(sortdesk.listing.entryContinuations[0], 2);
    EXPECT_EQ(sortdesk.listing.entryFirstLine[1], 3);
    EXPECT_EQ(sortdesk.listing.entryContinuations[1], 0);
    EXPECT_EQ(entryLine(1), entry("A.ZIP"));
    expectInvariants(3);
    storeRelease();
}

TEST_F(Listing, LineEndsCtrlZAndLongLines) {
    {
        SCOPED_TRACE("no line end at all");
        // The blocks load one after another without a release between them. expectInvariants wants
        // handles from 1 again each time, so a load must discard the lines of the one before.
        load(entry("ONLY.ZIP"));
        EXPECT_EQ(sortdesk.listing.lineCount, 1);
        EXPECT_EQ(sortdesk.listing.entryCount, 1);
        EXPECT_EQ(entryLine(1), entry("ONLY.ZIP"));
        expectInvariants(1);
    }
    {
        SCOPED_TRACE("lone CRs end lines too");
        load(entry("A.ZIP") + "\r" + continuation("x") + "\r" + entry("B.ZIP"));
        EXPECT_EQ(sortdesk.listing.lineCount, 3);
        EXPECT_EQ(sortdesk.listing.entryCount, 2);
        EXPECT_EQ(sortdesk.listing.entryContinuations[1], 1);
        expectInvariants(3);
    }
    {
        SCOPED_TRACE("text after a Ctrl-Z is never read");
        load(entry("A.ZIP") + "\r\n\x1a" + entry("B.ZIP") + "\r\n");
        EXPECT_EQ(sortdesk.listing.entryCount, 1);
        expectInvariants(1);
    }
    {
        SCOPED_TRACE("a 1 MB line is kept as its first 255 characters");
        const std::string longLine = entry("BIG.ZIP") + std::string(1 << 20, 'x');
        // Both lines are cut to 255 characters and the rest is discarded: two stored lines, not a
        // run of further ones.
        load(longLine + "\r\n" + continuation(std::string(1 << 20, 'y')) + "\r\n");
        EXPECT_EQ(sortdesk.listing.entryCount, 1);
        EXPECT_EQ(entryLine(1), longLine.substr(0, 255));
        EXPECT_EQ(continuationLine(1, 1).size(), 255u);
        expectInvariants(2);
    }
    storeRelease();
}

TEST_F(Listing, AHundredThousandLinesAllFindTheirEntries) {
    std::string text;
    for (int e = 1; e <= 25000; ++e) {
        text += entry("F" + std::to_string(e) + ".ZIP") + "\r\n";
        for (int k = 1; k <= 3; ++k) text += continuation(std::to_string(e) + "." + std::to_string(k)) + "\r\n";
    }
    load(text);
    EXPECT_EQ(sortdesk.listing.lineCount, 100000);
    EXPECT_EQ(sortdesk.listing.entryCount, 25000);
    EXPECT_EQ(entryLine(25000), entry("F25000.ZIP"));
    EXPECT_EQ(continuationLine(25000, 3), continuation("25000.3"));
    EXPECT_EQ(continuationLine(16384, 2), continuation("16384.2"));
    expectInvariants(100000);
    storeRelease();
}

// With the memory of the process limited, the line store runs out while the listing
// loads: every line then reads back either exactly or, dropped, empty, never as another
// line. Where exactly the memory runs out moves from run to run (the allocator's heap meets
// the limit a block earlier or later), so the listing is made to leave stored lines after
// dropped ones wherever that is: every line but those of the last entries is 243 characters
// long, which leaves the same 148 bytes of room in every full block, and the short lines of
// the last entries come only after the memory has run out and go into that room. Each of
// them is reached through its entry.
TEST_F(Listing, LinesDroppedForWantOfMemoryReadBackEmptyNeverAsAnotherLine) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits do not mix with the address sanitizer";
#endif
    const int entries = 40000;
    const int shortEntries = 1000;
    const int continuations = 3;
    auto lineText = [](int e, int k) {
        // The text after column 33 ends in the line's own mark, so no two lines read alike.
        const std::string mark = std::to_string(e) + (k == 0 ? "" : "." + std::to_string(k));
        const std::string text = std::string(e <= entries - shortEntries ? 210 - mark.size() : 0, k == 0 ? 'd' : 'c') + mark;
        return k == 0 ? entry("F" + std::to_string(e) + ".ZIP", text) : continuation(text);
    };
    std::string text;
    for (int e = 1; e <= entries; ++e)
        for (int k = 0; k <= continuations; ++k) text += lineText(e, k) + "\r\n";
    dir.write("Uploads", text);
    EXPECT_EXIT(
        {
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            const rlimit unlimited = limit;
            limit.rlim_cur = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (4L << 20));
            setrlimit(RLIMIT_AS, &limit);
            loadListing();
            setrlimit(RLIMIT_AS, &unlimited);
            int dropped = 0;
            int wrong = 0;
            int storedAfterDropped = 0;
            for (int e = 1; e <= sortdesk.listing.entryCount; ++e) {
                for (int k = 0; k <= continuations; ++k) {
                    const std::string line = k == 0 ? entryLine(e) : continuationLine(e, k);
                    if (line.empty()) ++dropped;
                    else if (line != lineText(e, k)) ++wrong;
                    else if (dropped > 0) ++storedAfterDropped;
                }
            }
            int held = 0;
            while (!fetchLine(static_cast<LineHandle>(held + 1)).empty()) ++held;
            const bool sound = sortdesk.listing.entryCount == entries && dropped > 0 && wrong == 0 &&
                               storedAfterDropped > 0 && held == entries * (continuations + 1) - dropped;
            std::_Exit(sound ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace

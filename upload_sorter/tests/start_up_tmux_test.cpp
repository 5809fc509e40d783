// SORTDESK as the sysop meets it: a real process in a terminal (tmux), on a small BBS
// tree in a scratch directory that is drive C.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const std::string title =
    std::string(17, ' ') + "Marshlight v3.9f File/Upload Directory Manager" + std::string(17, ' ');
const std::string prompt = std::string(26, ' ') + "Press <ENTER> to Continue..." + std::string(26, ' ');

// An entry line: the name in columns 1 to 12, the size, the date from column 24 (its
// dashes in columns 26 and 29), the description from column 34.
std::string entry(const std::string& name, const std::string& description) {
    std::string line = name;
    line.resize(14, ' ');
    line += "1234";
    line.resize(23, ' ');
    line += "12-22-26";
    line.resize(33, ' ');
    return line + description;
}

// Whether row r of the terminal shows text from column c on.
::testing::AssertionResult shows(harness::Tmux& t, int r, int c, const std::string& text) {
    const std::string row = t.row(r);
    const std::string there = row.size() >= static_cast<std::size_t>(c - 1) ? row.substr(static_cast<std::size_t>(c - 1), text.size()) : "";
    if (there == text) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "row " << r << " is \"" << row << "\"";
}

// C:\MLBS\NODE1 (srconfig, dirmast, two control files), C:\MLBS (the listing),
// C:\MLBS\UPLOAD (the uploaded files).
struct BbsTree {
    harness::ScratchDir dir;
    explicit BbsTree(const std::string& listing) {
        dir.write("MLBS/NODE1/srconfig", "Marshlight BBS\r\nNode 1\r\nC:\\MLBS\r\n");
        dir.write("MLBS/NODE1/dirmast", "2\r\n\"ctrl1.dir\",\"Main\"\r\n\"ctrl2.dir\",\"Games\"\r\n");
        dir.write("MLBS/NODE1/ctrl1.dir",
                  "2\r\n\"Utilities\",1,\"C:\\FILES\\UTIL\\\",0\r\n\"Text files\",2,\"C:\\FILES\\TEXT\\\",0\r\n"
                  "1\r\n\"C:\\FILES\\EXTRA\\\",0\r\n\"C:\\MLBS\\UPLOAD\\\",0,\"C:\\MLBS\\DIR\"\r\n");
        dir.write("MLBS/NODE1/ctrl2.dir",
                  "1\r\n\"Games\",1,\"C:\\FILES\\GAMES\\\",0\r\n0\r\n\"C:\\MLBS\\UPLOAD\\\",0,\"C:\\MLBS\\GDIR\"\r\n");
        dir.write("MLBS/UPLOADS", listing);
        dir.write("MLBS/UPLOAD/TOOL.ZIP", "zip bytes");
        dir.make_dir("FILES/UTIL");
    }
    std::vector<std::string> env() const { return {"DOS_DRIVES=C=" + dir.path()}; }
};

const std::string headersOnly = "Uploads received\r\n\r\nFILENAME      SIZE   DATE\r\n";
const std::string twoEntries = entry("TOOL.ZIP", "A handy tool") + "\r\n" + std::string(31, ' ') +
                               "| second line\r\n" + entry("TEXT.TXT", "Some text") + "\r\n";

// Runs SORTDESK after a line of the user's own, so that the end shows whether the
// user's screen came back.
std::vector<std::string> userThen(const std::string& arguments) {
    return {"/bin/sh", "-c", "printf 'USER SCREEN\\n'; exec " + harness::bin("SORTDESK") + " '" + arguments + "'"};
}

void expectClosingAndUserScreen(harness::Tmux& t, int exitCode = 0) {
    ASSERT_TRUE(t.wait_for("Thanks for using and supporting SORTDESK.  We trust that your"));
    EXPECT_TRUE(shows(t, 10, 11, "Thanks for using and supporting "));
    EXPECT_TRUE(shows(t, 11, 11, "hours spent maintaining your BBS has been made more enjoyable" + std::string(9, ' ')));
    EXPECT_TRUE(shows(t, 14, 11, "Control Directory Support"));
    EXPECT_TRUE(shows(t, 15, 11, "Revision 39Fa for Varnell by Oskarby"));
    EXPECT_EQ(t.attribute(10, 11), 0x0B);   // bright cyan on black
    EXPECT_EQ(t.attribute(10, 43), 0x8E);   // the name blinks, bright yellow
    EXPECT_EQ(t.attribute(14, 11), 0x0D);
    EXPECT_EQ(t.row(25), prompt);
    t.key("Space");
    ASSERT_TRUE(t.wait_exit());
    EXPECT_EQ(t.exit_code(), exitCode);
    EXPECT_FALSE(t.alternate_screen_on());
    EXPECT_TRUE(t.wait_for("USER SCREEN"));
    EXPECT_FALSE(t.wait_for("Thanks for using", 200));
}

// Below the first line: what arrived on the command line and where it led.
TEST(SortdeskStart, WithoutANodeDirectoryItSaysHowToStartIt) {
    BbsTree bbs(headersOnly);
    const std::string nowhere = bbs.dir.file("MLBS/NOWHERE");
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {"The command line gave no directory."}},
        {"C:\\MLBS\\NOWHERE", {"The command line gave: C:\\MLBS\\NOWHERE",
                                 "It leads to the folder " + nowhere + ", which holds no srconfig."}}};
    for (const auto& [arguments, told] : cases) {
        SCOPED_TRACE("arguments: " + arguments);
        harness::Tmux t(userThen(arguments), bbs.dir.path(), bbs.env());
        ASSERT_TRUE(t.wait_for("'SORTDESK' must be run from a NODE directory."));
        EXPECT_TRUE(shows(t, 10, 1, "'SORTDESK' must be run from a NODE directory."));
        EXPECT_EQ(t.attribute(10, 1), 0x1E);
        int row = 11;
        for (const std::string& line : told) {   // a line longer than a row runs on
            EXPECT_TRUE(shows(t, row, 1, line.substr(0, 80))) << line;
            row += static_cast<int>(line.size() + 79) / 80;
        }
        EXPECT_TRUE(shows(t, row + 1, 1, "You MUST specify the NODE Home directory on the command line you use"));
        EXPECT_TRUE(shows(t, row + 2, 1, "to start SORTDESK. For example: `sortdesk c:\\mlbs'"));
        EXPECT_TRUE(shows(t, row + 3, 1, "Even if the bbs and node directory are one and the same this MUST be done."));
        EXPECT_TRUE(shows(t, row + 5, 1, "Thanks for your support!"));
        EXPECT_EQ(t.row(1), std::string(80, ' '));   // no title before the node check
        EXPECT_EQ(t.row(25), prompt);
        EXPECT_EQ(t.attribute(25, 27), 0x4F);
        EXPECT_EQ(t.cursor_row(), 25);
        EXPECT_EQ(t.cursor_column(), 55);
        t.key("Enter");
        expectClosingAndUserScreen(t, 2);
        // The alternate screen is gone: the message stands once more, from standard error.
        EXPECT_TRUE(t.wait_for("'SORTDESK' must be run from a NODE directory."));
    }
}

TEST(SortdeskStart, AListingOfHeadersOnlyHasNoFilesToMove) {
    BbsTree bbs(headersOnly);
    harness::Tmux t(userThen("C:\\MLBS\\NODE1\\"), bbs.dir.path(), bbs.env());
    ASSERT_TRUE(t.wait_for("There are no files to move!"));
    EXPECT_EQ(t.row(1), title);
    for (int column : {1, 18, 80}) EXPECT_TRUE(t.shows(1, column, 0x4F)) << column;
    EXPECT_TRUE(shows(t, 10, 28, "Reading Directory Entries"));
    EXPECT_TRUE(shows(t, 12, 27, "There are no files to move!"));
    EXPECT_TRUE(t.shows(5, 1, 0x1F));
    EXPECT_EQ(t.row(25), prompt);
    t.key("Escape");
    expectClosingAndUserScreen(t);
    EXPECT_EQ(bbs.dir.read("MLBS/UPLOADS"), headersOnly);
    EXPECT_FALSE(bbs.dir.exists("MLBS/uploads.bac"));
}

TEST(SortdeskStart, AListingWithEntriesIsReadUpToTheFirstPrompt) {
    BbsTree bbs(twoEntries);
    harness::Tmux t({harness::bin("SORTDESK"), "C:\\MLBS\\NODE1"}, bbs.dir.path(), bbs.env());
    ASSERT_TRUE(t.wait_for("Press <ENTER> to Continue..."));
    EXPECT_EQ(t.row(1), title);
    EXPECT_TRUE(shows(t, 10, 28, "Reading Directory Entries"));
    EXPECT_FALSE(t.wait_for("There are no files to move!", 100));
    EXPECT_EQ(t.exit_code(), -1);
}

// Input that ends (standard input closed) ends the run through the closing screen,
// with nothing moved or written, and never hangs.
TEST(SortdeskStart, EndOfInputEndsTheRunHavingWrittenNothing) {
    for (const std::string& listing : {headersOnly, twoEntries}) {
        BbsTree bbs(listing);
        const auto r = harness::run({harness::bin("SORTDESK"), "C:\\MLBS\\NODE1"}, bbs.dir.path(), bbs.env(), "");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_NE(r.out.find("Thanks for using and supporting "), std::string::npos);
        EXPECT_EQ(bbs.dir.read("MLBS/UPLOADS"), listing);
        EXPECT_EQ(bbs.dir.read("MLBS/UPLOAD/TOOL.ZIP"), "zip bytes");
        EXPECT_FALSE(bbs.dir.exists("MLBS/uploads.bac"));
        EXPECT_FALSE(bbs.dir.exists("MLBS/DIR1"));
        EXPECT_FALSE(bbs.dir.exists("FILES/UTIL/TOOL.ZIP"));
    }
    harness::ScratchDir empty;
    const auto r = harness::run({harness::bin("SORTDESK")}, empty.path(), {"DOS_DRIVES=C=" + empty.path()}, "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find("'SORTDESK' must be run from a NODE directory."), std::string::npos);
}

// A redirection sign in the BBS directory never turns the CD command lines into a file
// write: the directory is entered directly instead.
TEST(SortdeskStart, RedirectionSignsInTheBbsDirectoryWriteNoFile) {
    BbsTree bbs(headersOnly);
    bbs.dir.write("MLBS/NODE1/srconfig", "x\r\ny\r\nC:\\MLBS > C:\\WRITTEN.TXT\r\n");
    auto env = bbs.env();
    env.push_back("COMSPEC=/bin/sh");
    const auto r = harness::run({harness::bin("SORTDESK"), "C:\\MLBS\\NODE1"}, bbs.dir.path(), env, "");
    EXPECT_EQ(r.exit_code, 1);   // no such BBS directory
    EXPECT_FALSE(bbs.dir.exists("WRITTEN.TXT"));
    EXPECT_FALSE(bbs.dir.exists("MLBS/WRITTEN.TXT"));
}

// Host paths work as paths of drive C when C is the root.
TEST(SortdeskStart, HostPathsInTheTailAndInSrconfig) {
    BbsTree bbs(headersOnly);
    bbs.dir.write("MLBS/NODE1/srconfig", "x\r\ny\r\n" + bbs.dir.path() + "/MLBS\r\n");
    const auto r = harness::run({harness::bin("SORTDESK"), bbs.dir.path() + "/MLBS/NODE1"}, bbs.dir.path(),
                                {"-DOS_DRIVES"}, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find("There are no files to move!"), std::string::npos);
    EXPECT_EQ(r.out.find("must be run from a NODE directory"), std::string::npos);
}

}  // namespace

namespace {

struct BrokenTree {
    const char* what;
    const char* file;        // relative to the scratch root; "" leaves the tree as it is
    std::string bytes;       // "<delete>" removes the file
    const char* expected;    // a text the run must print
    int exitCode = 0;        // 1: the BBS directory srconfig names cannot be entered
};

// Broken configuration and listings: the run goes on with what it finds and ends
// through the closing screen, never a crash or a hang; with the input closed it quits
// (exit code 0) unless srconfig names no BBS directory that can be entered.
TEST(SortdeskStart, BrokenFilesEndTheRunCleanly) {
    std::string garbage;
    for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
    const BrokenTree cases[] = {
        {"srconfig of two lines", "MLBS/NODE1/srconfig", "one\r\ntwo\r\n", "The BBS directory '' (line 3", 1},
        {"srconfig with a 1 MB third line", "MLBS/NODE1/srconfig", "a\r\nb\r\n" + std::string(1 << 20, 'c'),
         "The BBS directory 'ccccccccccccccccccccccccccccccccccccc...' (line 3", 1},
        {"no dirmast", "MLBS/NODE1/dirmast", "<delete>", "Thanks for using"},
        {"dirmast of garbage", "MLBS/NODE1/dirmast", garbage, "Thanks for using"},
        {"dirmast with a huge count", "MLBS/NODE1/dirmast", "32767\r\n\"ctrl1.dir\",\"x\"\r\n", "Thanks for using"},
        {"no control file", "MLBS/NODE1/ctrl1.dir", "<delete>", "Thanks for using"},
        {"control file of garbage", "MLBS/NODE1/ctrl1.dir", garbage, "Thanks for using"},
        {"control file with an unclosed quote", "MLBS/NODE1/ctrl1.dir", "2\r\n\"Utilities,1,C:\\X\\", "Thanks for using"},
        {"no listing", "MLBS/UPLOADS", "<delete>", "There are no files to move!"},
        {"empty listing", "MLBS/UPLOADS", "", "There are no files to move!"},
        {"listing of garbage", "MLBS/UPLOADS", garbage, "Thanks for using"},
        {"listing of one 1 MB line", "MLBS/UPLOADS", entry("BIG.ZIP", std::string(1 << 20, 'd')), "Thanks for using"},
        {"listing with a Ctrl-Z first", "MLBS/UPLOADS", "\x1a" + twoEntries, "There are no files to move!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BbsTree bbs(twoEntries);
        if (c.bytes == "<delete>") std::filesystem::remove(bbs.dir.file(c.file));
        else bbs.dir.write(c.file, c.bytes);
        const auto r = harness::run({harness::bin("SORTDESK"), "C:\\MLBS\\NODE1"}, bbs.dir.path(), bbs.env(), "", 0, 20);
        EXPECT_EQ(r.exit_code, c.exitCode);
        EXPECT_NE(r.out.find(c.expected), std::string::npos);
        EXPECT_NE(r.out.find("Thanks for using and supporting "), std::string::npos);
        EXPECT_FALSE(bbs.dir.exists("MLBS/uploads.bac"));
    }
}

}  // namespace

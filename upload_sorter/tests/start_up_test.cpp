// The configuration readers: srconfig, dirmast and the control directory file, as the
// sysop's files may come: complete, cut short, missing, with odd counts or garbage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dosfiles.h"
#include "harness.h"
#include "sortdesk.h"

namespace {

// The static local runs its initialiser once per process, so console_start is called a single time
// however many tests go through SetUp.
void startConsole() {
    static const bool started = [] {
        static char name[] = "start_up_test";
        char* argv[] = {name, nullptr};
        console_start(1, argv);
        return true;
    }();
    (void)started;
}

// The readers under test work on the global sortdesk object, so SetUp puts back the fields they
// use before each test; otherwise one test's counts and tables would show in the next.
class Config : public ::testing::Test {
protected:
    void SetUp() override {
        startConsole();
        sortdesk.config.nodeHomeDir = dir.path();
        sortdesk.config.bbsDir.clear();
        sortdesk.config.controlCount = 0;
        // One empty entry is what readDirmast also leaves for a count of 0, so index 0 exists even
        // with no control file.
        sortdesk.config.controlFiles.assign(1, "");
        sortdesk.currentControl = 0;
        sortdesk.currentDownload = 0;
        sortdesk.control = ControlDirectory{};
    }
    // Loads text as the control directory file "ctrl.dir"; no text: no file at all.
    void loadControl(const std::string* text) {
        // A null text writes nothing, but the name is still entered below, so the loader meets a
        // name without a file. It does not remove a ctrl.dir written earlier in the same test.
        if (text) dir.write("ctrl.dir", *text);
        sortdesk.config.controlFiles.assign(1, "ctrl.dir");
        sortdesk.config.controlCount = 1;
        loadControlDirectory();
    }
    // GoogleTest builds a new fixture object for each test, so each starts with its own directory;
    // loads within one test share it and overwrite ctrl.dir.
    harness::ScratchDir dir;
};

// Entries 1 to count of a table whose index 0 is not compared: a count of 2 gives table[1] and
// table[2]. A table too short makes at() throw, which fails the test instead of reading past the
// end.
std::vector<std::string> from1(const std::vector<std::string>& table, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(table.at(static_cast<std::size_t>(i)));
    return out;
}

// nodeKept is false where the reader is to empty nodeHomeDir, which it does for a missing srconfig
// but not for one that is short or empty.
struct SrconfigCase {
    const char* what;
    const char* text;   // nullptr: no srconfig
    const char* bbsDir;
    bool nodeKept;
};

TEST_F(Config, Srconfig) {
    const SrconfigCase cases[] = {
        {"third line is the BBS directory", "Marshlight\r\nnode 1\r\nC:\\MLBS\r\nmore\r\n", "C:\\MLBS", true},
        {"last line without line end", "a\r\nb\r\nD:\\BBS", "D:\\BBS", true},
        {"fewer than three lines", "one\r\ntwo\r\n", "", true},
        {"empty file", "", "", true},
        {"missing", nullptr, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A directory per case, so that the case without srconfig does not find the one written by
        // the case before it.
        harness::ScratchDir node;
        if (c.text) node.write("srconfig", c.text);
        sortdesk.config.nodeHomeDir = node.path();
        // With a file present, the old value must go even when there is no third line: "one",
        // "two" has to turn "stale" into an empty text. The missing case starts from empty
        // instead.
        sortdesk.config.bbsDir = "stale";
        if (!c.text) sortdesk.config.bbsDir.clear();
        readSrconfig();
        EXPECT_EQ(sortdesk.config.bbsDir, c.bbsDir);
        EXPECT_EQ(sortdesk.config.nodeHomeDir, c.nodeKept ? node.path() : "");
    }
}

// files may be shorter than count; only the names given are compared. text is a std::string
// because the binary case holds a zero byte, which would end a C string.
struct DirmastCase {
    const char* what;
    std::string text;   // "<none>": no dirmast
    int count;
    std::vector<std::string> files;
};

// Unlike the tables of the control file, this one starts at index 0 and has one empty entry more
// than the count. "cut short" announces 4 and names two, so it gives "a", "b" and three empty
// entries; -3 counts as 0 and leaves one.
TEST_F(Config, Dirmast) {
    const DirmastCase cases[] = {
        {"two files", "2\r\n\"ctrl1.dir\",\"Main files\"\r\n\"ctrl2.dir\",\"Games\"\r\n", 2, {"ctrl1.dir", "ctrl2.dir"}},
        {"unquoted, one line", "2,ctrl1.dir,Main,ctrl2.dir,Games\r\n", 2, {"ctrl1.dir", "ctrl2.dir"}},
        {"missing", "<none>", 0, {}},
        {"zero", "0\r\n", 0, {}},
        {"negative", "-3\r\n\"a\",\"b\"\r\n", 0, {}},
        {"cut short", "4\r\n\"a\",\"x\"\r\n\"b\"", 4, {"a", "b", "", ""}},
        {"huge count", "32767\r\n\"a\",\"x\"\r\n", 32767, {"a"}},
        {"binary", std::string("\x01\xff\x00,\x1b[2J\x90", 9), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        harness::ScratchDir node;
        if (c.text != "<none>") node.write("dirmast", c.text);
        sortdesk.config.nodeHomeDir = node.path();
        readDirmast();
        EXPECT_EQ(sortdesk.config.controlCount, c.count);
        // An ASSERT, since the lines below index the table and call back(), which need the size to
        // be right.
        ASSERT_EQ(sortdesk.config.controlFiles.size(), static_cast<std::size_t>(c.count) + 1);
        for (std::size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(sortdesk.config.controlFiles[i], c.files[i]);
        EXPECT_EQ(sortdesk.config.controlFiles.back(), "");
    }
}

TEST_F(Config, DirmastWithAnUnclosedQuoteOrAHugeLineStaysInItsTable) {
    // The quote opened before ctrl1.dir closes at the one before x, so the first field takes the
    // comma with it: "ctrl1.dir,". The last field is 1 MiB long and never closed, yet the table
    // keeps its 3 + 1 entries.
    dir.write("dirmast", "3\r\n\"ctrl1.dir,\"x\"\r\n\"" + std::string(1 << 20, 'n'));
    readDirmast();
    EXPECT_EQ(sortdesk.config.controlCount, 3);
    EXPECT_EQ(sortdesk.config.controlFiles.size(), 4u);
    EXPECT_EQ(sortdesk.config.controlFiles[0], "ctrl1.dir,");
}

// names, paths and extraPaths are compared from table index 1 on and may be shorter than the
// counts, as in the huge count case.
struct ControlCase {
    const char* what;
    std::string text;
    int downloads;
    std::vector<std::string> names, paths;
    int extras;
    std::vector<std::string> extraPaths;
    std::string uploadDir, prefix;
};

// The fields are a count, then name, number, path, number for each download; a count, then path,
// number for each extra; then upload directory, number, prefix. Commas and line ends part them
// alike: in "0,0,C:\UP\,0,C:\DIR" the first 0 closes the download, the second is the extra count.
TEST_F(Config, ControlDirectoryFile) {
    const ControlCase cases[] = {
        {"complete",
         "2\r\n\"Games\",1,\"C:\\FILES\\GAMES\\\",0\r\n\"Utilities, misc\",2,\"C:\\FILES\\UTIL\\\",0\r\n"
         "1\r\n\"D:\\EXTRA\\\",0\r\n\"C:\\MLBS\\UPLOAD\\\",0,\"C:\\MLBS\\DIR\"\r\nnot read\r\n",
         2, {"Games", "Utilities, misc"}, {"C:\\FILES\\GAMES\\", "C:\\FILES\\UTIL\\"},
         1, {"D:\\EXTRA\\"}, "C:\\MLBS\\UPLOAD\\", "C:\\MLBS\\DIR"},
        {"fields across lines as they come",
         "1,Games\r\n1\r\nC:\\G\\\r\n0,0,C:\\UP\\,0,C:\\DIR",
         1, {"Games"}, {"C:\\G\\"}, 0, {}, "C:\\UP\\", "C:\\DIR"},
        {"cut short", "3\r\n\"A\",1,\"C:\\A\\\",0\r\n", 3, {"A", "", ""}, {"C:\\A\\", "", ""}, 0, {}, "", ""},
        {"negative counts", "-4\r\n-2\r\n\"C:\\UP\\\",0,\"C:\\DIR\"\r\n", 0, {}, {}, 0, {}, "C:\\UP\\", "C:\\DIR"},
        {"ctrl-z ends the file", "1\r\n\"A\",1,\"C:\\A\\\",0\r\n\x1a" "1,\"C:\\X\\\",0,\"C:\\UP\\\",0,\"C:\\DIR\"",
         1, {"A"}, {"C:\\A\\"}, 0, {}, "", ""},
        {"huge count", "32767\r\n\"A\",1,\"C:\\A\\\",0\r\n", 32767, {"A", ""}, {"C:\\A\\", ""}, 0, {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sortdesk.control = ControlDirectory{};
        // Any value but 1 would do; it shows that the load itself sets the first download.
        sortdesk.currentDownload = 9;
        loadControl(&c.text);
        EXPECT_EQ(sortdesk.control.downloadCount, c.downloads);
        EXPECT_EQ(from1(sortdesk.control.downloadNames, static_cast<int>(c.names.size())), c.names);
        EXPECT_EQ(from1(sortdesk.control.downloadPaths, static_cast<int>(c.paths.size())), c.paths);
        EXPECT_EQ(sortdesk.control.extraCount, c.extras);
        EXPECT_EQ(from1(sortdesk.control.extraTargets, static_cast<int>(c.extraPaths.size())), c.extraPaths);
        EXPECT_EQ(sortdesk.control.uploadDir, c.uploadDir);
        EXPECT_EQ(sortdesk.control.dirFilePrefix, c.prefix);
        EXPECT_EQ(sortdesk.currentDownload, 1);
        // The tables have a least size whatever the counts say, so indexes up to 200 and 111 exist
        // even after a load with counts of 0.
        EXPECT_GE(sortdesk.control.downloadNames.size(), 201u);
        EXPECT_GE(sortdesk.control.extraTargets.size(), 112u);
    }
}

TEST_F(Config, MissingControlFileGivesZerosAndEmptyTexts) {
    loadControl(nullptr);
    EXPECT_EQ(sortdesk.control.downloadCount, 0);
    EXPECT_EQ(sortdesk.control.extraCount, 0);
    EXPECT_EQ(sortdesk.control.uploadDir, "");
    EXPECT_EQ(sortdesk.control.dirFilePrefix, "");
    EXPECT_EQ(targetPathOf(1), "");
}

TEST_F(Config, NoControlFilesOpensNothingAndStaysInTheTable) {
    dir.write("dirmast", "0\r\n");
    // A good control file that no dirmast entry names: a downloadCount of 0 below shows that it
    // was not picked up.
    dir.write("ctrl.dir", "1\r\n\"A\",1,\"C:\\A\\\",0\r\n");
    readDirmast();
    ASSERT_EQ(sortdesk.config.controlFiles.size(), 1u);
    loadControlDirectory();
    EXPECT_EQ(sortdesk.control.downloadCount, 0);
    EXPECT_EQ(sortdesk.currentDownload, 1);
}

// 250 and 150 exceed the least table sizes of 201 and 112 entries, index 0 included, so the tables
// have to grow.
TEST_F(Config, MoreTargetsThanTheTablesHoldAreAllKept) {
    std::string text = "250\r\n";
    for (int i = 1; i <= 250; ++i)
        text += "\"Dir " + std::to_string(i) + "\"," + std::to_string(i) + ",\"C:\\D" + std::to_string(i) + "\\\",0\r\n";
    text += "150\r\n";
    for (int i = 1; i <= 150; ++i) text += "\"E:\\X" + std::to_string(i) + "\\\",0\r\n";
    text += "\"C:\\UP\\\",0,\"C:\\MLBS\\DIR\"\r\n";
    loadControl(&text);
    EXPECT_EQ(sortdesk.control.downloadCount, 250);
    EXPECT_EQ(sortdesk.control.extraCount, 150);
    EXPECT_EQ(sortdesk.control.downloadNames[250], "Dir 250");
    // Target numbers run through the downloads first and then the extras: 251 is extra 251 - 250 =
    // 1, and 400 is extra 150. Numbers outside 1 to 400 give an empty path.
    EXPECT_EQ(targetPathOf(1), "C:\\D1\\");
    EXPECT_EQ(targetPathOf(250), "C:\\D250\\");
    EXPECT_EQ(targetPathOf(251), "E:\\X1\\");
    EXPECT_EQ(targetPathOf(400), "E:\\X150\\");
    EXPECT_EQ(targetPathOf(401), "");
    EXPECT_EQ(targetPathOf(0), "");
    EXPECT_EQ(targetPathOf(-1), "");
    EXPECT_EQ(sortdesk.control.dirFilePrefix, "C:\\MLBS\\DIR");
}

TEST_F(Config, GarbageAndHugeFieldsStayInsideTheTables) {
    std::string binary;
    // 37 is odd, so each run of 256 bytes holds every byte value once, quotes, commas and line
    // ends among them, and the bytes are the same on each run.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 37 + 11) % 256);
    loadControl(&binary);
    EXPECT_GE(sortdesk.control.downloadCount, 0);
    EXPECT_GE(sortdesk.control.extraCount, 0);
    // What garbage reads as is left open; the rule is that slot downloadCount exists, which takes
    // one entry more than the count.
    EXPECT_GE(sortdesk.control.downloadNames.size(), static_cast<std::size_t>(sortdesk.control.downloadCount) + 1);

    const std::string big = "1\r\n\"" + std::string(1 << 20, 'n') + "\",1,\"C:\\A\\\",0\r\n0\r\n\"C:\\UP\\\",0,\"C:\\DIR\"";
    loadControl(&big);
    EXPECT_EQ(sortdesk.control.downloadNames[1].size(), 1u << 20);
    EXPECT_EQ(sortdesk.control.downloadPaths[1], "C:\\A\\");
    EXPECT_EQ(sortdesk.control.dirFilePrefix, "C:\\DIR");

    // The quote never closes, so the name swallows the rest of the file and the later fields come
    // out empty. The control directory is not reset after the load of big, so slot 1 must also
    // lose its C:\A\.
    const std::string unclosed = "1\r\n\"Games,1,C:\\G\\,0\r\n0\r\n";
    loadControl(&unclosed);
    EXPECT_EQ(sortdesk.control.downloadCount, 1);
    EXPECT_EQ(sortdesk.control.downloadPaths[1], "");
    EXPECT_EQ(sortdesk.control.dirFilePrefix, "");
}

// A new load empties the names of the previous one; its paths stay until overwritten.
TEST_F(Config, ANewLoadEmptiesTheOldNamesButKeepsTheOldPaths) {
    const std::string three =
        "3\r\n\"A\",1,\"C:\\A\\\",0\r\n\"B\",2,\"C:\\B\\\",0\r\n\"C\",3,\"C:\\C\\\",0\r\n0\r\n\"C:\\UP\\\",0,\"X\"";
    const std::string one = "1\r\n\"Z\",1,\"C:\\Z\\\",0\r\n0\r\n\"C:\\UP\\\",0,\"Y\"";
    // Both loads go into the same control directory with no reset between them, which is what lets
    // the first one's paths show through.
    loadControl(&three);
    loadControl(&one);
    EXPECT_EQ(sortdesk.control.downloadCount, 1);
    EXPECT_EQ(from1(sortdesk.control.downloadNames, 3), (std::vector<std::string>{"Z", "", ""}));
    // Slots 2 and 3 still hold B's and C's paths although downloadCount is 1, so code reading
    // downloadPaths must go by the count and not by whether a path is empty.
    EXPECT_EQ(from1(sortdesk.control.downloadPaths, 3), (std::vector<std::string>{"C:\\Z\\", "C:\\B\\", "C:\\C\\"}));
}

}  // namespace

// SORTDESK in a real terminal (tmux): the help screen, the entry browser, the DIRxx
// question, the target directory picker, the quit question, and one complete run
// through the move phase and its missing-directory dialog to the closing screen.
#include "sortdesk_bbs.h"
#include "sortdesk_screen.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <thread>

using namespace sortdesk_test;

namespace {

struct Scene {
    Bbs bbs;
    std::string a = entryLine("AAA.ZIP", "First entry, twelve continuation lines");
    std::string b = entryLine("BBB.ZIP", "Second entry, held", true);
    std::string c = entryLine("CCC.ZIP", "Third entry, no continuation lines");
    std::vector<std::string> aLines;
    std::string oldListing;

    Scene() {
        std::vector<std::string> all{"Uploads of node 1", a};
        for (int k = 1; k <= 12; ++k) {
            aLines.push_back(continuation("A line " + std::to_string(k)));
            all.push_back(aLines.back());
        }
        all.push_back(b);
        all.push_back(continuation("Held for now"));
        all.push_back(c);
        bbs.listing(all);
        bbs.upload("AAA.ZIP", "aaa");
        bbs.upload("BBB.ZIP", "bbb");
        bbs.upload("CCC.ZIP", "ccc");
        oldListing = bbs.dir.read("c/BBS/UPLOADS");
    }
};

TEST(BrowserTmux, BrowsePickBackAndQuitWithoutWritingAnything) {
    Scene scene;
    harness::Tmux tmux(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env());

    ASSERT_TRUE(waitFor(tmux, "Press <ENTER> to Continue..."));
    expectAt(tmux, 1, 18, "Marshlight v3.9f File/Upload Directory Manager", attrBar);
    expectAt(tmux, 25, 27, "Press <ENTER> to Continue...", attrBar);
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, "This Utility is provided"));
    expectAt(tmux, 10, 1, "   This Utility is provided to assist in properly distributing newly", attrValue);
    expectAt(tmux, 16, 1, "   Enter the DIR # for each selection.", attrValue);
    // The keys on the entry screen, below: V, /, D and E, then the uploads nobody listed.
    const char* const keyRows[] = {
        "   On each entry:  <V> View the upload",
        "                   </> Hold the entry (set aside, its file left), or release it",
        "                   <D> Its FILE_ID.DIZ as the description; again: the caller's",
        "                   <E> Edit the description, line by line; <ESC> ends the edit",
        "   Uploads not in the listing come after the listed entries.",
    };
    for (int k = 0; k < 5; ++k) expectAt(tmux, 18 + k, 1, keyRows[k], attrValue);
    tmux.key("Enter");

    ASSERT_TRUE(waitFor(tmux, "Processing 1 of 3 files"));
    expectAt(tmux, 3, 26, "Processing 1 of 3 files", attrBar);
    expectAt(tmux, 25, 2, "↑↓ Change DL Dir │ →← Change CTRL Dir │ <-> Back │ <ESC> Target Dir │ <Q>uit ", attrBar);
    expectAt(tmux, 5, 8, "Current Control Directory", attrHeading);
    expectAt(tmux, 5, 47, "Directories Available", attrHeading);
    expectAt(tmux, 6, 8, "1: ", attrText);
    expectAt(tmux, 6, 11, "ONE.CTL", attrValue);
    expectAt(tmux, 6, 47, "1: ", attrText);
    expectAt(tmux, 6, 50, "Utilities", attrValue);
    expectAt(tmux, 10, 1, scene.a, attrText);
    expectAt(tmux, 11, 34, "A line 1", attrText);
    expectAt(tmux, 20, 34, "A line 10", attrText);
    EXPECT_EQ(tmux.row(21), std::string(80, ' '));   // lines 11 and 12 are not shown

    // Download directories: up goes forward, down back, both wrap; H and P fold to them.
    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "2: Games"));
    tmux.keys({"Down", "Down"});
    ASSERT_TRUE(waitFor(tmux, "3: Text"));
    tmux.key("H");
    ASSERT_TRUE(waitFor(tmux, "1: Utilities"));
    tmux.key("P");
    ASSERT_TRUE(waitFor(tmux, "3: Text"));
    // Control directories: right and left wrap (M and K fold to them); each starts at 1.
    tmux.key("Right");
    ASSERT_TRUE(waitFor(tmux, "2: TWO.CTL"));
    expectAt(tmux, 6, 50, "Archive", attrValue);
    tmux.key("Right");
    ASSERT_TRUE(waitFor(tmux, "1: ONE.CTL"));
    tmux.key("Left");
    ASSERT_TRUE(waitFor(tmux, "2: TWO.CTL"));
    tmux.key("M");
    ASSERT_TRUE(waitFor(tmux, "1: ONE.CTL"));
    ASSERT_TRUE(waitFor(tmux, "1: Utilities"));

    // The DIRxx question refuses numbers outside 1 to 3 and offers the field again.
    tmux.key("Escape");
    const std::string question = "Choose DIRxx file to move this entry's description to (1-3): ";
    ASSERT_TRUE(waitFor(tmux, question));
    expectAt(tmux, 22, 1, question, attrText);
    EXPECT_EQ(tmux.attribute(22, static_cast<int>(question.size()) + 1), attrBar);
    tmux.keys({"9", "Enter"});
    tmux.keys({"0", "Enter", "Enter"});
    EXPECT_EQ(cells(tmux, 22, 1, 61), question.substr(0, 61));
    tmux.keys({" ", "2", "Enter"});

    // The picker: item 1 first; down wraps to the last item, up to the first.
    ASSERT_TRUE(waitFor(tmux, "Dos Directories Available"));
    expectAt(tmux, 5, 5, "Target Directory", attrHeading);
    expectAt(tmux, 5, 55, "Space Available on Disk", attrHeading);
    expectAt(tmux, 6, 5, "Games", attrCyan);
    expectAt(tmux, 7, 27, "Dos Directories Available", attrHeading);
    expectAt(tmux, 8, 27, "1: ", attrText);
    expectAt(tmux, 8, 30, "C:\\FILES\\UTIL\\", attrValue);
    expectAt(tmux, 25, 11, "↑↓ to Change Target Dos Directory.  Press 'ENTER' to Select", attrBar);
    {
        std::string free = cells(tmux, 6, 45, 36);
        size_t start = free.find_first_not_of(' ');
        ASSERT_NE(start, std::string::npos);
        std::string text = free.substr(start, free.find_last_not_of(' ') - start + 1);
        EXPECT_EQ(text.substr(text.size() - 6), " Bytes");
        EXPECT_EQ(static_cast<int>(start) + 45, 55 + (23 - static_cast<int>(text.size())) / 2);
    }
    tmux.key("Down");
    ASSERT_TRUE(waitFor(tmux, "5: C:\\FILES\\MISSING\\"));
    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "1: C:\\FILES\\UTIL\\"));
    EXPECT_EQ(cells(tmux, 8, 44, 6), "      ");   // the blanks cover the longer path
    tmux.keys({"Up", "Escape"});
    ASSERT_TRUE(waitFor(tmux, "2: D:\\GAMES\\"));   // shown in upper case; Esc stays
    tmux.key("Enter");

    ASSERT_TRUE(waitFor(tmux, "Processing 2 of 3 files"));
    expectAt(tmux, 10, 1, scene.b, attrText);
    expectAt(tmux, 11, 34, "Held for now", attrText);

    // Under TWO.CTL: a path longer than 40 characters leaves nothing of itself when the
    // shorter one is shown again (row 8 is blanked to its end); the picker starts at
    // item 1 again.
    tmux.key("Right");
    ASSERT_TRUE(waitFor(tmux, "2: TWO.CTL"));
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    ASSERT_TRUE(waitFor(tmux, "1: D:\\ARC\\"));
    expectAt(tmux, 6, 5, "Archive", attrCyan);
    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "2: " + longTarget));
    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "1: D:\\ARC\\ "));
    expectAt(tmux, 8, 27, "1: D:\\ARC\\", attrText);
    EXPECT_EQ(cells(tmux, 8, 37, 44), std::string(44, ' '));
    EXPECT_TRUE(tmux.shows(8, 80, attrText));
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, "Processing 3 of 3 files"));
    expectAt(tmux, 6, 11, "TWO.CTL", attrValue);   // the control directory stays in force

    tmux.key("-");
    ASSERT_TRUE(waitFor(tmux, "Processing 2 of 3 files"));
    tmux.key("-");
    ASSERT_TRUE(waitFor(tmux, "Processing 1 of 3 files"));
    expectAt(tmux, 10, 1, scene.a, attrText);
    tmux.key("-");   // nothing before entry 1
    expectAt(tmux, 3, 26, "Processing 1 of 3 files", attrBar);
    tmux.key("Left");
    ASSERT_TRUE(waitFor(tmux, "1: ONE.CTL"));

    // The quit question: N goes back to the entry, Y ends with nothing written.
    tmux.key("q");
    ASSERT_TRUE(waitFor(tmux, "Quit!  No items will be processed. Are you Sure (Y/N)"));
    expectAt(tmux, 23, 12, "Quit!  No items will be processed. Are you Sure (Y/N)", attrBar);
    tmux.key("N");
    EXPECT_TRUE(waitGone(tmux, 23, "Quit!"));
    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "2: Games"));   // the key loop goes on
    quitFromEntry(tmux, "PageDown");
    EXPECT_FALSE(tmux.alternate_screen_on());

    EXPECT_EQ(scene.bbs.dir.read("c/BBS/UPLOADS"), scene.oldListing);
    EXPECT_FALSE(scene.bbs.dir.exists("c/BBS/uploads.bac"));
    EXPECT_FALSE(scene.bbs.dir.exists("c/BBS/Uploads.tmp"));
    EXPECT_FALSE(scene.bbs.dir.exists("c/BBS/DIR2"));
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/UP/AAA.ZIP"), "aaa");
}

// From the first entry to the closing screen: the third entry's directory is missing,
// the dialog is answered N, then with a key that starts the shell, where the directory
// is made; afterwards every file is checked byte for byte.
TEST(BrowserTmux, CompleteRunThroughTheDialogToTheClosingScreen) {
    Scene scene;
    Bbs& bbs = scene.bbs;
    bbs.dir.write("shell.sh", "#!/bin/sh\nprintf 'shell> '\nread answer\nmkdir -p \"$MAKE_DIR\"\n");
    std::filesystem::permissions(bbs.path("shell.sh"), std::filesystem::perms::owner_all);
    harness::Tmux tmux(bbs.argv(), bbs.cwd(),
                       bbs.env({"COMSPEC=" + bbs.path("shell.sh"), "SHELL=" + bbs.path("shell.sh"),
                                "MAKE_DIR=" + bbs.path("c/FILES/MISSING")}));

    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 3 files"));
    ASSERT_TRUE(acceptEntry(tmux, "3"));
    tmux.keys({"Up", "Up", "Enter"});                       // 3: C:\FILES\TEXT, same drive
    ASSERT_TRUE(waitFor(tmux, "Processing 2 of 3 files"));
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, "Processing 3 of 3 files"));
    ASSERT_TRUE(acceptEntry(tmux, "2"));
    tmux.keys({"Down", "Enter"});                           // 5: the missing C:\FILES\MISSING

    ASSERT_TRUE(waitFor(tmux, "apparently does not exist."));
    expectAt(tmux, 2, 1, "'C:\\FILES\\MISSING\\' apparently does not exist.  Do you wish to SHELL to dos now ", -1);
    expectAt(tmux, 3, 1, "and correct the problem? (Y/N):", -1);
    EXPECT_EQ(tmux.cursor_row(), 3);
    EXPECT_EQ(tmux.cursor_column(), 32);
    EXPECT_TRUE(tmux.cursor_visible());
    tmux.key("N");                                          // asked again at once
    // A loaded machine may show the dialog half redrawn for a moment (long work is drawn
    // every 40 ms): the question must stand again once the screen is still.
    std::string before, now = tmux.row(3);
    for (int i = 0; i < 100 && (now != before || now.find("(Y/N):") == std::string::npos); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        before = now;
        now = tmux.row(3);
    }
    expectAt(tmux, 3, 1, "and correct the problem? (Y/N):", -1);
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, "shell>"));
    expectAt(tmux, 1, 1, "Type 'EXIT' to return to SORTDESK", -1);
    EXPECT_TRUE(tmux.shows(1, 40, attrCyan));     // cleared in bright cyan on blue
    tmux.type("EXIT");
    tmux.key("Enter");

    // Back on the dialog screen, over which the move phase finishes.
    ASSERT_TRUE(waitFor(tmux, "Sortdesk has completed its work!"));
    expectAt(tmux, 14, 10, "Sortdesk has completed its work!", -1);
    expectAt(tmux, 2, 1, "'C:\\FILES\\MISSING\\' apparently does not exist.", -1);
    // The listing is rewritten after that line, and only then comes the prompt.
    ASSERT_TRUE(waitFor(tmux, "Press <ENTER> to Continue..."));
    expectAt(tmux, 25, 27, "Press <ENTER> to Continue...", attrBar);
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, "Thanks for using and supporting SORTDESK"));
    expectAt(tmux, 10, 11, "Thanks for using and supporting ", 0x0B);
    expectAt(tmux, 14, 11, "Control Directory Support", 0x0D);
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_exit(5000));
    EXPECT_EQ(tmux.exit_code(), 0);

    std::vector<std::string> aBlock{scene.a};
    aBlock.insert(aBlock.end(), scene.aLines.begin(), scene.aLines.end());
    aBlock.push_back(" ");
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR3"), lines(aBlock));   // all twelve lines filed
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines({scene.c}));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/DIR1"));
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({heldForm(scene.b), continuation("Held for now"), " "}));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    EXPECT_EQ(bbs.dir.read("c/BBS/uploads.bac"), scene.oldListing);
    EXPECT_TRUE(dated(bbs.path("c/BBS/uploads.bac"), listingTime));
    EXPECT_EQ(bbs.dir.read("c/FILES/TEXT/AAA.ZIP"), "aaa");
    EXPECT_EQ(bbs.dir.read("c/FILES/MISSING/CCC.ZIP"), "ccc");
    EXPECT_TRUE(dated(bbs.path("c/FILES/TEXT/AAA.ZIP"), uploadTime));
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/BBB.ZIP"), "bbb");
    EXPECT_FALSE(bbs.dir.exists("c/BBS/UP/AAA.ZIP"));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/UP/CCC.ZIP"));
}

}  // namespace

namespace {

// The connection is lost while the dialog waits: the move phase does not stop half way.
// The entry whose directory is missing is set aside, the rest is moved and filed, and
// the program ends.
TEST(BrowserTmux, HangUpDuringTheMovePhaseFinishesIt) {
    Scene scene;
    Bbs& bbs = scene.bbs;
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 3 files"));
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.keys({"Down", "Enter"});                           // the missing directory
    ASSERT_TRUE(waitFor(tmux, "Processing 2 of 3 files"));
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, "Processing 3 of 3 files"));
    ASSERT_TRUE(acceptEntry(tmux, "2"));
    tmux.keys({"Up", "Enter"});                             // d:\games, across drives
    ASSERT_TRUE(waitFor(tmux, "apparently does not exist."));
    tmux.signal(SIGHUP);
    ASSERT_TRUE(tmux.wait_exit(10000));
    EXPECT_EQ(tmux.exit_code(), 1);   // the entry set aside: done in part

    std::vector<std::string> aBlock{scene.a};
    aBlock.insert(aBlock.end(), scene.aLines.begin(), scene.aLines.end());
    aBlock.push_back(" ");
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"),
              lines(aBlock) + lines({heldForm(scene.b), continuation("Held for now"), " "}));
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/AAA.ZIP"), "aaa");
    EXPECT_EQ(bbs.dir.read("d/games/CCC.ZIP"), "ccc");
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines({scene.c}));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
}

}  // namespace

namespace {

// Every row is written to its end: a long download area name is cut at column 80 and
// leaves nothing when a shorter one follows (row 6), and "Processing 9 of 10" leaves
// nothing of "Processing 10 of 10" (row 3).
TEST(BrowserTmux, RowsAreWrittenToTheirEnd) {
    Bbs bbs;
    const std::string longName = "Programming languages, tools and their manuals";
    bbs.dir.write("c/BBS/NODE/ONE.CTL",
                  lines({"3", "\"Utilities\",1,\"C:\\FILES\\UTIL\\\",0", "\"" + longName + "\",2,\"d:\\games\\\",0",
                         "\"Text\",3,\"C:\\FILES\\TEXT\\\",0", "0", "\"c:\\BBS\\UP\\\",0", "\"C:\\BBS\\DIR\""}));
    std::vector<std::string> listing;
    for (int k = 1; k <= 10; ++k) listing.push_back(entryLine("FILE" + std::to_string(k) + ".ZIP", "An upload"));
    bbs.listing(listing);
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 10 files"));

    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "2: Programming"));
    expectAt(tmux, 6, 50, longName.substr(0, 31), attrValue);
    EXPECT_EQ(cells(tmux, 7, 1, 80), std::string(80, ' '));   // nothing ran on into row 7
    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "3: Text"));
    EXPECT_EQ(cells(tmux, 6, 47, 34), "3: Text" + std::string(27, ' '));
    EXPECT_TRUE(tmux.shows(6, 80, attrText));

    std::string keys;
    for (int k = 1; k <= 9; ++k) keys += assign(1, 1);
    tmux.type(keys);
    ASSERT_TRUE(waitFor(tmux, "Processing 10 of 10 files"));
    tmux.key("-");
    ASSERT_TRUE(waitFor(tmux, "Processing 9 of 10 files"));
    EXPECT_EQ(cells(tmux, 3, 26, 26), "Processing 9 of 10 files  ");
    EXPECT_TRUE(tmux.shows(3, 50, attrText));
    quitFromEntry(tmux);
}

// The picker shows a drive's free space in full: past 2,147,483,647 (a 78 GB file
// system: 83,751,862,272 bytes, centred under its heading) and past the heading's width
// (9,000 TB: as far right as row 6 lets it stand). Real file systems of those sizes:
// tmpfs mounts, which cost nothing while empty (root only).
TEST(BrowserTmux, FreeSpaceShowsTheRealFigure) {
    Bbs bbs;
    harness::SmallFileSystem large(bbs.path("d"), "78g");
    harness::SmallFileSystem huge(bbs.path("e"), "9000t");
    if (!large.mounted() || !huge.mounted()) GTEST_SKIP() << "tmpfs mounts need root";
    bbs.dir.make_dir("d/games");
    bbs.dir.make_dir("e/big");
    bbs.dir.write("c/BBS/NODE/ONE.CTL",
                  lines({"3", "\"Utilities\",1,\"C:\\FILES\\UTIL\\\",0", "\"Games\",2,\"d:\\games\\\",0",
                         "\"Big\",3,\"E:\\BIG\\\",0", "0", "\"c:\\BBS\\UP\\\",0", "\"C:\\BBS\\DIR\""}));
    bbs.listing({entryLine("ONE.ZIP", "An upload")});
    const std::string drives =
        "DOS_DRIVES=C=" + bbs.path("c") + ";D=" + bbs.path("d") + ";E=" + bbs.path("e");
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), {drives});
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 1 files"));
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "2: D:\\GAMES\\"));
    ASSERT_TRUE(waitFor(tmux, "83,751,862,272 Bytes"));
    EXPECT_EQ(cells(tmux, 6, 45, 36), std::string(11, ' ') + "83,751,862,272 Bytes" + std::string(5, ' '));
    tmux.key("Up");
    ASSERT_TRUE(waitFor(tmux, "3: E:\\BIG\\"));
    ASSERT_TRUE(waitFor(tmux, "9,895,604,649,984,000 Bytes"));
    EXPECT_EQ(cells(tmux, 6, 45, 36), std::string(8, ' ') + "9,895,604,649,984,000 Bytes" + std::string(1, ' '));
}

// No dirmast: no control directory and no download directory. ESC sounds the refusal
// once and leaves the entry shown, ← and → stay on the one empty slot, and Q, Y quits.
TEST(BrowserTmux, NoControlDirectoryStillQuits) {
    Scene scene;
    Bbs& bbs = scene.bbs;
    std::filesystem::remove(bbs.path("c/BBS/NODE/dirmast"));
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 3 files"));
    expectAt(tmux, 6, 8, "1:            ", attrText);
    expectAt(tmux, 6, 47, "1:  ", attrText);
    tmux.key("Escape");
    ASSERT_TRUE(waitFor(tmux, "(1-0): "));
    tmux.key("Enter");
    EXPECT_TRUE(waitGone(tmux, 22, "Choose DIRxx"));
    tmux.keys({"Left", "Right", "Down"});
    ASSERT_TRUE(waitFor(tmux, "0:"));                      // ↓ from 1 with no directories
    expectAt(tmux, 6, 8, "1: ", attrText);
    quitFromEntry(tmux, "Q", "y");
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), scene.oldListing);
}

// The keys run out in the middle of browsing: the run ends through the closing screen
// with nothing moved or written.
TEST(BrowserTmux, InputEndingWhileBrowsingWritesNothing) {
    Scene scene;
    Bbs& bbs = scene.bbs;
    for (const std::string keys : {"\r\r", "\r\r\x1b\x1b[D", "\r\r\x1b\x1b[D1\r", "\r\rq"}) {
        auto result = harness::run(bbs.argv(), bbs.cwd(), bbs.env(), keys);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_NE(result.out.find("Thanks for using and supporting "), std::string::npos);
        EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), scene.oldListing);
        EXPECT_FALSE(bbs.dir.exists("c/BBS/uploads.bac"));
        EXPECT_FALSE(bbs.dir.exists("c/BBS/Uploads.tmp"));
        EXPECT_EQ(bbs.dir.read("c/BBS/UP/AAA.ZIP"), "aaa");
    }
}

}  // namespace

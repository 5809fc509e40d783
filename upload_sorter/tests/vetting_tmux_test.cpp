// SORTDESK's checks of the uploads in a real terminal (tmux), as the sysop meets them on
// row 8 of the entry screen: the archive test of good, damaged and self-extracting
// archives, a renamed copy of a file on the board, and the sysop's scanner (stand-ins
// that flag, fail and hang; nothing of a hung one is left running). An upload the
// scanner flags is held; "/" holds and releases any entry, and the filed bytes show it.
#include "process_groups.h"
#include "sortdesk_bbs.h"
#include "sortdesk_screen.h"
#include "upload_fixtures.h"
#include "zip_fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace sortdesk_test;

namespace {

// The upload directory's host folder, for the stand-in scanner's arguments.
std::string uploadFolder(const Bbs& bbs) { return bbs.path("c/BBS/UP"); }

// A stored archive with one byte of its first member's data changed.
std::string withDataByteFlipped(std::string archive, const std::string& firstName) {
    archive[30 + firstName.size()] ^= 0x55;
    return archive;
}

// Goes on to the next entry, the one with the status given.
void acceptTo(harness::Tmux& tmux, const std::string& status) {
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, status));
    ASSERT_TRUE(checksDone(tmux));
}

struct Finding {
    std::string label, words;
    bool alarm = false;
};

// Row 8 holds exactly these findings (labels in the text colours, words in the value
// colours or, for an alarm, the bar's), the rest of the row blank.
void expectFindings(harness::Tmux& tmux, const std::vector<Finding>& findings) {
    int column = 1;
    for (const auto& finding : findings) {
        if (column > 1) column += 2;
        expectAt(tmux, 8, column, finding.label, attrText);
        column += widthOf(finding.label);
        expectAt(tmux, 8, column, finding.words, finding.alarm ? attrBar : attrValue);
        column += widthOf(finding.words);
    }
    EXPECT_EQ(cells(tmux, 8, column, 81 - column), std::string(static_cast<std::size_t>(81 - column), ' '));
}

TEST(VettingTmux, TheArchiveTestOfEachUploadOnRowEight) {
    Bbs bbs;
    const std::string stored = zipOf({{"A.TXT", std::string(3000, 'a')}, {"B.BIN", std::string(5000, 'b')}});
    const std::string program = "MZ" + std::string(510, '\0');
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<Finding> findings;
    };
    const std::vector<Case> cases{
        {"GOOD.ZIP", deflatedZip({{"README.TXT", std::string(20000, 'r')}, {"DOCS/", ""}, {"DOCS/A.TXT", "a"}}),
         {{"Archive test: ", "OK", false}}},
        {"CRC.ZIP", withDataByteFlipped(stored, "A.TXT"), {{"Archive test: ", "damaged, A.TXT: CRC error", true}}},
        {"CUT.ZIP", zipOf({{"A.TXT", "short", false, 0, -1, 100000}}),
         {{"Archive test: ", "damaged, A.TXT: truncated", true}}},
        // A download that stopped in the middle of the second member: no central directory.
        {"HALF.ZIP", stored.substr(0, 30 + 5 + 3000 + 30 + 5 + 2000),
         {{"Archive test: ", "damaged, B.BIN: truncated", true}}},
        {"SHRUNK.ZIP", zipOf({{"A.TXT", "shrunk data", false, 1}}),
         {{"Archive test: ", "A.TXT: unsupported method: cannot test", true}}},
        {"LOCKED.ZIP", zipOf({{"A.TXT", "locked", true}}), {{"Archive test: ", "A.TXT: encrypted: cannot test", true}}},
        // Self-extracting: offsets from the archive's own start, and from the file's.
        {"GAME.EXE", program + stored, {{"Archive test: ", "OK", false}}},
        {"SETUP.EXE", program + zipOf({{"SETUP.INI", "x=1"}}, "", static_cast<std::uint32_t>(program.size())),
         {{"Archive test: ", "OK", false}}},
        {"NOTES.TXT", "plain text\r\n", {}},
    };
    std::vector<std::string> listing;
    for (const Case& c : cases) {
        listing.push_back(entryLine(c.name, "Upload " + c.name));
        bbs.upload(c.name, c.bytes);
    }
    bbs.listing(listing);
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    const std::string count = std::to_string(cases.size());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of " + count + " files"));
    ASSERT_TRUE(checksDone(tmux));
    for (std::size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(cases[k].name);
        if (k > 0) acceptTo(tmux, "Processing " + std::to_string(k + 1) + " of " + count + " files");
        expectFindings(tmux, cases[k].findings);
        EXPECT_EQ(tmux.row(7), std::string(80, ' '));   // not held
    }
    quitFromEntry(tmux);
}

TEST(VettingTmux, ARenamedCopyOfAFileOnTheBoardHasTheSameContents) {
    Bbs bbs;
    const std::string bytes = "The sysop's favourite utility, version 2.\r\n" + std::string(70000, 'u');
    std::string other = bytes;
    other.back() = 'x';
    bbs.dir.write("d/ARC/OLDNAME.TXT", bytes);      // TWO.CTL's download directory
    bbs.dir.write("c/FILES/TEXT/OTHER.TXT", other);  // the same size, other bytes
    const std::string renamed = entryLine("NEWNAME.TXT", "Uploaded again under a new name");
    const std::string sameSize = entryLine("SAMESIZE.TXT", "Same size, other bytes");
    bbs.listing({renamed, sameSize});
    bbs.upload("NEWNAME.TXT", bytes);
    bbs.upload("SAMESIZE.TXT", std::string(bytes.size(), 's'));
    // The upload directory as a download directory too: the upload itself is no match.
    bbs.dir.write("c/BBS/NODE/TWO.CTL",
                  lines({"2", "\"Archive\",9,\"D:\\ARC\\\",0", "\"Uploads\",8,\"c:\\BBS\\UP\\\",0", "0",
                         "\"C:\\BBS\\UP\\\",0", "\"C:\\BBS\\XDIR\""}));

    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 2 files"));
    ASSERT_TRUE(checksDone(tmux));
    expectFindings(tmux, {{"Same contents as: ", "D:\\ARC\\OLDNAME.TXT", false}});
    EXPECT_EQ(tmux.row(9), std::string(80, ' '));   // no file of its name on the board
    tmux.key("v");
    ASSERT_TRUE(waitFor(tmux, "Contents of NEWNAME.TXT"));
    expectAt(tmux, 7, 1, "Same contents as: D:\\ARC\\OLDNAME.TXT");
    expectAt(tmux, 9, 1, "The sysop's favourite utility, version 2.", attrValue);
    tmux.key("Escape");
    ASSERT_TRUE(waitFor(tmux, "Processing 1 of 2 files"));
    acceptTo(tmux, "Processing 2 of 2 files");
    expectFindings(tmux, {});
    quitFromEntry(tmux);
}

// ---- the scanner ----------------------------------------------------------------------

TEST(VettingTmux, TheScannerFlagsFailsAndHangsAndWhatItFlagsIsHeld) {
    ScannerBbs scene;
    Bbs& bbs = scene.bbs;
    const std::string hang = entryLine("HANG.TXT", "The scanner hangs");
    const std::string clean = entryLine("CLEAN.TXT", "A clean upload");
    const std::string eicar = entryLine("EICAR.TXT", "Flagged, stays held");
    const std::string broken = entryLine("BROKEN.TXT", "The scanner fails");
    const std::string released = entryLine("EICAR2.TXT", "Flagged, then released");
    bbs.listing({hang, clean, eicar, broken, released});
    for (const char* name : {"HANG.TXT", "CLEAN.TXT", "EICAR.TXT", "BROKEN.TXT", "EICAR2.TXT"})
        bbs.upload(name, std::string("bytes of ") + name);

    harness::Tmux tmux(bbs.argv(), bbs.cwd(), scene.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 5 files"));
    // A scan still running says so, then its result comes.
    ASSERT_TRUE(waitFor(tmux, "Scanner: checking..."));
    ASSERT_TRUE(checksDone(tmux));
    expectFindings(tmux, {{"Scanner: ", "stopped after 1 second", true}});
    acceptTo(tmux, "Processing 2 of 5 files");
    expectFindings(tmux, {});   // clean: nothing to say
    acceptTo(tmux, "Processing 3 of 5 files");
    expectFindings(tmux, {{"Scanner: ", "Eicar-Test-Signature FOUND", true}});
    expectAt(tmux, 7, 1, " HELD ", attrBar);
    expectAt(tmux, 7, 7, " set aside in Uploads.tmp, its file left where it is; / releases it", attrText);
    expectAt(tmux, 10, 1, heldForm(eicar).substr(0, 22) + "/" + eicar.substr(23));
    tmux.key("v");
    ASSERT_TRUE(waitFor(tmux, "Contents of EICAR.TXT"));
    expectAt(tmux, 7, 1, "Scanner: Eicar-Test-Signature FOUND");
    tmux.key("Escape");
    ASSERT_TRUE(waitFor(tmux, "Processing 3 of 5 files"));
    acceptTo(tmux, "Processing 4 of 5 files");
    expectFindings(tmux, {{"Scanner failed: ", "exit code 2: ERROR: Could not connect to clamd", true}});
    EXPECT_EQ(tmux.row(7), std::string(80, ' '));   // a failure holds nothing
    acceptTo(tmux, "Processing 5 of 5 files");
    expectFindings(tmux, {{"Scanner: ", "Eicar-Test-Signature FOUND", true}});
    tmux.key("/");
    ASSERT_TRUE(waitGone(tmux, 7, "HELD"));
    expectAt(tmux, 10, 1, released);
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");
    ASSERT_TRUE(toTheEnd(tmux));

    // The flagged upload stays, its lines set aside; the released one is filed.
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({heldForm(eicar)}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({hang, clean, broken, released}));
    EXPECT_TRUE(bbs.dir.exists("c/BBS/UP/EICAR.TXT"));
    EXPECT_TRUE(bbs.dir.exists("c/FILES/UTIL/EICAR2.TXT"));
    // Each upload scanned once, in the order of the listing, the sysop's words first, the
    // upload's host path last.
    std::string expected;
    for (const char* name : {"HANG.TXT", "CLEAN.TXT", "EICAR.TXT", "BROKEN.TXT", "EICAR2.TXT"})
        expected += "[--fdpass][--no-summary][" + uploadFolder(bbs) + "/" + name + "]\n";
    EXPECT_EQ(bbs.dir.read("scans.log"), expected);
    // Nothing of the scanner that hung is left running.
    const pid_t group = static_cast<pid_t>(std::atol(bbs.dir.read("HANG.PID").c_str()));
    ASSERT_GT(group, 1);
    EXPECT_FALSE(groupRunning(group));
}

// Keys typed ahead leave the browser no time to check: the scans are made before the
// move phase, and what the scanner flags is held all the same.
TEST(VettingPiped, ScansNotMadeWhileBrowsingAreMadeBeforeTheMovePhase) {
    ScannerBbs scene;
    Bbs& bbs = scene.bbs;
    const std::string clean = entryLine("CLEAN.ZIP", "A clean upload");
    const std::string eicar = entryLine("EICAR.ZIP", "Flagged");
    bbs.listing({clean, eicar});
    bbs.upload("CLEAN.ZIP", zipOf({{"A.TXT", "a"}}));
    bbs.upload("EICAR.ZIP", zipOf({{"B.TXT", "b"}}));
    const harness::RunResult result = harness::run(
        bbs.argv(), bbs.cwd(), scene.env(), helpPrompts + assign(1, 1) + assign(1, 1) + closingPrompts);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({heldForm(eicar)}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({clean}));
    EXPECT_TRUE(bbs.dir.exists("c/BBS/UP/EICAR.ZIP"));
    EXPECT_TRUE(bbs.dir.exists("c/FILES/UTIL/CLEAN.ZIP"));
    EXPECT_NE(bbs.dir.read("scans.log").find("EICAR.ZIP"), std::string::npos);
}

// A scanner that cannot be started fails every scan: nothing is held, everything filed.
TEST(VettingPiped, AScannerThatCannotStartHoldsNothing) {
    Bbs bbs;
    const std::string one = entryLine("ONE.ZIP", "First"), two = entryLine("TWO.ZIP", "Second");
    bbs.listing({one, two});
    bbs.upload("ONE.ZIP", zipOf({{"A.TXT", "a"}}));
    bbs.upload("TWO.ZIP", zipOf({{"B.TXT", "b"}}));
    const harness::RunResult result =
        harness::run(bbs.argv(), bbs.cwd(), bbs.env({"SORTDESK_SCAN=no-such-scanner --fdpass"}),
                     helpPrompts + assign(1, 1) + assign(1, 1) + closingPrompts);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({one, two}));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/Uploads.tmp") && !bbs.dir.read("c/BBS/Uploads.tmp").empty());
}

// ---- holding and releasing ---------------------------------------------------------------

TEST(HoldTmux, SlashHoldsAndReleasesTheEntryShownAndTheFiledBytesFollow) {
    Bbs bbs;
    const std::string first = entryLine("FIRST.TXT", "Held with /", false);
    const std::string listed = entryLine("LISTED.TXT", "Held in the listing, released with /", true);
    const std::string twice = entryLine("TWICE.TXT", "Held and released again");
    bbs.listing({first, continuation("Its second line"), listed, twice});
    for (const char* name : {"FIRST.TXT", "LISTED.TXT", "TWICE.TXT"}) bbs.upload(name, std::string("text of ") + name);

    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 3 files"));
    ASSERT_TRUE(checksDone(tmux));
    EXPECT_EQ(tmux.row(7), std::string(80, ' '));
    tmux.key("/");
    ASSERT_TRUE(waitFor(tmux, " HELD "));
    expectAt(tmux, 7, 1, " HELD ", attrBar);
    expectAt(tmux, 10, 1, first.substr(0, 22) + "/" + first.substr(23), attrText);
    acceptTo(tmux, "Processing 2 of 3 files");
    // Held in the listing: shown held; "/" releases it.
    expectAt(tmux, 7, 1, " HELD ", attrBar);
    expectAt(tmux, 10, 1, listed);
    tmux.key("/");
    ASSERT_TRUE(waitGone(tmux, 7, "HELD"));
    expectAt(tmux, 10, 1, heldForm(listed));
    // Back to the first: still held.
    tmux.key("-");
    ASSERT_TRUE(waitFor(tmux, "Processing 1 of 3 files"));
    expectAt(tmux, 7, 1, " HELD ", attrBar);
    acceptTo(tmux, "Processing 2 of 3 files");
    EXPECT_EQ(tmux.row(7), std::string(80, ' '));
    acceptTo(tmux, "Processing 3 of 3 files");
    tmux.key("/");
    ASSERT_TRUE(waitFor(tmux, " HELD "));
    tmux.key("/");
    ASSERT_TRUE(waitGone(tmux, 7, "HELD"));
    expectAt(tmux, 10, 1, twice);
    EXPECT_EQ(tmux.row(8).find("Scanner"), std::string::npos);   // no scanner set: none shown
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");
    ASSERT_TRUE(toTheEnd(tmux));

    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({heldForm(first), continuation("Its second line"), " "}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({heldForm(listed), twice}));
    EXPECT_TRUE(bbs.dir.exists("c/BBS/UP/FIRST.TXT"));
    EXPECT_TRUE(bbs.dir.exists("c/FILES/UTIL/LISTED.TXT"));
    EXPECT_TRUE(bbs.dir.exists("c/FILES/UTIL/TWICE.TXT"));
}

}  // namespace

// The run's record, SORTDESK.LOG in the BBS directory: what a run that files everything
// appends, what one that holds, sets aside and keeps entries appends, and what a run
// stopped by SIGKILL in its move phase and the run that finishes it append, each byte for
// byte but for the dates and times. The run finishing the stopped one also files the
// stopped run's FILE_ID.DIZ and its unlisted uploads once each. Under each entry stand
// the findings of its upload's checks: those the sysop waited for in a terminal, or "not
// made" where every key was typed ahead.
#include "sortdesk_bbs.h"
#include "sortdesk_screen.h"
#include "upload_fixtures.h"
#include "zip_fixtures.h"

#include <gtest/gtest.h>

using namespace sortdesk_test;

namespace {

harness::RunResult runSortdesk(const Bbs& bbs, const std::string& keys, long fileSizeLimit = 0) {
    return harness::run(bbs.argv(), bbs.cwd(), bbs.env(), keys, fileSizeLimit);
}

const std::string heading = "SORTDESK run of MM-DD-YYYY HH:MM:SS, node C:\\BBS\\NODE\r\n";

// An entry's line of the record: the name in 12 columns, the size right-aligned in 13.
std::string recordLine(const std::string& name, const std::string& size, const std::string& words) {
    std::string line = "  " + name;
    line.resize(14, ' ');
    return line + " " + std::string(13 - size.size(), ' ') + size + "  " + words + "\r\n";
}

// The findings under an entry whose upload the checks had no time for (every key typed
// ahead): the archive test of a ZIP archive and the comparison with the board, not made.
std::string notMade(bool archive) {
    return std::string(archive ? "      Archive test: not made\r\n" : "") + "      Same contents: not made\r\n";
}

std::string ending(const std::string& counts, const std::string& listing) {
    return "End of run MM-DD-YYYY HH:MM:SS: " + counts + "; " + listing + ".\r\n\r\n";
}

TEST(RunRecord, ARunThatFilesEverythingAppendsItsRecord) {
    Bbs bbs;
    bbs.listing({"Uploads", entryLine("ALPHA.ZIP", "Alpha"), continuation("Alpha's line"),
                 entryLine("GAMMA.ZIP", "Gamma, across drives")});
    bbs.upload("ALPHA.ZIP", "alpha bytes");
    bbs.upload("GAMMA.ZIP", std::string(40000, 'g'));
    bbs.upload("FTP.ZIP", "by ftp");
    bbs.dir.write("c/BBS/SORTDESK.LOG", "AN EARLIER RUN\r\n");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + assign(2, 2) + assign(3, 3) + closingPrompts);
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(maskedRecord(bbs.dir.read("c/BBS/SORTDESK.LOG")),
              "AN EARLIER RUN\r\n" + heading +
                  recordLine("ALPHA.ZIP", "11", "filed in C:\\BBS\\DIR1, moved to C:\\FILES\\UTIL\\") + notMade(true) +
                  recordLine("GAMMA.ZIP", "40,000", "filed in C:\\BBS\\DIR2, moved to d:\\games\\") + notMade(true) +
                  recordLine("FTP.ZIP", "6", "not in the listing; filed in C:\\BBS\\DIR3, moved to C:\\FILES\\TEXT\\") +
                  notMade(true) +
                  ending("3 filed, 0 held, 0 set aside, 0 kept in UPLOADS", "UPLOADS emptied"));
}

// A record that a DOS editor closed with a Ctrl-Z mark: the next run's record takes the
// mark's place, where DOS readers see it.
TEST(RunRecord, ARecordEndedByACtrlZMarkGoesOnInItsPlace) {
    Bbs bbs;
    bbs.listing({"Uploads", entryLine("ALPHA.ZIP", "Alpha")});
    bbs.upload("ALPHA.ZIP", "alpha bytes");
    bbs.dir.write("c/BBS/SORTDESK.LOG", "EDITED BY HAND\r\n\x1a");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + closingPrompts);
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(maskedRecord(bbs.dir.read("c/BBS/SORTDESK.LOG")),
              "EDITED BY HAND\r\n" + heading +
                  recordLine("ALPHA.ZIP", "11", "filed in C:\\BBS\\DIR1, moved to C:\\FILES\\UTIL\\") +
                  notMade(true) + ending("1 filed, 0 held, 0 set aside, 0 kept in UPLOADS", "UPLOADS emptied"));
}

// Held, set aside for two reasons, and kept in UPLOADS when its DIRxx file is full (its
// file taken back into the upload directory, where the record finds its size).
TEST(RunRecord, ARunThatSetsEntriesAsideSaysWhy) {
    Bbs bbs;
    const std::string big = entryLine("BIG.ZIP", "Its DIR file is full");
    bbs.listing({entryLine("BETA.ZIP", "Held back", true), entryLine("EPSILON.TXT", "Already there"),
                 entryLine("ZETA.ZIP", "Never uploaded"), big});
    bbs.upload("BETA.ZIP", "beta bytes");
    bbs.upload("EPSILON.TXT", "new epsilon");
    bbs.dir.write("c/FILES/TEXT/EPSILON.TXT", "on the board");
    bbs.upload("BIG.ZIP", "big");
    const long limit = 8192;
    bbs.dir.write("c/BBS/DIR1", std::string(limit - 40, 'x'));

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + assign(3, 3) + assign(1, 1) + assign(1, 1) +
                                       closingPrompts,
                              limit);
    ASSERT_EQ(result.exit_code, 1);   // entries set aside and kept: work not done
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), lines({big}));
    EXPECT_EQ(maskedRecord(bbs.dir.read("c/BBS/SORTDESK.LOG")),
              heading + recordLine("BETA.ZIP", "10", "held, set aside in Uploads.tmp: / in column 23") + notMade(true) +
                  recordLine("EPSILON.TXT", "11", "set aside in Uploads.tmp: already in target directory") +
                  notMade(false) +
                  recordLine("ZETA.ZIP", "-", "set aside in Uploads.tmp: file missing in upload directory") +
                  recordLine("BIG.ZIP", "3", "kept in UPLOADS: DIR1 cannot be written (disk full)") + notMade(true) +
                  ending("0 filed, 1 held, 2 set aside, 1 kept in UPLOADS", "UPLOADS holds the entries kept"));
}

// Killed while its move phase waits at the missing-directory dialog: the listed entry
// (its FILE_ID.DIZ taken with D) and the first unlisted upload are moved and filed, the
// second unlisted upload is not. The next run, with the directory made, follows the
// stopped run's plan: each file and each description once, the DIZ and the unlisted
// uploads' own entry lines as the stopped run chose them, though this run neither
// pressed D nor saw the first unlisted upload (it is gone from the upload directory).
TEST(RunRecord, AStoppedRunAndTheRunThatFinishesItSaySo) {
    Bbs bbs;
    const std::string a = entryLine("A.ZIP", "The caller's words");
    bbs.listing({"Uploads", a, continuation("and more of them")});
    const std::string aZip = deflatedZip({{"FILE_ID.DIZ", "A's own DIZ\r\nsecond line\r\n"}, {"A.EXE", "a"}});
    const std::string u1Zip = deflatedZip({{"FILE_ID.DIZ", "Unlisted one\r\n"}, {"U.EXE", "u"}});
    bbs.upload("A.ZIP", aZip);
    bbs.upload("U1.ZIP", u1Zip);
    bbs.upload("U2.TXT", "two");
    ASSERT_TRUE(killedAtTheDialog(bbs, helpPrompts + "d" + assign(1, 1) + assign(1, 1) + assign(1, 5)));
    ASSERT_TRUE(bbs.dir.exists("c/BBS/UPLOADS.JNL"));
    ASSERT_EQ(bbs.dir.read("c/FILES/UTIL/U1.ZIP"), u1Zip);
    const std::string aFiled = a.substr(0, 33) + "A's own DIZ";
    const std::string u1Filed = madeLine("U1.ZIP", u1Zip.size()) + "  Unlisted one";
    const std::string u2Filed = madeLine("U2.TXT", 3);
    const std::string stoppedRecord =
        heading + recordLine("A.ZIP", std::to_string(aZip.size()), "filed in C:\\BBS\\DIR1, moved to C:\\FILES\\UTIL\\") +
        notMade(true) +
        recordLine("U1.ZIP", std::to_string(u1Zip.size()),
                   "not in the listing; filed in C:\\BBS\\DIR1, moved to C:\\FILES\\UTIL\\") +
        notMade(true);
    EXPECT_EQ(maskedRecord(bbs.dir.read("c/BBS/SORTDESK.LOG")), stoppedRecord);

    bbs.dir.make_dir("c/FILES/MISSING");
    auto again = runSortdesk(bbs, helpPrompts + assign(1, 1) + assign(1, 5) + closingPrompts);
    ASSERT_EQ(again.exit_code, 0);
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({aFiled, continuation("second line"), " ", u1Filed, u2Filed}));
    EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/A.ZIP"), aZip);
    EXPECT_EQ(bbs.dir.read("c/FILES/MISSING/U2.TXT"), "two");
    EXPECT_FALSE(bbs.dir.exists("c/BBS/Uploads.tmp"));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/UPLOADS.JNL"));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    const std::string planned = " (as the stopped run planned)";
    EXPECT_EQ(
        maskedRecord(bbs.dir.read("c/BBS/SORTDESK.LOG")),
        stoppedRecord + heading +
            "  Finishes the run stopped in its move phase, whose plan dates from MM-DD-YYYY HH:MM:SS.\r\n" +
            recordLine("A.ZIP", std::to_string(aZip.size()),
                       "filed in C:\\BBS\\DIR1, moved to C:\\FILES\\UTIL\\" + planned) +
            recordLine("U1.ZIP", std::to_string(u1Zip.size()),
                       "not in the listing; filed in C:\\BBS\\DIR1, moved to C:\\FILES\\UTIL\\" + planned) +
            recordLine("U2.TXT", "3",
                       "not in the listing; filed in C:\\BBS\\DIR1, moved to C:\\FILES\\MISSING\\" + planned) +
            notMade(false) +
            ending("3 filed, 0 held, 0 set aside, 0 kept in UPLOADS", "UPLOADS emptied"));
}

// The sysop reads every entry in a terminal, so each upload's checks end: their findings
// stand under its line, the scanner's too. The scanner held one entry (its finding is
// why), "/" another, and an upload nobody listed, checked where it lies, is held with "/"
// too: its file stays there, its line goes to Uploads.tmp.
TEST(RunRecord, TheChecksFindingsAndWhyEntriesAreHeld) {
    ScannerBbs scene;
    Bbs& bbs = scene.bbs;
    const std::string good = entryLine("GOOD.ZIP", "A sound archive");
    const std::string eicar = entryLine("EICAR.ZIP", "The scanner flags it");
    const std::string slash = entryLine("SLASH.TXT", "Held with /, on the board already");
    bbs.listing({good, eicar, slash});
    const std::string goodZip = zipOf({{"A.TXT", "a"}}), eicarZip = zipOf({{"B.TXT", "b"}});
    const std::string ftpZip = zipOf({{"C.TXT", std::string(3000, 'c')}}).substr(0, 1000);
    bbs.upload("GOOD.ZIP", goodZip);
    bbs.upload("EICAR.ZIP", eicarZip);
    bbs.upload("SLASH.TXT", "the text of it");
    bbs.dir.write("c/FILES/TEXT/OLD.TXT", "the text of it");
    bbs.upload("FTP.ZIP", ftpZip);

    harness::Tmux tmux(bbs.argv(), bbs.cwd(), scene.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 4 files"));
    for (int k = 1; k <= 4; ++k) {
        if (k > 1) {
            ASSERT_TRUE(waitFor(tmux, "Processing " + std::to_string(k) + " of 4 files"));
        }
        ASSERT_TRUE(checksDone(tmux));
        if (k == 2) {
            ASSERT_TRUE(waitFor(tmux, " HELD "));   // the scanner's hold
        }
        if (k >= 3) {
            tmux.key("/");
            ASSERT_TRUE(waitFor(tmux, " HELD "));
        }
        ASSERT_TRUE(acceptEntry(tmux, "1"));
        tmux.key("Enter");
    }
    ASSERT_TRUE(toTheEnd(tmux));

    const std::string held = "held, set aside in Uploads.tmp: ";
    const std::string clean = "      Scanner: clean\r\n";
    EXPECT_EQ(maskedRecord(bbs.dir.read("c/BBS/SORTDESK.LOG")),
              heading +
                  recordLine("GOOD.ZIP", std::to_string(goodZip.size()),
                             "filed in C:\\BBS\\DIR1, moved to C:\\FILES\\UTIL\\") +
                  "      Archive test: OK\r\n" + clean +
                  recordLine("EICAR.ZIP", std::to_string(eicarZip.size()),
                             held + "Scanner: Eicar-Test-Signature FOUND") +
                  "      Archive test: OK\r\n      Scanner: Eicar-Test-Signature FOUND\r\n" +
                  recordLine("SLASH.TXT", "14", held + "/ in column 23") +
                  "      Same contents as: C:\\FILES\\TEXT\\OLD.TXT\r\n" + clean +
                  recordLine("FTP.ZIP", "1,000", "not in the listing; " + held + "/ in column 23") +
                  "      Archive test: damaged, C.TXT: truncated\r\n" + clean +
                  ending("1 filed, 3 held, 0 set aside, 0 kept in UPLOADS", "UPLOADS emptied"));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({good}));
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({eicar, slash, madeLine("FTP.ZIP", 1000)}));
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/FTP.ZIP"), ftpZip);
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
}

}  // namespace

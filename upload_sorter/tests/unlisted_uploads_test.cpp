// Uploads nobody listed, SORTDESK run as a process with its keys piped in: offered after
// the listed entries and filed with an entry line made in the listing's columns, with
// and without a FILE_ID.DIZ; never a work file, a folder, a link, a name DOS could not
// give, a file the listing or Uploads.tmp names, one still arriving, or anything in a
// folder where other files live.
#include "sortdesk_bbs.h"
#include "upload_fixtures.h"
#include "zip_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace sortdesk_test;

namespace {

harness::RunResult runSortdesk(const Bbs& bbs, const std::string& keys) {
    return harness::run(bbs.argv(), bbs.cwd(), bbs.env(), keys);
}

// The control directory files with their upload directory (C:\BBS\UP\) moved.
void uploadsGoTo(const Bbs& bbs, const std::string& uploadDir) {
    for (const char* file : {"c/BBS/NODE/ONE.CTL", "c/BBS/NODE/TWO.CTL"}) {
        std::string text = bbs.dir.read(file);
        const std::size_t at = text.find(":\\BBS\\UP\\\"") - 2;
        text.replace(at, 12, "\"" + uploadDir + "\"");
        bbs.dir.write(file, text);
    }
}

TEST(UnlistedUploads, OfferedAfterTheListedEntriesAndFiledWithAnEntryLineOfTheirOwn) {
    Bbs bbs;
    const std::string listed = entryLine("LISTED.ZIP", "The listed one");
    bbs.listing({"Uploads", listed});
    bbs.dir.write("c/BBS/Uploads.tmp", lines({heldForm(entryLine("HELD.ZIP", "Held in an earlier run", true))}));
    const std::string withDiz = deflatedZip({{"FILE_ID.DIZ", "Came in by FTP\r\n  with its DIZ\r\n"}, {"A.EXE", "a"}});
    bbs.upload("LISTED.ZIP", "listed");
    bbs.upload("WITHDIZ.ZIP", withDiz);
    bbs.upload("PLAIN.TXT", "no description");
    bbs.upload("lower.zip", "a host name in small letters");
    // Never offered:
    bbs.upload("HELD.ZIP", "named by Uploads.tmp");
    for (const char* work : {"UPLOADS.OLD", "SORTDESK.LOG", "SRCONFIG", "DIRMAST", "PRIV.@@@"}) bbs.upload(work, "work");
    for (const char* odd : {".copy-AbC123", "LONGER NAME.ZIP", "TOOLONGNAME.ZIP", "A.ZIPX", "TWO.DOTS.ZIP"})
        bbs.upload(odd, "no DOS name");
    bbs.dir.make_dir("c/BBS/UP/FOLDER.ZIP");
    std::filesystem::create_symlink(bbs.path("c/BBS/UP/PLAIN.TXT"), bbs.path("c/BBS/UP/LINK.ZIP"));
    bbs.dir.write("c/BBS/UP/FRESH.ZIP", "still arriving");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + assign(1, 1) + assign(3, 3) + assign(1, 1) +
                                       closingPrompts);
    ASSERT_EQ(result.exit_code, 0) << result.err;

    // In listing order, then the unlisted uploads in the order of their names.
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"),
              lines({listed, madeLine("LOWER.ZIP", 28),
                     madeLine("WITHDIZ.ZIP", withDiz.size()) + "  Came in by FTP", continuation("  with its DIZ"),
                     " "}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR3"), lines({madeLine("PLAIN.TXT", 14)}));
    EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/WITHDIZ.ZIP"), withDiz);
    EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/LOWER.ZIP"), "a host name in small letters");
    EXPECT_EQ(bbs.dir.read("c/FILES/TEXT/PLAIN.TXT"), "no description");
    EXPECT_TRUE(dated(bbs.path("c/FILES/UTIL/WITHDIZ.ZIP"), uploadTime));
    for (const char* stays : {"HELD.ZIP", "UPLOADS.OLD", "SORTDESK.LOG", "SRCONFIG", "DIRMAST", "PRIV.@@@",
                              ".copy-AbC123", "LONGER NAME.ZIP", "TOOLONGNAME.ZIP", "A.ZIPX", "TWO.DOTS.ZIP",
                              "FOLDER.ZIP", "LINK.ZIP", "FRESH.ZIP"})
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(bbs.path(std::string("c/BBS/UP/") + stays))))
            << stays;
    EXPECT_EQ(result.out.find("Not moved"), std::string::npos) << result.out;
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({heldForm(entryLine("HELD.ZIP", "Held in an earlier run", true))}));
}

// A listing that names no upload at all (emptied by the last run) still offers the ones
// that came in since without a line.
TEST(UnlistedUploads, AListingWithoutEntriesStillOffersThem) {
    Bbs bbs;
    bbs.listing({" "});
    bbs.upload("FTP.ZIP", "by ftp");
    auto result = runSortdesk(bbs, helpPrompts + assign(2, 2) + closingPrompts);
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.find("There are no files to move!"), std::string::npos);
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines({madeLine("FTP.ZIP", 6)}));
    EXPECT_EQ(bbs.dir.read("d/games/FTP.ZIP"), "by ftp");
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
}

// An upload directory where other files live (the BBS directory, the node home
// directory, a download directory) is not looked through.
TEST(UnlistedUploads, FoldersWhereOtherFilesLiveAreNotLookedThrough) {
    struct Case {
        const char* uploadDir;
        const char* folder;
    };
    for (const Case& c : {Case{"C:\\BBS\\", "c/BBS/"}, Case{"C:\\BBS\\NODE\\", "c/BBS/NODE/"},
                          Case{"C:\\FILES\\TEXT\\", "c/FILES/TEXT/"}}) {
        SCOPED_TRACE(c.uploadDir);
        Bbs bbs;
        uploadsGoTo(bbs, c.uploadDir);
        const std::string listed = entryLine("LISTED.ZIP", "The only entry");
        bbs.listing({listed});
        bbs.dir.write(std::string(c.folder) + "LISTED.ZIP", "listed");
        bbs.dir.write(std::string(c.folder) + "OTHER.ZIP", "lives here");
        std::filesystem::last_write_time(bbs.path(std::string(c.folder) + "OTHER.ZIP"), uploadTime);
        auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + closingPrompts);
        ASSERT_EQ(result.exit_code, 0);
        EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({listed}));
        EXPECT_EQ(bbs.dir.read(std::string(c.folder) + "OTHER.ZIP"), "lives here");
        EXPECT_FALSE(bbs.dir.exists("c/FILES/UTIL/OTHER.ZIP"));
    }
}

// The journal is all that is left of an unlisted upload moved by a stopped run: here the
// run was killed at the dialog of the second, and the first one's lines are taken out of
// DIR1 again, as if the kill had come between its move and its lines; the sysop has
// deleted the second upload. The next run offers nothing, yet finishes the stopped run:
// the first upload's lines go to DIR1, the second one is set aside as missing.
TEST(UnlistedUploads, AStoppedRunsUnlistedUploadsAreFinishedWithNothingElseOffered) {
    Bbs bbs;
    bbs.listing({" "});
    bbs.upload("U1.ZIP", "one");
    bbs.upload("U2.ZIP", "two");
    ASSERT_TRUE(killedAtTheDialog(bbs, helpPrompts + assign(1, 1) + assign(1, 5)));
    ASSERT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({madeLine("U1.ZIP", 3)}));
    bbs.dir.write("c/BBS/DIR1", "");
    std::filesystem::remove(bbs.path("c/BBS/UP/U2.ZIP"));

    auto again = runSortdesk(bbs, helpPrompts + closingPrompts);
    ASSERT_EQ(again.exit_code, 1);   // the second one set aside
    EXPECT_EQ(again.out.find("There are no files to move!"), std::string::npos);
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({madeLine("U1.ZIP", 3)}));
    EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/U1.ZIP"), "one");
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({madeLine("U2.ZIP", 3)}));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/UPLOADS.JNL"));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
}

}  // namespace

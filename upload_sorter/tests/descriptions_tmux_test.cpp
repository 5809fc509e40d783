// SORTDESK in a real terminal (tmux): D takes the upload's FILE_ID.DIZ as the entry's
// description and, pressed again, brings the caller's words back; E edits the
// description in place until ESC; an upload nobody listed is marked and shows its
// FILE_ID.DIZ; what the screen showed last is what the DIRxx file gets, byte for byte.
#include "sortdesk_bbs.h"
#include "sortdesk_screen.h"
#include "upload_fixtures.h"
#include "zip_fixtures.h"

#include <gtest/gtest.h>

using namespace sortdesk_test;

namespace {

const std::string diz = "\x1b[1;33mDOOM WAD 7\x1b[0m - seven new levels\r\n\xC9\xCD\xBB for DOOM II\r\n\x1a";

struct Scene {
    Bbs bbs;
    std::string doom = entryLine("DOOM.ZIP", "The caller's words");
    std::string text = entryLine("NOTES.TXT", "Notes with a tpyo");
    std::string doomArchive = deflatedZip({{"FILE_ID.DIZ", diz}, {"DOOM.WAD", "levels"}});
    std::string newArchive = deflatedZip({{"file_id.diz", "Came in by FTP\r\nwith a DIZ\r\n"}, {"NEW.EXE", "x"}});

    Scene() {
        bbs.listing({"Uploads", doom, continuation("Caller's second line"), continuation("Caller's third line"), text,
                     continuation("line one")});
        bbs.upload("DOOM.ZIP", doomArchive);
        bbs.upload("NOTES.TXT", "just text");
        bbs.upload("NEW.ZIP", newArchive);
    }
};

TEST(DescriptionsTmux, DTwiceEditWithEscAndTheUnlistedUploadFileWhatWasShown) {
    Scene scene;
    harness::Tmux tmux(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 3 files"));
    const std::string dizLine = scene.doom.substr(0, 33) + "DOOM WAD 7 - seven new levels";

    // D: the FILE_ID.DIZ, cleaned, in the listing's columns; the caller's lines go.
    tmux.key("d");
    ASSERT_TRUE(waitFor(tmux, "DOOM WAD 7 - seven new levels"));
    expectAt(tmux, 10, 1, dizLine, attrText);
    expectAt(tmux, 11, 34, "╔═╗ for DOOM II", attrText);
    EXPECT_EQ(tmux.row(12), std::string(80, ' '));
    // D again: the caller's words back, as they were.
    tmux.key("d");
    ASSERT_TRUE(waitFor(tmux, "The caller's words"));
    expectAt(tmux, 10, 1, scene.doom, attrText);
    expectAt(tmux, 11, 34, "Caller's second line", attrText);
    expectAt(tmux, 12, 34, "Caller's third line", attrText);
    // And once more: the FILE_ID.DIZ is what this entry files.
    tmux.key("D");
    ASSERT_TRUE(waitFor(tmux, "DOOM WAD 7 - seven new levels"));
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");

    // A text file has no FILE_ID.DIZ: the tune, and why on row 23 until the next key.
    ASSERT_TRUE(waitFor(tmux, "Processing 2 of 3 files"));
    EXPECT_EQ(cells(tmux, 3, 60, 18), std::string(18, ' '));
    tmux.key("d");
    ASSERT_TRUE(waitFor(tmux, "No FILE_ID.DIZ"));
    expectAt(tmux, 23, 12, "No FILE_ID.DIZ: the upload is no ZIP archive that can be read", attrBar);
    expectAt(tmux, 10, 1, scene.text, attrText);

    // E: the field editor on row 10 from column 34, in insert mode; the next key took the
    // note away.
    tmux.key("e");
    ASSERT_TRUE(waitFor(tmux, "<ESC> Done"));
    EXPECT_TRUE(waitGone(tmux, 23, "No FILE_ID.DIZ"));
    EXPECT_TRUE(tmux.cursor_visible());
    EXPECT_EQ(tmux.cursor_row(), 10);
    EXPECT_EQ(tmux.cursor_column(), 34);
    EXPECT_TRUE(tmux.shows(10, 34, attrBar));
    tmux.type("Fixed: ");
    tmux.keys({"End", "BSpace", "BSpace", "BSpace", "BSpace"});
    tmux.type("typo");
    tmux.key("Down");                           // the continuation line, on row 11
    tmux.key("End");
    tmux.type(" (more)");
    tmux.keys({"Enter", "Enter"});              // row 12 is empty, row 13 makes a new line
    tmux.type("A line of its own");
    tmux.key("Escape");
    ASSERT_TRUE(waitFor(tmux, "<ESC> Target Dir"));   // the browser's keys again: ESC ended the edit only
    expectAt(tmux, 3, 26, "Processing 2 of 3 files", attrBar);
    EXPECT_FALSE(tmux.cursor_visible());
    const std::string fixed = scene.text.substr(0, 33) + "Fixed: Notes with a typo";
    expectAt(tmux, 10, 1, fixed, attrText);
    expectAt(tmux, 11, 34, "line one (more)", attrText);
    EXPECT_EQ(tmux.row(12), std::string(80, ' '));
    expectAt(tmux, 13, 34, "A line of its own", attrText);
    ASSERT_TRUE(acceptEntry(tmux, "3"));
    tmux.keys({"Up", "Up", "Enter"});

    // The upload nobody listed: marked, its entry line made, its FILE_ID.DIZ shown.
    ASSERT_TRUE(waitFor(tmux, "Processing 3 of 3 files"));
    expectAt(tmux, 3, 60, "not in the listing", attrBar);
    const std::string made = madeLine("NEW.ZIP", scene.newArchive.size());
    expectAt(tmux, 10, 1, made + "  Came in by FTP", attrText);
    expectAt(tmux, 11, 34, "with a DIZ", attrText);
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");

    ASSERT_TRUE(toTheEnd(tmux, "Sortdesk has completed its work!"));

    EXPECT_EQ(scene.bbs.dir.read("c/BBS/DIR1"),
              lines({dizLine, continuation("\xC9\xCD\xBB for DOOM II"), " ", made + "  Came in by FTP",
                     continuation("with a DIZ"), " "}));
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/DIR3"),
              lines({fixed, continuation("line one (more)"), std::string(31, ' ') + "|",
                     continuation("A line of its own"), " "}));
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/UTIL/DOOM.ZIP"), scene.doomArchive);
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/UTIL/NEW.ZIP"), scene.newArchive);
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/TEXT/NOTES.TXT"), "just text");
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
}

}  // namespace

// SORTDESK in a real terminal (tmux): V on an entry looks into its upload (a ZIP archive
// with and without FILE_ID.DIZ, a text file, a broken archive, a missing upload, a
// folder, hostile bytes in a description), and ESC or Enter gives back the entry screen
// as it was; the entry screen says when the upload already stands in a download
// directory of any control directory.
#include "sortdesk_bbs.h"
#include "sortdesk_screen.h"
#include "zip_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>

using namespace sortdesk_test;

namespace {

// A member row of the view: the mark (* encrypted), the name in 45 columns, the size
// right-aligned in 13, the date.
std::string memberRow(const std::string& mark, const std::string& name, const std::string& size,
                      const std::string& date = "12-21-26 21:14") {
    std::string row = mark + name;
    row.resize(46, ' ');
    return row + std::string(13 - size.size(), ' ') + size + "  " + date;
}

// SORTDESK on a listing of one entry for the upload NAME, up to the entry screen.
struct OneUpload {
    Bbs bbs;
    std::string line;
    std::unique_ptr<harness::Tmux> tmux;

    explicit OneUpload(const std::string& name, const std::string& description = "An upload") {
        line = entryLine(name, description);
        bbs.listing({"Uploads", line, continuation("Second line")});
    }

    void start() {
        tmux = std::make_unique<harness::Tmux>(bbs.argv(), bbs.cwd(), bbs.env());
        ASSERT_TRUE(toFirstEntry(*tmux, "Processing 1 of 1 files"));
        ASSERT_TRUE(checksDone(*tmux));
    }

    // V, then the view's frame: the status on row 3, the summary on row 5, the key bar.
    void view(const std::string& name, const std::string& summary) {
        const std::vector<std::string> before = tmux->screen();
        tmux->key("v");
        ASSERT_TRUE(waitFor(*tmux, "Contents of " + name));
        expectAt(*tmux, 1, 18, "Marshlight v3.9f File/Upload Directory Manager", attrBar);
        expectAt(*tmux, 3, 26, "Contents of " + name, attrBar);
        expectAt(*tmux, 5, 8, " " + summary + " ", attrHeading);
        const std::string keys = "↑↓ Scroll │ PgUp PgDn Page │ <ESC> or <ENTER> Back to the entry ";
        expectAt(*tmux, 25, 1 + (80 - widthOf(keys)) / 2, keys, attrBar);
        EXPECT_FALSE(tmux->cursor_visible());
        entryScreen = before;
    }

    // ESC or Enter: the entry screen again, cell for cell, and the key loop goes on.
    void back(const std::string& key) {
        tmux->key(key);
        ASSERT_TRUE(waitFor(*tmux, "Processing 1 of 1 files"));
        EXPECT_EQ(tmux->screen(), entryScreen);
        expectAt(*tmux, 10, 1, line, attrText);
        expectAt(*tmux, 6, 50, "Utilities", attrValue);
        expectAt(*tmux, 5, 8, "Current Control Directory", attrHeading);
        EXPECT_FALSE(tmux->cursor_visible());
        tmux->key("Up");
        ASSERT_TRUE(waitFor(*tmux, "2: Games"));
        quitFromEntry(*tmux);
    }

    std::vector<std::string> entryScreen;
};

// Hostile sequences a terminal would act on: clear, title, alternate screen off, 8-bit CSI.
const std::string hostile = "\x1b[2J\x1b]0;PWNED\x07\x1b[?1049l\x9b" "2J";

TEST(UploadViewTmux, ZipWithADescriptionShowsItThenTheMembers) {
    OneUpload scene("TOOLS.ZIP");
    std::vector<Member> members{{"README.TXT", "Read me first.\r\n"},
                                {"file_id.diz", "TOOLS 1.0 - the sysop's toolbox\r\n" + hostile + "\r\n"},
                                {"TOOLS.EXE", std::string(3000, 'x')}};
    for (int k = 1; k <= 30; ++k) members.push_back({"PART" + std::to_string(k) + ".DAT", std::string(k, 'p')});
    scene.bbs.upload("TOOLS.ZIP", zipOf(members));
    scene.start();
    const std::string title = scene.tmux->query("#{pane_title}");
    const auto size = zipOf(members).size();
    scene.view("TOOLS.ZIP", "ZIP archive, " + std::to_string(size / 1000) + "," +
                                std::to_string(size % 1000 + 1000).substr(1) + " bytes, 33 files");
    harness::Tmux& tmux = *scene.tmux;
    expectAt(tmux, 7, 1, "Archive test: OK", attrText);
    expectAt(tmux, 9, 1, "file_id.diz:", attrText);
    expectAt(tmux, 10, 1, "TOOLS 1.0 - the sysop's toolbox", attrValue);
    // ESC, BEL and the 8-bit CSI show as their glyphs; the terminal is untouched.
    expectAt(tmux, 11, 1, "←[2J←]0;PWNED•←[?1049l¢2J", attrValue);
    EXPECT_EQ(tmux.query("#{pane_title}"), title);
    EXPECT_TRUE(tmux.alternate_screen_on());
    expectAt(tmux, 1, 18, "Marshlight v3.9f", attrBar);
    expectAt(tmux, 13, 1, memberRow(" ", "Name", "Size", "Date"), attrValue);
    expectAt(tmux, 14, 1, memberRow(" ", "README.TXT", "16"), attrText);
    expectAt(tmux, 16, 1, memberRow(" ", "TOOLS.EXE", "3,000"));
    expectAt(tmux, 24, 8, "Lines 1 to 17 of 40", attrText);
    // Down, PgDn and PgUp scroll; the end and the start hold; End and Home jump.
    tmux.key("Down");
    ASSERT_TRUE(waitFor(tmux, "Lines 2 to 18 of 40"));
    expectAt(tmux, 9, 1, "TOOLS 1.0 - the sysop's toolbox");
    tmux.keys({"PageDown", "PageDown"});
    ASSERT_TRUE(waitFor(tmux, "Lines 24 to 40 of 40"));
    expectAt(tmux, 23, 1, memberRow(" ", "PART30.DAT", "30"));
    tmux.key("PageUp");
    ASSERT_TRUE(waitFor(tmux, "Lines 7 to 23 of 40"));
    tmux.keys({"PageUp", "Up"});
    ASSERT_TRUE(waitFor(tmux, "Lines 1 to 17 of 40"));
    tmux.key("End");
    ASSERT_TRUE(waitFor(tmux, "Lines 24 to 40 of 40"));
    tmux.key("Home");
    ASSERT_TRUE(waitFor(tmux, "Lines 1 to 17 of 40"));
    expectAt(tmux, 7, 1, "Archive test: OK");
    scene.back("Escape");
}

TEST(UploadViewTmux, ZipWithoutADescriptionListsItsMembersAndMarksTheEncrypted) {
    OneUpload scene("GAME.ZIP");
    scene.bbs.upload("GAME.ZIP", zipOf({{"GAME.EXE", "MZ game"}, {"LEVELS/", ""}, {"SECRET.DAT", "x", true}}));
    scene.start();
    expectAt(*scene.tmux, 8, 1, "Archive test: ", attrText);
    expectAt(*scene.tmux, 8, 15, "SECRET.DAT: encrypted: cannot test", attrBar);
    scene.view("GAME.ZIP", "ZIP archive, " + std::to_string(zipOf({{"GAME.EXE", "MZ game"}, {"LEVELS/", ""},
                                                                      {"SECRET.DAT", "x", true}}).size()) +
                               " bytes, 2 files, 1 folder");
    harness::Tmux& tmux = *scene.tmux;
    expectAt(tmux, 7, 1, "Archive test: SECRET.DAT: encrypted: cannot test", attrText);
    expectAt(tmux, 9, 1, "Encrypted: 1 of 2 files need a password (marked *).", attrText);
    expectAt(tmux, 10, 1, " Name", attrValue);
    expectAt(tmux, 11, 1, memberRow(" ", "GAME.EXE", "7"));
    expectAt(tmux, 12, 1, memberRow(" ", "LEVELS/", "0"));
    expectAt(tmux, 13, 1, memberRow("*", "SECRET.DAT", "1"));
    EXPECT_EQ(tmux.row(24), std::string(80, ' '));   // everything fits: no line count
    scene.back("Enter");
}

// One line of words under the summary for what is no archive to list.
TEST(UploadViewTmux, TextBrokenMissingAndOtherUploads) {
    struct Case {
        std::string name;
        std::string bytes;        // "" with make: nothing made under the name
        std::string summary;
        std::string firstLine;
        bool folder = false;
        std::string archiveTest = "";   // what the view says of it first, then a blank row
    };
    const std::string broken = "PK\x03\x04 not really an archive";
    const std::string bigDescription = zipOf({{"FILE_ID.DIZ", std::string(70000, 'd')}});
    const std::string locked = zipOf({{"desc.sdi", "secret", true}});
    const std::string notes = "First line\r\n\tTabbed\r\nThird\x1a" "after the end";
    const std::vector<Case> cases{
        {"NOTES.TXT", notes, "Text file, " + std::to_string(notes.size()) + " bytes", "First line"},
        {"BROKEN.ZIP", broken, "Broken ZIP archive, " + std::to_string(broken.size()) + " bytes",
         "The archive cannot be read: not a zip archive.", false, "damaged, not a zip archive"},
        {"EMPTY.ZIP", zipOf({}), "ZIP archive, 22 bytes, 0 files", "The archive is empty: it holds no files.", false,
         "OK"},
        {"GONE.ZIP", "", "Upload missing", "C:\\BBS\\UP\\GONE.ZIP does not exist."},
        {"FOLDER.ZIP", "", "Not a plain file", "C:\\BBS\\UP\\FOLDER.ZIP is a folder, a link or a device.", true},
        {"PICTURE.GIF", std::string("GIF89a\x01\x00\x02\x00", 10), "10 bytes: not an archive", ""},
        {"HUGE.ZIP", endRecordOnly(30000, 1100000), "Huge ZIP archive, 1,100,022 bytes",
         "Its files are not listed: its central directory of 1,100,000 bytes, for 30,000 ", false,
         "not tested, its central directory is over 1,048,576 bytes"},
        {"COUNTS.ZIP", countsTooMany(), "Broken ZIP archive, " + std::to_string(countsTooMany().size()) + " bytes",
         "The archive cannot be read: its end record counts more files than its central", false,
         "damaged, its end record counts more files than its central directory can hold"},
        {"PASTEND.ZIP", locatorPastTheEnd(),
         "Broken ZIP archive, " + std::to_string(locatorPastTheEnd().size()) + " bytes",
         "The archive cannot be read: its Zip64 end record is damaged.", false,
         "damaged, its Zip64 end record is damaged"},
        {"BIGDIZ.ZIP", bigDescription, "ZIP archive, 70," + std::to_string(bigDescription.size() - 70000) + " bytes, 1 file",
         "FILE_ID.DIZ is not shown: it is 70,000 bytes, over the 65,536 bytes shown.", false, "OK"},
        {"LOCKED.ZIP", locked, "ZIP archive, " + std::to_string(locked.size()) + " bytes, 1 file",
         "desc.sdi is not shown: it is encrypted.", false, "desc.sdi: encrypted: cannot test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneUpload scene(c.name);
        if (c.folder) scene.bbs.dir.make_dir("c/BBS/UP/" + c.name);
        else if (!c.bytes.empty()) scene.bbs.upload(c.name, c.bytes);
        scene.start();
        // The archive test's result on the entry screen (cut to its row), and first in the
        // view, whole (wrapped), a blank row after it.
        const std::string archiveTest = "Archive test: " + c.archiveTest;
        if (!c.archiveTest.empty()) expectAt(*scene.tmux, 8, 1, archiveTest.substr(0, 80));
        else EXPECT_EQ(scene.tmux->row(8), std::string(80, ' '));
        scene.view(c.name, c.summary);
        int first = 7;
        if (!c.archiveTest.empty()) {
            std::string shown;
            for (; first < 23 && scene.tmux->row(first) != std::string(80, ' '); ++first) {
                std::string row = scene.tmux->row(first);
                shown += (shown.empty() ? "" : " ") + row.substr(0, row.find_last_not_of(' ') + 1);
            }
            EXPECT_EQ(shown, archiveTest);
            ++first;
        }
        if (!c.firstLine.empty()) {
            expectAt(*scene.tmux, first, 1, c.firstLine);
        } else {
            EXPECT_EQ(scene.tmux->row(first), std::string(80, ' '));
        }
        if (c.name == "NOTES.TXT") {
            expectAt(*scene.tmux, 8, 1, "        Tabbed", attrValue);
            EXPECT_EQ(cells(*scene.tmux, 9, 1, 6), "Third ");   // nothing after the Ctrl-Z
            EXPECT_EQ(scene.tmux->row(10), std::string(80, ' '));
        }
        scene.back("Escape");
    }
}

// ---- already on the board -----------------------------------------------------------------

TEST(BoardHintTmux, AnUploadAlreadyInADownloadDirectoryOfAnyControlDirectory) {
    Bbs bbs;
    const std::string dup = entryLine("DUP.ZIP", "On the board under the second control directory");
    const std::string other = entryLine("OTHER.ZIP", "On the board twice, sizes differ in the first");
    const std::string fresh = entryLine("FRESH.ZIP", "Nowhere on the board");
    bbs.listing({dup, other, fresh});
    bbs.upload("DUP.ZIP", "same bytes");
    bbs.upload("OTHER.ZIP", "other bytes");
    bbs.upload("FRESH.ZIP", "fresh");
    bbs.dir.write("d/ARC/dup.zip", "same bytes");            // TWO.CTL's Archive, other case
    bbs.dir.write("c/FILES/TEXT/OTHER.ZIP", "older");        // ONE.CTL's third directory
    bbs.dir.write("d/ARC/OTHER.ZIP", "other bytes");
    bbs.dir.write("c/FILES/UTIL/FRESH.ZIP.OLD", "fresh");   // a longer name is no match
    bbs.dir.make_dir("d/games/FRESH.ZIP");                  // nor is a folder
    // The upload directory as a download directory of TWO.CTL: the upload itself is no match.
    bbs.dir.write("c/BBS/NODE/TWO.CTL", lines({"2", "\"Archive\",9,\"D:\\ARC\\\",0", "\"Uploads\",8,\"c:\\BBS\\UP\\\",0",
                                               "0", "\"C:\\BBS\\UP\\\",0", "\"C:\\BBS\\XDIR\""}));

    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    ASSERT_TRUE(toFirstEntry(tmux, "Processing 1 of 3 files"));
    expectAt(tmux, 9, 1, "Already on board: ", attrText);
    expectAt(tmux, 9, 19, "D:\\ARC\\", attrValue);
    expectAt(tmux, 9, 26, " (same size)", attrText);
    EXPECT_EQ(cells(tmux, 9, 38, 43), std::string(43, ' '));
    expectAt(tmux, 10, 1, dup, attrText);

    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, "Processing 2 of 3 files"));
    expectAt(tmux, 9, 1, "Already on board: C:\\FILES\\TEXT\\ ", attrText);
    EXPECT_EQ(tmux.row(9).find("same size"), std::string::npos);
    ASSERT_TRUE(acceptEntry(tmux, "1"));
    tmux.key("Enter");
    ASSERT_TRUE(waitFor(tmux, "Processing 3 of 3 files"));
    EXPECT_EQ(tmux.row(9), std::string(80, ' '));
    tmux.key("-");
    ASSERT_TRUE(waitFor(tmux, "Processing 2 of 3 files"));
    expectAt(tmux, 9, 19, "C:\\FILES\\TEXT\\", attrValue);
    quitFromEntry(tmux);
}

}  // namespace

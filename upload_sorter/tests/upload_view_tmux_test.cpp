// SORTDESK in a real terminal (tmux): V on an entry looks into its upload (a ZIP archive
// with and without FILE_ID.DIZ, a self-extracting one with its comment, an ANSI
// FILE_ID.ANS in its colours, other archives by their signature, a text file, a broken
// archive, a missing upload, a folder, hostile bytes and hostile sizes), with the
// archive test's result above it, and ESC or Enter gives back the entry screen as it
// was; the entry screen says when the upload already stands in a download directory of
// any control directory.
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

// The words of the rows from `from` up to the next blank one, joined at the wraps; `end`
// gets that blank row.
std::string wrappedText(harness::Tmux& tmux, int from, int* end = nullptr) {
    std::string text;
    int row = from;
    for (; row < 24 && tmux.row(row) != std::string(80, ' '); ++row) {
        const std::string shown = tmux.row(row);
        text += (text.empty() ? "" : " ") + shown.substr(0, shown.find_last_not_of(' ') + 1);
    }
    if (end != nullptr) *end = row;
    return text;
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
            EXPECT_EQ(wrappedText(*scene.tmux, 7, &first), archiveTest);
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

// A control directory that names its upload directory without the closing backslash:
// the upload is still the file in that folder.
TEST(UploadViewTmux, AnUploadDirectoryWithoutItsClosingBackslash) {
    OneUpload scene("NOTES.TXT");
    scene.bbs.dir.write("c/BBS/NODE/ONE.CTL",
                        lines({"1", "\"Utilities\",1,\"C:\\FILES\\UTIL\\\",0", "0", "\"c:\\BBS\\UP\",0",
                               "\"C:\\BBS\\DIR\""}));
    scene.bbs.upload("NOTES.TXT", "First line\r\n");
    scene.start();
    scene.view("NOTES.TXT", "Text file, 12 bytes");
    expectAt(*scene.tmux, 7, 1, "First line");
    scene.tmux->key("Escape");
    ASSERT_TRUE(waitFor(*scene.tmux, "Processing 1 of 1 files"));
    quitFromEntry(*scene.tmux);
}

// Other archives are named by their signature; their files are not listed.
TEST(UploadViewTmux, OtherArchivesByTheirSignature) {
    struct Case {
        std::string name, bytes, kind;
    };
    const std::string pad(40, '\0');
    const std::vector<Case> cases{
        {"TOOLS.ARJ", "\x60\xEA" + pad, "ARJ"},
        {"TOOLS.LZH", std::string("\x1F\x00-lh5-", 7) + pad, "LHA"},
        {"TOOLS.RAR", std::string("Rar!\x1A\x07\x00", 7) + pad, "RAR"},
        {"TOOLS.7Z", std::string("7z\xBC\xAF\x27\x1C", 6) + pad, "7z"},
        {"TOOLS.ARC", std::string("\x1A\x08README.TXT\0\0\0", 15) + pad, "ARC"},
        {"TOOLS.ZOO", std::string("ZOO 2.10 Archive.\x1A\0\0\xDC\xA7\xC4\xFD", 24) + pad, "ZOO"},
        // A renamed ARJ archive is still one.
        {"RENAMED.ZIP", "\x60\xEA" + pad, "ARJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneUpload scene(c.name);
        scene.bbs.upload(c.name, c.bytes);
        scene.start();
        EXPECT_EQ(scene.tmux->row(8), std::string(80, ' '));   // no archive test
        scene.view(c.name, c.kind + " archive, " + std::to_string(c.bytes.size()) + " bytes");
        expectAt(*scene.tmux, 7, 1, "Its files are not listed: SORTDESK looks inside ZIP archives only.");
        scene.back("Escape");
    }
}

// A self-extracting program with a ZIP archive after it (offsets from the archive's own
// start): its comment, its FILE_ID.DIZ and its members, files and folders counted apart.
TEST(UploadViewTmux, ASelfExtractingArchiveWithItsComment) {
    OneUpload scene("GAME.EXE");
    const std::string archive = "MZ" + std::string(1022, '\x90') +
                                zipOf({{"FILE_ID.DIZ", "GAME 2.0 - a self-extracting game\r\n"},
                                       {"GAME.EXE", "MZ"},
                                       {"LEVELS/", ""},
                                       {"LEVELS/ONE.LVL", "1"},
                                       {"MUSIC/", ""}},
                                      "Uploaded to the Marshlight BBS\r\n\x1b[1;31mCall us!");
    scene.bbs.upload("GAME.EXE", archive);
    scene.start();
    expectAt(*scene.tmux, 8, 1, "Archive test: OK");
    scene.view("GAME.EXE", "Self-extracting ZIP archive, " + std::to_string(archive.size() / 1000) + "," +
                               std::to_string(archive.size() % 1000 + 1000).substr(1) + " bytes, 3 files, 2 folders");
    harness::Tmux& tmux = *scene.tmux;
    expectAt(tmux, 9, 1, "Archive comment:", attrText);
    expectAt(tmux, 10, 1, "Uploaded to the Marshlight BBS", attrValue);
    expectAt(tmux, 11, 1, "←[1;31mCall us!", attrValue);   // a comment shows its bytes as glyphs
    expectAt(tmux, 13, 1, "FILE_ID.DIZ:", attrText);
    expectAt(tmux, 14, 1, "GAME 2.0 - a self-extracting game", attrValue);
    expectAt(tmux, 16, 1, memberRow(" ", "Name", "Size", "Date"), attrValue);
    expectAt(tmux, 17, 1, memberRow(" ", "FILE_ID.DIZ", "35"));
    expectAt(tmux, 21, 1, memberRow(" ", "MUSIC/", "0"));
    scene.back("Enter");
}

// A FILE_ID.ANS (taken before the FILE_ID.DIZ beside it) in its colours, put into cells by
// the console's own interpreter: nothing of it reaches the terminal.
TEST(UploadViewTmux, AnAnsiDescriptionInItsColours) {
    OneUpload scene("ART.ZIP");
    const std::string ans = "\x1b[0;1;33;44mMARSH\x1b[0;32mLIGHT\x1b[K\r\n\x1b[5C\x1b[31;47mred on white" +
                            std::string("\x1b]0;PWNED\x07\x1b[?1049l\x07");
    scene.bbs.upload("ART.ZIP", zipOf({{"FILE_ID.DIZ", "Plain words"}, {"FILE_ID.ANS", ans}, {"ART.TXT", "art"}}));
    scene.start();
    const std::string title = scene.tmux->query("#{pane_title}");
    scene.view("ART.ZIP", "ZIP archive, " + std::to_string(zipOf({{"FILE_ID.DIZ", "Plain words"}, {"FILE_ID.ANS", ans},
                                                                    {"ART.TXT", "art"}}).size()) + " bytes, 3 files");
    harness::Tmux& tmux = *scene.tmux;
    expectAt(tmux, 9, 1, "FILE_ID.ANS:", attrText);
    expectAt(tmux, 10, 1, "MARSH", 0x1E);
    expectAt(tmux, 10, 6, "LIGHT", 0x02);
    EXPECT_TRUE(tmux.shows(10, 80, 0x02));     // erased to the end of its row in its colours
    expectAt(tmux, 11, 1, "     ", 0x02);
    expectAt(tmux, 11, 6, "red on white", 0x74);
    expectAt(tmux, 11, 18, "0;PWNED", 0x74);   // the title's text, as glyphs; no title set
    EXPECT_EQ(tmux.query("#{pane_title}"), title);
    EXPECT_TRUE(tmux.alternate_screen_on());
    EXPECT_EQ(tmux.row(12), std::string(80, ' '));
    expectAt(tmux, 13, 1, memberRow(" ", "Name", "Size", "Date"), attrValue);
    scene.back("Escape");

    // A FILE_ID.DIZ in ANSI colours, alone, is shown in them too.
    OneUpload diz("DIZ.ZIP");
    diz.bbs.upload("DIZ.ZIP", zipOf({{"FILE_ID.DIZ", "\x1b[1;36mCyan\x1b[0m words"}}));
    diz.start();
    const std::string dizZip = zipOf({{"FILE_ID.DIZ", "\x1b[1;36mCyan\x1b[0m words"}});
    diz.view("DIZ.ZIP", "ZIP archive, " + std::to_string(dizZip.size()) + " bytes, 1 file");
    expectAt(*diz.tmux, 10, 1, "Cyan", 0x0B);
    expectAt(*diz.tmux, 10, 5, " words", 0x07);
    diz.back("Enter");
}

// Words for hostile archives: a description whose data is larger than its stated size,
// and a huge archive of more than 65,535 files without Zip64 (whose end record counts
// them modulo 65,536).
TEST(UploadViewTmux, ADescriptionLargerThanItsStatedSizeAndMoreThan65535Files) {
    OneUpload lying("LYING.ZIP");
    const std::string archive = zipOf({{"FILE_ID.DIZ", std::string(70000, 'd'), false, 0, 100}});
    lying.bbs.upload("LYING.ZIP", archive);
    lying.start();
    lying.view("LYING.ZIP", "ZIP archive, 70," + std::to_string(archive.size() - 70000) + " bytes, 1 file");
    EXPECT_EQ(wrappedText(*lying.tmux, 9),
              "FILE_ID.DIZ is not shown: its data of 70,000 bytes is larger than its stated size of 100 bytes.");
    lying.back("Escape");

    OneUpload many("MANY.ZIP");
    std::string central;
    for (int k = 0; k < 70000; ++k) {
        put(central, 0x02014b50, 4);
        central += std::string(24, '\0');
        put(central, 1, 2);   // a name of one byte
        central += std::string(16, '\0');
        central += "F";
    }
    many.bbs.upload("MANY.ZIP", central + endRecord(70000 & 0xFFFF, central.size(), 0));
    many.start();
    many.view("MANY.ZIP", "Huge ZIP archive, 3,290,022 bytes");
    expectAt(*many.tmux, 9, 1, "Its files are not listed: its central directory of 3,290,000 bytes, for 70,000");
    expectAt(*many.tmux, 10, 1, "files, is more than the 1,048,576 bytes read.");
    many.back("Escape");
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

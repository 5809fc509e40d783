// Hostile text in the files the programs read: configuration, listing, note file and
// archive names. None of it may run a host command, reach the terminal as raw escape
// sequences, or lead a path out of its drive.
//
// A command that ran is caught by a trap: an executable "ZAP" (and "zap") first on PATH
// that leaves a marker file; every hostile text names it the way a shell would run it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sortdesk_bbs.h"
#include "harness.h"

namespace {

using namespace sortdesk_test;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The trap: tools/ZAP and tools/zap write tools/RAN when run.
struct Trap {
    std::string tools, marker;
    explicit Trap(const harness::ScratchDir& dir) : tools(dir.file("tools")), marker(dir.file("tools/RAN")) {
        dir.make_dir("tools");
        for (const char* name : {"ZAP", "zap", "id"}) {
            dir.write(std::string("tools/") + name, "#!/bin/sh\necho \"$0 $*\" >> '" + marker + "'\n");
            chmod(dir.file(std::string("tools/") + name).c_str(), 0755);
        }
    }
    std::vector<std::string> env() const {
        return {"PATH=" + tools + ":" + std::string(MARSHLIGHT_BIN_DIR) + ":/usr/bin:/bin", "COMSPEC=/bin/sh",
                "SHELL=/bin/sh"};
    }
    bool sprung() const { return fs::exists(marker); }
};

// Texts that a shell would turn into a run of ZAP.
const std::vector<std::string> shellTexts = {
    "C:\\BBS & ZAP", "C:\\BBS && ZAP", "C:\\BBS ; ZAP", "C:\\BBS | ZAP", "$(ZAP)", "`ZAP`",
    "C:\\BBS\nZAP", "C:\\BBS || zap", "C:\\BBS > NUL & ZAP", "@ZAP", "ZAP"};

std::vector<std::string> with(std::vector<std::string> base, const std::vector<std::string>& more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

TEST(Injection, TheTrapSpringsWhenAShellRunsTheTexts) {
    for (const std::string& text : {shellTexts[0], shellTexts[4], shellTexts[5]}) {
        harness::ScratchDir dir;
        Trap trap(dir);
        harness::run({"/bin/sh", "-c", "cd " + text}, dir.path(), trap.env());
        EXPECT_TRUE(trap.sprung()) << text;
    }
}

// ---- SORTDESK: srconfig, control directory file, listing ---------------------------

TEST(Injection, SrconfigBbsDirectoryRunsNoHostCommand) {
    for (const std::string& bbsDir : shellTexts) {
        SCOPED_TRACE(bbsDir);
        Bbs bbs;
        Trap trap(bbs.dir);
        bbs.dir.write("c/BBS/NODE/srconfig", "Test BBS" + crlf + "Node 1" + crlf + bbsDir + crlf);
        bbs.listing({entryLine("A.ZIP", "a")});
        auto result = harness::run(bbs.argv(), bbs.cwd(), with(bbs.env(), trap.env()), "\r\r\r\r\r\r", 0, 20);
        // No such BBS directory: a failure, said on standard error.
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_NE(result.err.find("(line 3 of srconfig) cannot be entered"), std::string::npos);
        EXPECT_FALSE(trap.sprung()) << bbs.dir.read("tools/RAN");
    }
}

TEST(Injection, ControlDirectoryAndListingTextsRunNoHostCommand) {
    Bbs bbs;
    Trap trap(bbs.dir);
    // Download names and paths, the upload folder and the DIRxx prefix all carry commands.
    bbs.dir.write("c/BBS/NODE/ONE.CTL",
                  lines({"2", "\"$(ZAP)\",1,\"C:\\FILES\\UTIL\\\",0", "\"`ZAP` & ZAP\",2,\"d:\\games\\\",0", "1",
                         "\"C:\\X & ZAP\\\",0", "\"c:\\BBS\\UP\\\",0", "\"C:\\BBS\\DIR\""}));
    std::vector<std::string> listing;
    std::string keys = helpPrompts;
    const std::vector<std::string> names = {"A&ZAP.ZIP", "$(ZAP).ZIP", "`ZAP`.ZIP", "A;ZAP.ZIP", "A|ZAP.ZIP",
                                            "A>ZAP.ZIP", "%ZAP%.ZIP"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        listing.push_back(entryLine(names[i], "$(ZAP) `ZAP` ; ZAP | ZAP"));
        listing.push_back(continuation("& ZAP > C:\\MADE.TXT"));
        bbs.upload(names[i], "bytes of " + names[i]);
        keys += i % 2 ? assign(2, 2) : assign(1, 1);
    }
    bbs.listing(listing);
    auto result = harness::run(bbs.argv(), bbs.cwd(), with(bbs.env(), trap.env()), keys + closingPrompts, 0, 30);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_FALSE(trap.sprung()) << bbs.dir.read("tools/RAN");
    EXPECT_FALSE(bbs.dir.exists("c/MADE.TXT"));
    // The files themselves moved under their own names, like any other.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string target = (i % 2 ? "d/games/" : "c/FILES/UTIL/") + names[i];
        EXPECT_EQ(bbs.dir.read(target), "bytes of " + names[i]) << names[i];
    }
}

// Redirections in the BBS directory reach the command runner's CD: no file it names is
// truncated or made.
TEST(Injection, SrconfigRedirectionsTruncateNoFile) {
    for (const char* bbsDir :
         {"C:\\BBS > C:\\BBS\\VICTIM.TXT", "C:\\BBS >> C:\\BBS\\VICTIM.TXT", "C:\\BBS < C:\\BBS\\VICTIM.TXT",
          "C:\\BBS > C:\\BBS\\NEW.TXT", "C:\\BBS>C:\\BBS\\UPLOADS"}) {
        SCOPED_TRACE(bbsDir);
        Bbs bbs;
        bbs.dir.write("c/BBS/NODE/srconfig", "Test BBS" + crlf + "Node 1" + crlf + std::string(bbsDir) + crlf);
        bbs.dir.write("c/BBS/VICTIM.TXT", "precious\r\n");
        bbs.listing({entryLine("A.ZIP", "a")});
        const std::string listing = bbs.dir.read("c/BBS/UPLOADS");
        auto result = harness::run(bbs.argv(), bbs.cwd(), bbs.env({"COMSPEC=/bin/sh"}), "\r\r\r\r\r\r", 0, 20);
        EXPECT_EQ(result.exit_code, 1) << result.err;   // no such BBS directory
        EXPECT_EQ(bbs.dir.read("c/BBS/VICTIM.TXT"), "precious\r\n");
        EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), listing);
        EXPECT_FALSE(bbs.dir.exists("c/BBS/NEW.TXT"));
    }
}

// An upload whose host name is the DOS null device's (NUL, with any extension, in any
// case) is a file like any other on the host: it is moved, or it stays, but it is never
// copied into the null device and then deleted.
TEST(Injection, UploadsNamedAsTheNullDeviceAreNeverLost) {
    Bbs bbs;
    const std::vector<std::string> names = {"NUL.ZIP", "nul", "Nul.Txt"};
    std::vector<std::string> listing;
    std::string keys = helpPrompts;
    for (std::size_t i = 0; i < names.size(); ++i) {
        listing.push_back(entryLine(names[i], "an upload with a device's name"));
        bbs.upload(names[i], "the bytes of " + names[i]);
        keys += i % 2 ? assign(1, 1) : assign(2, 2);   // renames and copies across drives
    }
    bbs.listing(listing);
    auto result = harness::run(bbs.argv(), bbs.cwd(), bbs.env(), keys + closingPrompts, 0, 30);
    EXPECT_EQ(result.exit_code, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string target = (i % 2 ? "c/FILES/UTIL/" : "d/games/") + names[i];
        const std::string kept = bbs.dir.exists("c/BBS/UP/" + names[i]) ? bbs.dir.read("c/BBS/UP/" + names[i])
                                                                        : bbs.dir.read(target);
        EXPECT_EQ(kept, "the bytes of " + names[i]) << names[i] << " is lost";
    }
}

TEST(Injection, MoveOfAFileNamedAsTheNullDeviceNeverLosesIt) {
    for (const std::string target : {"D:\\X", "C:\\"}) {
        SCOPED_TRACE(target);
        harness::ScratchDir dir;
        dir.write("c/WORK/NUL.ZIP", "precious");
        dir.make_dir("d/X");
        harness::run({harness::bin("move"), "NUL.ZIP", target}, dir.file("c/WORK"),
                     {"DOS_DRIVES=C=" + dir.file("c") + ";D=" + dir.file("d")});
        const bool kept = dir.read("c/WORK/NUL.ZIP") == "precious" || dir.read("d/X/NUL.ZIP") == "precious" ||
                          dir.read("c/NUL.ZIP") == "precious";
        EXPECT_TRUE(kept) << "NUL.ZIP is lost";
    }
}

// ---- escape sequences from files never reach the terminal ------------------------------

// Sequences a terminal would act on: clear, title (OSC), 8-bit CSI and OSC, DCS, a
// device report request, an alternate-screen switch.
const std::string hostile = "\x1b[2J\x1b]0;PWNED\x07\x9b" "2J\x9d" "0;PWNED2\x9c\x1bP+q544e\x1b\\\x1b[6n\x1b[?1049l";

// The screen of a program under tmux shows no trace of the sequences having acted: the
// title stays, the lines around are still drawn, and ESC shows as its glyph.
void expectInert(harness::Tmux& tmux, const std::string& glyphRowText, const std::string& titleBefore) {
    ASSERT_NE(titleBefore, "?");
    EXPECT_EQ(tmux.query("#{pane_title}"), titleBefore) << "a file's text set the terminal's title";
    EXPECT_FALSE(contains(tmux.query("#{pane_title}"), "PWNED"));
    bool found = false;
    for (const std::string& row : tmux.screen()) found = found || contains(row, glyphRowText);
    EXPECT_TRUE(found) << "the hostile text is not shown as glyphs";
    for (const std::string& row : tmux.screen()) EXPECT_FALSE(contains(row, "PWNED\x07")) << row;
}

TEST(Injection, SortdeskShowsEscapeSequencesOfTheListingAsGlyphs) {
    Bbs bbs;
    std::string line = entryLine("HOSTILE.ZIP", "x" + hostile);
    bbs.listing({line, continuation("y" + hostile)});
    bbs.upload("HOSTILE.ZIP", "h");
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    ASSERT_TRUE(tmux.wait_for("Marshlight", 10000));
    const std::string title = tmux.query("#{pane_title}");
    tmux.type("\r\r");
    // ESC is code page 437's arrow left, BEL its bullet.
    ASSERT_TRUE(tmux.wait_for("x\u2190[2J\u2190]0;PWNED\u2022", 10000)) << tmux.row(10);
    expectInert(tmux, "y\u2190[2J\u2190]0;PWNED\u2022", title);
    // The 8-bit CSI, OSC and ST show as their glyphs too.
    EXPECT_TRUE(contains(tmux.row(10), "\u00a2" "2J\u00a5" "0;PWNED2\u00a3")) << tmux.row(10);
    EXPECT_TRUE(contains(tmux.row(1), "Marshlight")) << "the screen was cleared";
    EXPECT_TRUE(tmux.alternate_screen_on()) << "the listing switched the screen";
    tmux.type("Q");
}

// File names a caller gave, on the move phase's screen: its "Processing:" line and the
// entries set aside show them as glyphs; the screen is not cleared, the title stays, and
// the sysop is told of the uploads not moved. Standard output without a terminal carries
// them with their control characters as "?".
TEST(Injection, SortdeskShowsCallerFileNamesInTheMovePhaseAsGlyphs) {
    const std::string clear = "X\x1b[2J@.ZIP", title = "\x1b]0;PWN\x07.ZIP";
    Bbs bbs;
    bbs.listing({entryLine(clear, "Clears the screen"), entryLine(title, "Sets the title"),
                 entryLine("PLAIN.ZIP", "Moved")});
    bbs.upload("PLAIN.ZIP", "plain");
    const std::string keys = helpPrompts + assign(1, 1) + assign(1, 1) + assign(1, 1);
    {
        harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
        ASSERT_TRUE(tmux.wait_for("Marshlight", 10000));
        const std::string paneTitle = tmux.query("#{pane_title}");
        tmux.type(keys);
        ASSERT_TRUE(tmux.wait_for("Not moved, set aside in Uploads.tmp:", 10000));
        ASSERT_TRUE(tmux.wait_for("Press <ENTER> to Continue", 10000));
        EXPECT_TRUE(contains(tmux.row(17), "  X\u2190[2J@.ZIP    not a plain file name")) << tmux.row(17);
        EXPECT_TRUE(contains(tmux.row(18), "  \u2190]0;PWN\u2022.ZIP  not a plain file name")) << tmux.row(18);
        EXPECT_TRUE(contains(tmux.row(14), "Sortdesk has completed its work!")) << tmux.row(14);
        EXPECT_EQ(tmux.query("#{pane_title}"), paneTitle);
        EXPECT_TRUE(contains(tmux.row(1), "Marshlight")) << "the screen was cleared";
        tmux.type(closingPrompts);
        ASSERT_TRUE(tmux.wait_exit(10000));
    }
    EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/PLAIN.ZIP"), "plain");
    bbs.listing({entryLine(clear, "Clears the screen"), entryLine(title, "Sets the title")});
    auto piped = harness::run(bbs.argv(), bbs.cwd(), bbs.env(), helpPrompts + assign(1, 1) + assign(1, 1) + closingPrompts);
    EXPECT_TRUE(contains(piped.out, "Processing: \x1b[1;37;41mX?[2J@.ZIP")) << piped.out;
    EXPECT_TRUE(contains(piped.out, "  ?]0;PWN?.ZIP  not a plain file name")) << piped.out;
    EXPECT_FALSE(contains(piped.out, "\x1b[2J") || contains(piped.out, "\x1b]0;")) << piped.out;
}

TEST(Injection, QuillpadShowsEscapeSequencesOfTheNoteFileAsGlyphs) {
    harness::ScratchDir dir;
    std::string record = ("n" + hostile).substr(0, 80);
    record.resize(80, ' ');
    dir.write("notefile", record);
    harness::Tmux tmux({harness::bin("QUILLPAD")}, dir.path());
    ASSERT_TRUE(tmux.wait_for("Editor", 10000));
    const std::string title = tmux.query("#{pane_title}");
    ASSERT_TRUE(tmux.wait_for("n\u2190[2J\u2190]0;PWNED\u2022", 10000)) << tmux.row(10);
    expectInert(tmux, "n\u2190[2J", title);
    EXPECT_TRUE(contains(tmux.row(1), "Marshlight 'notefile' Editor"));
    tmux.key("Escape");
    ASSERT_TRUE(tmux.wait_exit(10000));
    // The record goes back as it came, bytes and all (the field holds 79 of them).
    EXPECT_EQ(dir.read("notefile").substr(0, 79), record.substr(0, 79));
}

// ---- ARCNOTES and pkzip: archive names --------------------------------------------------

TEST(Injection, ArchiveNamesRunNoHostCommandAndMakeNoFile) {
    if (std::system("command -v zip >/dev/null") != 0) GTEST_SKIP() << "no zip";
    harness::ScratchDir dir;
    Trap trap(dir);
    dir.write("src/a.txt", "archived\r\n");
    ASSERT_EQ(std::system(("cd '" + dir.file("src") + "' && zip -q -X ../model.zip a.txt").c_str()), 0);
    const std::vector<std::string> names = {"$(ZAP).ZIP", "`ZAP`.ZIP", "A;ZAP.ZIP", "A&ZAP.ZIP", "A|ZAP.ZIP",
                                            "A>B.ZIP",    "A<B.ZIP",   "%ZAP%.ZIP", "Z AP.ZIP",  "ZAP.ZIP"};
    dir.make_dir("w");
    for (const auto& name : names) fs::copy_file(dir.file("model.zip"), dir.file("w/" + name));
    dir.write("w/COMMENT.TXT", "Comment $(ZAP) `ZAP` ; ZAP | ZAP\r\n");
    auto result = harness::run({harness::bin("ARCNOTES")}, dir.file("w"), with(trap.env(), {"ARCNOTES=COMMENT.TXT"}),
                               "", 0, 30);
    EXPECT_FALSE(trap.sprung()) << dir.read("tools/RAN");
    for (const char* made : {"w/B", "w/B.ZIP", "w/ZAP", "w/NUL", "w/nul"}) EXPECT_FALSE(dir.exists(made)) << made;
    EXPECT_FALSE(dir.exists("w/zcmt.bat"));
    // Names a batch line can carry get the comment; the others are left out and listed.
    for (const char* name : {"$(ZAP).ZIP", "`ZAP`.ZIP", "A;ZAP.ZIP", "A&ZAP.ZIP", "ZAP.ZIP"}) {
        const std::string bytes = dir.read(std::string("w/") + name);
        EXPECT_TRUE(contains(bytes, "Comment $(ZAP)")) << name;
    }
    for (const char* name : {"A|ZAP.ZIP", "A>B.ZIP", "A<B.ZIP", "%ZAP%.ZIP", "Z AP.ZIP"}) {
        EXPECT_EQ(dir.read(std::string("w/") + name), dir.read("model.zip")) << name;
        EXPECT_TRUE(contains(result.out, std::string(name) + "  left out")) << result.out;
    }
}

// Archive names with escape sequences and 8-bit controls: under tmux, those left out are
// listed on the screen as text, the screen is not cleared and the title stays.
TEST(Injection, ArcnotesListsHostileArchiveNamesAsText) {
    if (std::system("command -v zip >/dev/null") != 0) GTEST_SKIP() << "no zip";
    harness::ScratchDir dir;
    dir.write("src/a.txt", "archived\r\n");
    ASSERT_EQ(std::system(("cd '" + dir.file("src") + "' && zip -q -X ../model.zip a.txt").c_str()), 0);
    dir.make_dir("w");
    for (const std::string name : {"\x1b]0;PWNED\x07.ZIP", "\x9b" "2J.ZIP", "\x1b[2J.ZIP"})
        fs::copy_file(dir.file("model.zip"), dir.file("w/" + name));
    dir.write("w/COMMENT.TXT", "Comment\r\n");
    harness::Tmux tmux({harness::bin("ARCNOTES")}, dir.file("w"),
                       {"ARCNOTES=COMMENT.TXT", "COMSPEC=/bin/sh",
                        "PATH=" + std::string(MARSHLIGHT_BIN_DIR) + ":/usr/bin:/bin"});
    const std::string title = tmux.query("#{pane_title}");
    ASSERT_TRUE(tmux.wait_exit(20000));
    ASSERT_TRUE(tmux.wait_for("left out", 5000));
    EXPECT_EQ(tmux.query("#{pane_title}"), title);
    // The names are shown as text (their control characters as stand-ins), not acted on.
    bool clear = false, osc = false;
    for (const std::string& row : tmux.screen()) {
        clear = clear || contains(row, "[2J.ZIP  left out");
        osc = osc || contains(row, "]0;PWNED");
    }
    EXPECT_TRUE(clear);
    EXPECT_TRUE(osc);
    EXPECT_TRUE(contains(tmux.row(12), "Zip Comment Utility")) << "the screen was cleared";
}

// ---- paths never climb out of their drive -------------------------------------------------

TEST(Injection, SortdeskPathsWithDotDotStayInsideTheirDrive) {
    Bbs bbs;
    // Drive C is <scratch>/c: "..\..\.." from its root must stay at its root.
    bbs.dir.make_dir("escape");
    bbs.dir.make_dir("c/escape");
    bbs.dir.write("c/BBS/NODE/ONE.CTL",
                  lines({"1", "\"Up\",1,\"C:\\..\\..\\..\\escape\\\",0", "0", "\"c:\\..\\..\\BBS\\UP\\\",0",
                         "\"C:\\..\\..\\..\\DIR\""}));
    bbs.listing({entryLine("CLIMB.ZIP", "climbs")});
    bbs.upload("CLIMB.ZIP", "climbing bytes");
    auto result = harness::run(bbs.argv(), bbs.cwd(), bbs.env(), helpPrompts + assign(1, 1) + closingPrompts);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_FALSE(bbs.dir.exists("escape/CLIMB.ZIP"));
    EXPECT_FALSE(bbs.dir.exists("DIR1"));
    EXPECT_EQ(bbs.dir.read("c/escape/CLIMB.ZIP"), "climbing bytes");
    EXPECT_TRUE(contains(bbs.dir.read("c/DIR1"), "CLIMB.ZIP"));
}

TEST(Injection, MovePathsWithDotDotStayInsideTheirDrive) {
    harness::ScratchDir dir;
    dir.write("c/WORK/FILE.TXT", "file bytes");
    dir.make_dir("d");
    const std::string drives = "DOS_DRIVES=C=" + dir.file("c") + ";D=" + dir.file("d");
    auto result = harness::run({harness::bin("move"), "FILE.TXT", "C:\\..\\..\\..\\"}, dir.file("c/WORK"), {drives});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_FALSE(dir.exists("FILE.TXT"));
    EXPECT_EQ(dir.read("c/FILE.TXT"), "file bytes");
    auto back = harness::run({harness::bin("move"), "..\\..\\..\\..\\FILE.TXT", "D:\\..\\..\\"}, dir.file("c/WORK"),
                             {drives});
    EXPECT_EQ(back.exit_code, 0);
    EXPECT_FALSE(dir.exists("FILE.TXT"));
    EXPECT_EQ(dir.read("d/FILE.TXT"), "file bytes");
}

}  // namespace

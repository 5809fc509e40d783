// A run stopped in its move phase and what the next run does from its journal, as real
// processes on the scratch BBS: a run is killed (SIGKILL, under tmux) while its move phase
// waits at the missing-directory dialog, its first entry moved and filed; then its tree is
// set up again for each case, changed as a damaged disk, a planted journal or another
// writer would change it, and SORTDESK runs once more with the same answers.
#include "sortdesk_bbs.h"
#include "upload_fixtures.h"
#include "zip_fixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <functional>

using namespace sortdesk_test;

namespace {

const std::string oldDir1 = "OLD DIR1 LINE" + crlf;
const std::string one = entryLine("ONE.ZIP", "Filed before the stop");
const std::string two = entryLine("TWO.ZIP", "Its directory was missing at the stop");
const std::string oneBlock = lines({one, continuation("One's line"), " "});
const std::string twoBlock = lines({two});
const std::string keys = helpPrompts + assign(1, 1) + assign(1, 5) + closingPrompts;

// The tree a run with these keys leaves when it is killed at the dialog for TWO.ZIP
// (whose directory is missing).
std::map<std::string, std::string> killedRunOf(const std::vector<std::string>& listing,
                                               const std::vector<std::string>& uploads, const std::string& runKeys) {
    Bbs bbs;
    bbs.listing(listing);
    // Each upload holds its name's stem in lower case ("one" for ONE.ZIP).
    for (const std::string& name : uploads) {
        std::string stem = name.substr(0, name.find('.'));
        for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bbs.upload(name, stem);
    }
    bbs.dir.write("c/BBS/DIR1", oldDir1);
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    EXPECT_TRUE(tmux.wait_for("Press <ENTER>", 10000));
    tmux.type(runKeys.substr(0, runKeys.size() - closingPrompts.size()));
    EXPECT_TRUE(tmux.wait_for("apparently does not exist", 10000));
    tmux.signal(SIGKILL);
    EXPECT_TRUE(tmux.wait_exit(10000));
    return tree(bbs.dir.path());
}

// The tree a run killed at the dialog for TWO.ZIP leaves: ONE.ZIP in C:\FILES\UTIL, its
// block after the old line of DIR1, the journal, the listing as it was.
std::map<std::string, std::string> killedRun() {
    return killedRunOf({"Uploads of node 1", one, continuation("One's line"), two}, {"ONE.ZIP", "TWO.ZIP"}, keys);
}

// A BBS set up as the killed run left it; the directory it waited for is there now.
struct Rerun {
    Bbs bbs;
    explicit Rerun(const std::map<std::string, std::string>& killed) {
        for (const auto& [path, bytes] : killed) {
            if (bytes == "<folder>") bbs.dir.make_dir(path);
            else bbs.dir.write(path, bytes);
        }
        bbs.dir.make_dir("c/FILES/MISSING");
    }
    std::string journal() const { return bbs.dir.read("c/BBS/UPLOADS.JNL"); }
    void journal(const std::string& text) const { bbs.dir.write("c/BBS/UPLOADS.JNL", text); }
    harness::RunResult run(const std::string& runKeys = keys) const {
        return harness::run(bbs.argv(), bbs.cwd(), bbs.env(), runKeys);
    }
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The mark the stopped run named its copies' work files after.
std::string markOf(const std::string& journal) {
    const std::size_t at = journal.find("\r\nW ");
    return at == std::string::npos ? std::string() : journal.substr(at + 4, 6);
}

// A journal is followed only where everything it says is what the stopped run could
// have said; any other is set aside as UPLOADS.JNX, the screen says why, and nothing is
// done from it: no DIRxx byte is cut, nothing grows, no file outside the BBS's folders
// moves, and the run goes on as one without a journal (ONE.ZIP, moved by the stopped run,
// is then "file missing").
TEST(StoppedRun, AJournalThatDoesNotFitTheBbsIsSetAsideAndNothingIsDoneFromIt) {
    const auto killed = killedRun();
    ASSERT_TRUE(killed.count("c/BBS/UPLOADS.JNL"));
    ASSERT_EQ(killed.at("c/BBS/DIR1"), oldDir1 + oneBlock);
    const std::string dir1Start = "O " + std::to_string(oldDir1.size()) + " C:\\BBS\\DIR1";
    struct Case {
        const char* what;
        std::function<void(const Rerun&)> change;
        const char* why;   // "" for the journal as the stopped run left it
        const char* where;
    };
    const Case cases[] = {
        {"as left", [](const Rerun&) {}, "", ""},
        {"a start offset of 0", [&](const Rerun& r) { r.journal(replaced(r.journal(), dir1Start, "O 0 C:\\BBS\\DIR1")); },
         "other bytes where its blocks begin", "C:\\BBS\\DIR1"},
        {"a start offset of -100",
         [&](const Rerun& r) { r.journal(replaced(r.journal(), dir1Start, "O -100 C:\\BBS\\DIR1")); },
         "not a whole journal", ""},
        {"a start offset beyond the end",
         [&](const Rerun& r) { r.journal(replaced(r.journal(), dir1Start, "O 4000 C:\\BBS\\DIR1")); },
         "an offset outside its file", "C:\\BBS\\DIR1"},
        {"a target no control file names",
         [](const Rerun& r) {
             r.bbs.dir.make_dir("c/ELSEWHERE");
             r.journal(replaced(r.journal(), "C:\\FILES\\MISSING\\", "C:\\ELSEWHERE\\"));
         },
         "a path no control file names", "entry 2"},
        {"srconfig as the DIRxx file",
         [](const Rerun& r) {
             std::string text = r.journal();
             for (std::size_t at; (at = text.find("C:\\BBS\\DIR1")) != std::string::npos;)
                 text.replace(at, 11, "C:\\BBS\\NODE\\srconfig");
             r.journal(text);
         },
         "a path no control file names", "entry 1"},
        {"a private upload folder",
         [](const Rerun& r) {
             r.bbs.dir.write("c/PRIVATE/TWO.ZIP", "private");
             r.journal(replaced(r.journal(), "c:\\BBS\\UP\\\r\nC:\\FILES\\MISSING", "C:\\PRIVATE\\\r\nC:\\FILES\\MISSING"));
         },
         "a path no control file names", "entry 2"},
        {"garbage", [](const Rerun& r) { r.journal("garbage"); }, "not a whole journal", ""},
        {"a journal of the format before the uploads nobody listed",
         [](const Rerun& r) { r.journal(replaced(r.journal(), "JOURNAL 3", "JOURNAL 2")); }, "", ""},
        {"a journal of the format before the marks",
         [](const Rerun& r) {
             const std::string text = replaced(r.journal(), "JOURNAL 3", "JOURNAL 1");
             r.journal(replaced(text, "W " + markOf(text) + "\r\n", ""));
         },
         "", ""},
        {"a block in DIR1 that differs from the stopped run's",
         [](const Rerun& r) {
             r.bbs.dir.write("c/BBS/DIR1", replaced(r.bbs.dir.read("c/BBS/DIR1"), "Filed before", "FILED before"));
         },
         "other bytes where its blocks begin", "C:\\BBS\\DIR1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rerun rerun(killed);
        c.change(rerun);
        const std::string journal = rerun.journal(), dir1 = rerun.bbs.dir.read("c/BBS/DIR1");
        const std::string srconfig = rerun.bbs.dir.read("c/BBS/NODE/srconfig");

        auto result = rerun.run();
        ASSERT_EQ(result.exit_code, *c.why ? 1 : 0);   // a journal set aside is the sysop's to look at
        const Bbs& bbs = rerun.bbs;
        EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), dir1 + twoBlock);
        EXPECT_EQ(bbs.dir.read("c/BBS/NODE/srconfig"), srconfig);
        EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/ONE.ZIP"), "one");
        EXPECT_EQ(bbs.dir.read("c/FILES/MISSING/TWO.ZIP"), "two");
        EXPECT_FALSE(bbs.dir.exists("c/ELSEWHERE/TWO.ZIP"));
        if (bbs.dir.exists("c/PRIVATE")) {
            EXPECT_EQ(bbs.dir.read("c/PRIVATE/TWO.ZIP"), "private");
        }
        EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
        EXPECT_FALSE(bbs.dir.exists("c/BBS/UPLOADS.JNL"));
        if (std::string(c.why).empty()) {
            EXPECT_FALSE(bbs.dir.exists("c/BBS/UPLOADS.JNX"));
            EXPECT_FALSE(bbs.dir.exists("c/BBS/Uploads.tmp"));
            EXPECT_FALSE(contains(result.out, "Not moved")) << result.out;
            continue;
        }
        EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS.JNX"), journal);
        // The screen names a file by its last part; standard error says it in full.
        const std::string where = c.where, shortWhere = where.substr(where.find_last_of('\\') + 1);
        EXPECT_TRUE(contains(result.out, "Journal UPLOADS.JNL set aside as UPLOADS.JNX, nothing done from it:\x1b[K"))
            << result.out;
        EXPECT_TRUE(contains(result.out, std::string("  ") + c.why + (where.empty() ? "" : ": " + shortWhere) + "\x1b[K"))
            << result.out;
        EXPECT_TRUE(contains(result.err, std::string("set aside as UPLOADS.JNX, nothing done from it: ") + c.why +
                                             (where.empty() ? "" : ": " + where) + "\n"))
            << result.err;
        EXPECT_TRUE(contains(result.out, "ONE.ZIP       file missing in upload directory")) << result.out;
        EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), oneBlock);
    }
}

// The work files of the stopped run's copies carry the mark its journal names (and a
// held copy's number): only those go, in the BBS directory and the target folders
// themselves. A user's own .copy-resume, another program's work file, and everything
// beside the files that links in those folders lead to stay; with a journal that does
// not fit, nothing goes at all.
TEST(StoppedRun, OnlyTheStoppedRunsOwnWorkFilesAreRemoved) {
    const auto killed = killedRun();
    for (bool fits : {true, false}) {
        SCOPED_TRACE(fits ? "its journal" : "a garbage journal");
        Rerun rerun(killed);
        const Bbs& bbs = rerun.bbs;
        const std::string mark = markOf(rerun.journal());
        ASSERT_EQ(mark.size(), 6u);
        // A batch of copies held together numbers its work files after the first.
        const std::string own[] = {"c/BBS/.copy-" + mark, "c/FILES/UTIL/.copy-" + mark,
                                   "c/FILES/UTIL/.copy-" + mark + "-1", "c/FILES/UTIL/.copy-" + mark + "-31"};
        std::vector<std::string> others = {"c/BBS/.copy-resume", "c/FILES/UTIL/.copy-resume", "c/BBS/.copy-Ab3xYz",
                                           "c/FILES/UTIL/.copy-" + mark + "-resume", "c/FILES/UTIL/.copy-" + mark + "-0",
                                           "c/FILES/UTIL/.copy-" + mark + "-01", "c/FILES/UTIL/.copy-" + mark + "-32"};
        for (const char* far : {"home", "area"})
            for (const std::string& name : {std::string(".copy-resume"), std::string(".copy-Ab3xYz"), ".copy-" + mark,
                                            std::string("file")})
                others.push_back(std::string("outside/") + far + "/" + name);
        for (const std::string& path : own) bbs.dir.write(path, "left by the stopped run");
        for (const std::string& path : others) bbs.dir.write(path, "not SORTDESK's");
        ASSERT_EQ(symlink(bbs.path("outside/home/file").c_str(), bbs.path("c/BBS/NOTES.TXT").c_str()), 0);
        ASSERT_EQ(symlink(bbs.path("outside/area/file").c_str(), bbs.path("c/FILES/UTIL/LINKED.ZIP").c_str()), 0);
        if (!fits) rerun.journal("garbage");

        // A journal set aside is reported as work not done.
        ASSERT_EQ(rerun.run().exit_code, fits ? 0 : 1);
        for (const std::string& path : own) EXPECT_EQ(bbs.dir.exists(path), !fits) << path;
        for (const std::string& path : others) EXPECT_EQ(bbs.dir.read(path), "not SORTDESK's") << path;
    }
}

// Another writer appended to DIR1 after the stop: its bytes stay where they are, and the
// stopped run's block is there once. Bytes of the stopped run's own after the last of
// another writer's (a block cut short) are cut off, or made a blank line while a node has
// DIR1 open (it may append behind them at any moment); before another writer's bytes they
// stay, and the block goes whole after them.
TEST(StoppedRun, ARerunKeepsWhatAnotherWriterAppendedToTheDirFile) {
    const auto killed = killedRun();
    const std::string node = lines({entryLine("NODE.ZIP", "Filed by a node of the BBS"), continuation("Its line")});
    const std::string cutShort = twoBlock.substr(0, 20);
    struct Case {
        const char* what;
        std::string appended, after;   // to DIR1 after the stop; DIR1 after the rerun
        bool nodeHasItOpen = false;    // through the rerun
    };
    const Case cases[] = {
        {"another writer's lines", node, oldDir1 + oneBlock + node + twoBlock},
        {"the stopped run's block cut short", cutShort, oldDir1 + oneBlock + twoBlock},
        {"a block cut short, a node has DIR1 open", cutShort,
         oldDir1 + oneBlock + std::string(cutShort.size() - 2, ' ') + crlf + twoBlock, true},
        {"a block cut short, then another writer's lines", cutShort + node,
         oldDir1 + oneBlock + cutShort + node + twoBlock},
        {"another writer's lines, then a block cut short", node + cutShort, oldDir1 + oneBlock + node + twoBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rerun rerun(killed);
        appendTo(rerun.bbs.path("c/BBS/DIR1"), c.appended);
        const int nodeOpen = c.nodeHasItOpen ? open(rerun.bbs.path("c/BBS/DIR1").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
        auto result = rerun.run();
        if (nodeOpen >= 0) close(nodeOpen);
        ASSERT_EQ(result.exit_code, 0);
        EXPECT_EQ(rerun.bbs.dir.read("c/BBS/DIR1"), c.after);
        EXPECT_FALSE(contains(result.out, "Not moved")) << result.out;
        EXPECT_FALSE(rerun.bbs.dir.exists("c/BBS/UPLOADS.JNX"));
        EXPECT_EQ(rerun.bbs.dir.read("c/FILES/MISSING/TWO.ZIP"), "two");
        EXPECT_EQ(rerun.bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    }
}

// A block the stopped run could not write whole, while a node had DIR1 open, is a blank
// line where the block began: that is the stopped run's own, and the rerun files the block
// after it (the file was moved). A blank line longer than all the stopped run's blocks
// together it could not have left: that journal is set aside.
TEST(StoppedRun, ABlankLineItsTakeBackLeftAtTheStartIsItsOwn) {
    const auto killed = killedRun();
    const std::string node = lines({entryLine("NODE.ZIP", "Filed by a node of the BBS")});
    const std::string tooLong = std::string(oneBlock.size() + twoBlock.size(), ' ') + crlf;
    struct Case {
        const char* what;
        std::string left;   // in DIR1 after its old line, in place of the stopped run's block
        bool followed;
    };
    const Case cases[] = {
        {"blanks and a line end", std::string(8, ' ') + crlf, true},
        {"a lone CR, then a node's line", "\r" + node, true},
        {"a blank line longer than its blocks", tooLong, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rerun rerun(killed);
        rerun.bbs.dir.write("c/BBS/DIR1", oldDir1 + c.left);
        auto result = rerun.run();
        ASSERT_EQ(result.exit_code, c.followed ? 0 : 1);
        EXPECT_EQ(rerun.bbs.dir.read("c/BBS/DIR1"), oldDir1 + c.left + (c.followed ? oneBlock : "") + twoBlock);
        EXPECT_EQ(rerun.bbs.dir.exists("c/BBS/UPLOADS.JNX"), !c.followed);
        EXPECT_EQ(contains(result.out, "other bytes where its blocks begin: DIR1"), !c.followed) << result.out;
        EXPECT_EQ(rerun.bbs.dir.read("c/FILES/UTIL/ONE.ZIP"), "one");
        EXPECT_EQ(rerun.bbs.dir.read("c/FILES/MISSING/TWO.ZIP"), "two");
    }
}

// The sysop's holds stand in the journal: a run stopped after filing an entry the listing
// held and "/" released (its line in DIR1 with column 23 blank) and setting aside one "/"
// held is finished with them, each block found where the stopped run wrote it; so is its
// hold of an upload nobody listed, which the stopped run had not come to (its file stays
// where it was found, its made line goes to Uploads.tmp).
TEST(StoppedRun, TheSysopsHoldsFinishTheStoppedRun) {
    const std::string released = entryLine("ONE.ZIP", "Held in the listing, released", true);
    const std::string held = entryLine("HOLD.ZIP", "Held with /");
    const std::string runKeys =
        helpPrompts + "/" + assign(1, 1) + "/" + assign(1, 1) + assign(1, 5) + "/" + assign(1, 1) + closingPrompts;
    Rerun rerun(killedRunOf({"Uploads of node 1", released, continuation("One's line"), held, two},
                            {"ONE.ZIP", "HOLD.ZIP", "TWO.ZIP", "FTP.TXT"}, runKeys));
    ASSERT_TRUE(contains(rerun.journal(), "H 0 U\r\n" + madeLine("FTP.TXT", 3) + "\r\n")) << rerun.journal();
    const auto result = rerun.run(runKeys);
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_FALSE(rerun.bbs.dir.exists("c/BBS/UPLOADS.JNX"));
    EXPECT_EQ(rerun.bbs.dir.read("c/BBS/DIR1"),
              oldDir1 + lines({heldForm(released), continuation("One's line"), " "}) + twoBlock);
    EXPECT_EQ(rerun.bbs.dir.read("c/BBS/Uploads.tmp"), lines({held, madeLine("FTP.TXT", 3)}));
    EXPECT_EQ(rerun.bbs.dir.read("c/FILES/UTIL/ONE.ZIP"), "one");
    EXPECT_EQ(rerun.bbs.dir.read("c/BBS/UP/HOLD.ZIP"), "hold");
    EXPECT_EQ(rerun.bbs.dir.read("c/BBS/UP/FTP.TXT"), "ftp");
    EXPECT_EQ(rerun.bbs.dir.read("c/FILES/MISSING/TWO.ZIP"), "two");
    EXPECT_EQ(rerun.bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
}

// An upload nobody listed that the stopped run planned across drives and had not come to,
// which a node then lists: the rerun finishes the stopped run's plan for it, and the
// listed entry of the same name, planned across drives too, comes after it in a batch
// of its own. The upload is filed once, where the stopped run sent it; the listed entry
// finds it gone and is set aside. (Copied in one batch, it would be on the board twice.)
TEST(StoppedRun, AnUnlistedUploadAndAListedOneOfItsNameNeverShareABatch) {
    const std::string runKeys = helpPrompts + assign(1, 1) + assign(1, 5) + assign(2, 2) + closingPrompts;
    Rerun rerun(killedRunOf({"Uploads of node 1", one, continuation("One's line"), two},
                            {"ONE.ZIP", "TWO.ZIP", "FOO.ZIP"}, runKeys));
    const std::string fooMade = madeLine("FOO.ZIP", 3), fooListed = entryLine("FOO.ZIP", "Listed after the stop");
    ASSERT_TRUE(contains(rerun.journal(), "M 1 U\r\n" + fooMade + "\r\n")) << rerun.journal();
    const Bbs& bbs = rerun.bbs;
    bbs.dir.write("c/BBS/UPLOADS", bbs.dir.read("c/BBS/UPLOADS") + lines({fooListed}));

    const auto result = rerun.run(helpPrompts + assign(1, 1) + assign(1, 5) + assign(2, 4) + closingPrompts);
    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_EQ(result.err, "Not moved, set aside in Uploads.tmp:\n"
                          "  FOO.ZIP       file missing in upload directory\n");
    EXPECT_EQ(bbs.dir.read("d/games/FOO.ZIP"), "foo");
    EXPECT_FALSE(bbs.dir.exists("d/EXTRA/FOO.ZIP"));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/UP/FOO.ZIP"));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines({fooMade}));
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({fooListed}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), oldDir1 + oneBlock + twoBlock);
}

// The tree a run killed at the dialog for U2.TXT leaves: ONE.ZIP filed with its
// FILE_ID.DIZ (taken with D), U1.ZIP, an upload nobody listed, filed too, and the
// journal that holds a D record and the two unlisted uploads.
struct KilledWithUnlisted {
    std::string oneZip = deflatedZip({{"FILE_ID.DIZ", "One's own DIZ\r\nsecond line\r\n"}, {"ONE.EXE", "1"}});
    std::string oneFiled = one.substr(0, 33) + "One's own DIZ";
    std::string u1Line = madeLine("U1.ZIP", 2), u2Line = madeLine("U2.TXT", 3);
    std::string keys = helpPrompts + "d" + assign(1, 1) + assign(1, 1) + assign(1, 5) + closingPrompts;
    std::map<std::string, std::string> tree;

    KilledWithUnlisted() {
        Bbs bbs;
        bbs.listing({"Uploads of node 1", one, continuation("One's line")});
        bbs.upload("ONE.ZIP", oneZip);
        bbs.upload("U1.ZIP", "u1");
        bbs.upload("U2.TXT", "two");
        bbs.dir.write("c/BBS/DIR1", oldDir1);
        harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
        EXPECT_TRUE(tmux.wait_for("Press <ENTER>", 10000));
        tmux.type(keys.substr(0, keys.size() - closingPrompts.size()));
        EXPECT_TRUE(tmux.wait_for("apparently does not exist", 10000));
        tmux.signal(SIGKILL);
        EXPECT_TRUE(tmux.wait_exit(10000));
        tree = sortdesk_test::tree(bbs.dir.path());
    }
};

// An upload nobody listed and a description changed with D are checked as strictly as
// the rest: the folder it lies in is one unlisted uploads are looked for in, its entry
// line one made for an upload, and the lines of a D record ones D and E could have made
// of the entry's own lines. Any other journal is set aside, nothing done from it: ONE.ZIP
// (moved by the stopped run) is then "file missing" and set aside with the caller's
// words, U1.ZIP, moved and filed by it, stays so, U2.TXT is offered and filed afresh.
// The journal as the stopped run left it is followed: each upload and each description
// once, ONE.ZIP with its FILE_ID.DIZ.
TEST(StoppedRun, AJournalsUnlistedUploadsAndDescriptionsAreCheckedAsStrictly) {
    const KilledWithUnlisted killed;
    ASSERT_TRUE(killed.tree.count("c/BBS/UPLOADS.JNL"));
    const std::string oneDizBlock = lines({killed.oneFiled, continuation("second line"), " "});
    ASSERT_EQ(killed.tree.at("c/BBS/DIR1"), oldDir1 + oneDizBlock + lines({killed.u1Line}));
    const std::string u2Entry = "E 3 M 1 U\r\n" + killed.u2Line + "\r\nc:\\BBS\\UP\\\r\n";
    const std::string dRecord = "D 2\r\n" + oneDizBlock.substr(0, oneDizBlock.size() - 3);
    std::string tenMore;
    for (int k = 0; k < 10; ++k) tenMore += continuation("more") + crlf;
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> change;
        const char* why;   // "" for a journal that is followed
        const char* where;
    };
    const Case cases[] = {
        {"as left", [](const std::string& j) { return j; }, "", ""},
        {"an unlisted upload in a folder no control file names",
         [&](const std::string& j) {
             return replaced(j, u2Entry, replaced(u2Entry, "c:\\BBS\\UP\\", "C:\\PRIVATE\\"));
         },
         "a path no control file names", "entry 3"},
        {"an unlisted upload in a download directory, which is not looked through",
         [&](const std::string& j) {
             return replaced(j, u2Entry, replaced(u2Entry, "c:\\BBS\\UP\\", "C:\\FILES\\UTIL\\"));
         },
         "a path no control file names", "entry 3"},
        {"an unlisted upload held, with a target",
         [&](const std::string& j) { return replaced(j, u2Entry, replaced(u2Entry, "E 3 M 1 U", "E 3 H 0 U")); },
         "a path no control file names", "entry 3"},
        {"an unlisted upload planned twice",
         [&](const std::string& j) {
             return replaced(j, "E 2 M 1 U\r\n" + killed.u1Line, "E 2 M 1 U\r\n" + killed.u2Line);
         },
         "an upload planned twice", "entry 3"},
        {"an unlisted upload's entry line with words of its own",
         [&](const std::string& j) {
             return replaced(j, u2Entry, replaced(u2Entry, killed.u2Line, killed.u2Line + "  planted"));
         },
         "an entry line not made for an upload", "entry 3"},
        {"an unlisted upload in a journal of the format before them",
         [](const std::string& j) { return replaced(j, "JOURNAL 3", "JOURNAL 2"); }, "not a whole journal", ""},
        {"a D record twice",
         [&](const std::string& j) { return replaced(j, dRecord, dRecord + dRecord); }, "not a whole journal", ""},
        {"a D record of more lines than D and E make",
         [&](const std::string& j) { return replaced(j, dRecord, replaced(dRecord, "D 2", "D 12") + tenMore); },
         "a description D and E could not make", "entry 1"},
        {"a D record of another upload's entry line",
         [&](const std::string& j) { return replaced(j, dRecord, replaced(dRecord, "ONE.ZIP", "TWO.ZIP")); },
         "a description D and E could not make", "entry 1"},
        {"a D record's line that ends inside",
         [&](const std::string& j) { return replaced(j, dRecord, replaced(dRecord, "second line", "second\nline")); },
         "a description D and E could not make", "entry 1"},
        {"a D record's line longer than an edit leaves it",
         [&](const std::string& j) {
             return replaced(j, dRecord, replaced(dRecord, "second line", std::string(50, 'x')));
         },
         "a description D and E could not make", "entry 1"},
        {"a D record's entry line whose description runs into a continuation",
         [&](const std::string& j) {
             return replaced(j, dRecord, replaced(dRecord, continuation("second line"), "second line"));
         },
         "a description D and E could not make", "entry 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rerun rerun(killed.tree);
        // Written again, the upload that is still there keeps the date it came with (a
        // file changed in the last minutes is not offered).
        std::filesystem::last_write_time(rerun.bbs.path("c/BBS/UP/U2.TXT"), uploadTime);
        const std::string journal = c.change(rerun.journal());
        rerun.journal(journal);
        const Bbs& bbs = rerun.bbs;
        auto result =
            harness::run(bbs.argv(), bbs.cwd(), bbs.env(), helpPrompts + assign(1, 1) + assign(1, 5) + closingPrompts);
        EXPECT_FALSE(bbs.dir.exists("c/BBS/UPLOADS.JNL"));
        EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/ONE.ZIP"), killed.oneZip);
        EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/U1.ZIP"), "u1");
        EXPECT_EQ(bbs.dir.read("c/FILES/MISSING/U2.TXT"), "two");
        EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
        const std::string where = c.where;
        if (std::string(c.why).empty()) {
            ASSERT_EQ(result.exit_code, 0) << result.out;
            EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), oldDir1 + oneDizBlock + lines({killed.u1Line, killed.u2Line}));
            EXPECT_FALSE(bbs.dir.exists("c/BBS/UPLOADS.JNX"));
            EXPECT_FALSE(bbs.dir.exists("c/BBS/Uploads.tmp"));
            continue;
        }
        ASSERT_EQ(result.exit_code, 1);
        EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS.JNX"), journal);
        EXPECT_TRUE(contains(result.err, std::string("set aside as UPLOADS.JNX, nothing done from it: ") + c.why +
                                             (where.empty() ? "" : ": " + where) + "\n"))
            << result.err;
        // The run's record says so below its heading, with the whole path.
        const std::string recorded = std::string("\r\n  UPLOADS.JNL of a stopped run set aside as UPLOADS.JNX, ") +
                                     "nothing done from it: " + c.why + (where.empty() ? "" : ": " + where) + ".\r\n";
        EXPECT_TRUE(contains(bbs.dir.read("c/BBS/SORTDESK.LOG"), recorded))
            << bbs.dir.read("c/BBS/SORTDESK.LOG");
        EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), oldDir1 + oneDizBlock + lines({killed.u1Line, killed.u2Line}));
        EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), oneBlock);
    }
}

}  // namespace

// A run stopped in its move phase and what the next run does from its journal, as real
// processes on the scratch BBS: a run is killed (SIGKILL, under tmux) while its move phase
// waits at the missing-directory dialog, its first entry moved and filed; then its tree is
// set up again for each case, changed as a damaged disk, a planted journal or another
// writer would change it, and SORTDESK runs once more with the same answers.
#include "sortdesk_bbs.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <functional>

using namespace sortdesk_test;

namespace {

const std::string oldDir1 = "OLD DIR1 LINE" + crlf;
const std::string one = entryLine("ONE.ZIP", "Filed before the stop");
const std::string two = entryLine("TWO.ZIP", "Its directory was missing at the stop");
const std::string oneBlock = lines({one, continuation("One's line"), " "});
const std::string twoBlock = lines({two});
const std::string keys = helpPrompts + assign(1, 1) + assign(1, 5) + closingPrompts;

// The tree a run killed at the dialog for TWO.ZIP leaves: ONE.ZIP in C:\FILES\UTIL, its
// block after the old line of DIR1, the journal, the listing as it was.
std::map<std::string, std::string> killedRun() {
    Bbs bbs;
    bbs.listing({"Uploads of node 1", one, continuation("One's line"), two});
    bbs.upload("ONE.ZIP", "one");
    bbs.upload("TWO.ZIP", "two");
    bbs.dir.write("c/BBS/DIR1", oldDir1);
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env());
    EXPECT_TRUE(tmux.wait_for("Press <ENTER>", 10000));
    tmux.type(keys.substr(0, keys.size() - closingPrompts.size()));
    EXPECT_TRUE(tmux.wait_for("apparently does not exist", 10000));
    tmux.signal(SIGKILL);
    EXPECT_TRUE(tmux.wait_exit(10000));
    return tree(bbs.dir.path());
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
    harness::RunResult run() const { return harness::run(bbs.argv(), bbs.cwd(), bbs.env(), keys); }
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
                                           "c/FILES/UTIL/.copy-" + mark + "-resume"};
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
// another writer's (a block cut short) are cut off; before another writer's bytes they
// stay, and the block goes whole after them.
TEST(StoppedRun, ARerunKeepsWhatAnotherWriterAppendedToTheDirFile) {
    const auto killed = killedRun();
    const std::string node = lines({entryLine("NODE.ZIP", "Filed by a node of the BBS"), continuation("Its line")});
    const std::string cutShort = twoBlock.substr(0, 20);
    struct Case {
        const char* what;
        std::string appended, after;   // to DIR1 after the stop; DIR1 after the rerun
    };
    const Case cases[] = {
        {"another writer's lines", node, oldDir1 + oneBlock + node + twoBlock},
        {"the stopped run's block cut short", cutShort, oldDir1 + oneBlock + twoBlock},
        {"a block cut short, then another writer's lines", cutShort + node,
         oldDir1 + oneBlock + cutShort + node + twoBlock},
        {"another writer's lines, then a block cut short", node + cutShort, oldDir1 + oneBlock + node + twoBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rerun rerun(killed);
        appendTo(rerun.bbs.path("c/BBS/DIR1"), c.appended);
        auto result = rerun.run();
        ASSERT_EQ(result.exit_code, 0);
        EXPECT_EQ(rerun.bbs.dir.read("c/BBS/DIR1"), c.after);
        EXPECT_FALSE(contains(result.out, "Not moved")) << result.out;
        EXPECT_FALSE(rerun.bbs.dir.exists("c/BBS/UPLOADS.JNX"));
        EXPECT_EQ(rerun.bbs.dir.read("c/FILES/MISSING/TWO.ZIP"), "two");
        EXPECT_EQ(rerun.bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    }
}

}  // namespace

// SORTDESK on a live multi-node BBS, as real processes on the scratch BBS with two drives:
// entries assigned under two control directories, uploads appended to UPLOADS while the
// sysop browses and while the move phase waits at the missing-directory dialog (under
// tmux), a listing changed underneath, a run killed in its move phase and finished by the
// next, a second SORTDESK while one runs, and the start-up failures repeated on standard
// error.
#include "sortdesk_bbs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace sortdesk_test;

namespace {

const std::string rightKey = "\x1b[C", leftKey = "\x1b[D";

harness::RunResult runSortdesk(const Bbs& bbs, const std::string& keys) {
    return harness::run(bbs.argv(), bbs.cwd(), bbs.env(), keys);
}

// Each entry goes where it was assigned, whichever control directory is shown when the
// browsing ends; "-" and a new assignment replace the control directory, the target and
// the DIR number together.
TEST(LiveBbs, EntriesAreFiledUnderTheControlDirectoryTheyWereAssignedUnder) {
    Bbs bbs;
    const std::string a = entryLine("A.ZIP", "First under ONE, then again under TWO");
    const std::string b = entryLine("B.ZIP", "Under TWO");
    const std::string c = entryLine("C.ZIP", "Under ONE");
    bbs.listing({a, continuation("A's line"), b, c});
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) bbs.upload(name, std::string(name) + " bytes");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + rightKey + "-" + assign(1, 1) + assign(1, 1) +
                                       leftKey + assign(3, 3) + closingPrompts);
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(bbs.dir.read("d/ARC/A.ZIP"), "A.ZIP bytes");
    EXPECT_EQ(bbs.dir.read("d/ARC/B.ZIP"), "B.ZIP bytes");
    EXPECT_EQ(bbs.dir.read("c/FILES/TEXT/C.ZIP"), "C.ZIP bytes");
    EXPECT_EQ(bbs.dir.read("c/BBS/XDIR1"), lines({a, continuation("A's line"), " ", b}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR3"), lines({c}));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/DIR1"));
    EXPECT_FALSE(bbs.dir.exists("c/FILES/UTIL/A.ZIP"));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    EXPECT_FALSE(bbs.dir.exists("c/BBS/UPLOADS.JNL"));
}

// Keys typed into SORTDESK under tmux, in steps: each step waits for a text on the screen,
// then does what another node does meanwhile, then types.
struct Step {
    std::string waitFor;
    std::function<void()> meanwhile;
    std::string keys;
};

void runInSteps(const Bbs& bbs, const std::vector<Step>& steps, const std::vector<std::string>& env = {}) {
    harness::Tmux tmux(bbs.argv(), bbs.cwd(), bbs.env(env));
    for (const Step& step : steps) {
        ASSERT_TRUE(tmux.wait_for(step.waitFor, 10000)) << step.waitFor;
        if (step.meanwhile) step.meanwhile();
        tmux.type(step.keys);
    }
    ASSERT_TRUE(tmux.wait_exit(10000));
    EXPECT_EQ(tmux.exit_code(), 0);
}

struct AppendScene {
    Bbs bbs;
    std::string one = entryLine("ONE.ZIP", "Loaded at the start");
    std::string two = entryLine("TWO.ZIP", "Loaded at the start, its directory made late");
    // A node appends an entry, its own way: LF line ends and a Ctrl-Z after it.
    std::string appended = entryLine("NEW.ZIP", "Uploaded while SORTDESK ran") + "\n" +
                           continuation("Kept for the next run") + "\n\x1A";

    AppendScene() {
        bbs.listing({"Uploads of node 1", one, continuation("One's line"), two});
        bbs.upload("ONE.ZIP", "one");
        bbs.upload("TWO.ZIP", "two");
    }
    std::string listingPath() const { return bbs.path("c/BBS/UPLOADS"); }
};

TEST(LiveBbs, UploadsAppendedWhileBrowsingAreKeptAfterTheBlankLine) {
    AppendScene scene;
    runInSteps(scene.bbs, {{"Press <ENTER>", nullptr, helpPrompts},
                           {"Processing 1 of 2", [&] { appendTo(scene.listingPath(), scene.appended); }, assign(1, 1)},
                           {"Processing 2 of 2", nullptr, assign(1, 1)},
                           {"Sortdesk has completed its work!", nullptr, closingPrompts}});
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/UPLOADS"), " \r\n" + scene.appended);
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/DIR1"), lines({scene.one, continuation("One's line"), " ", scene.two}));
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/UTIL/TWO.ZIP"), "two");
}

// The listing's end as the load met it, and a node's append behind it: after a DOS
// end-of-file mark and old text behind it that was never read, in place of that mark, or
// right after a last line that had no line end (the append joins that line on disk).
// Either way only what the node appended is kept.
TEST(LiveBbs, AppendsBehindTheListingsEndAreKept) {
    struct Case {
        const char* what;
        std::string end;    // what stood after the loaded lines
        bool replaceEnd;    // the append takes its place
        bool linuxText = false;   // the loaded lines end at LF, the file held no CR
    };
    const Case cases[] = {{"behind the mark", "\x1A" "old text, never read\r\n", false},
                          {"in place of the mark", "\x1A", true},
                          {"after a last line without a line end", "", false},
                          {"after lines that end at LF", "", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppendScene scene;
        std::string loaded = lines({scene.one, continuation("One's line"), scene.two});
        if (c.linuxText) loaded = scene.one + "\n" + continuation("One's line") + "\n" + scene.two + "\n";
        else if (c.end.empty()) loaded.resize(loaded.size() - 2);
        scene.bbs.dir.write("c/BBS/UPLOADS", loaded + c.end);
        const std::string appended = lines({entryLine("NEW.ZIP", "Appended by a node")});
        auto append = [&] {
            if (c.replaceEnd)
                scene.bbs.dir.write("c/BBS/UPLOADS", loaded + appended);
            else
                appendTo(scene.listingPath(), appended);
        };
        runInSteps(scene.bbs, {{"Press <ENTER>", nullptr, helpPrompts},
                               {"Processing 1 of 2", append, assign(1, 1) + assign(1, 1)},
                               {"Sortdesk has completed its work!", nullptr, closingPrompts}});
        EXPECT_EQ(scene.bbs.dir.read("c/BBS/UPLOADS"), " \r\n" + appended);
        EXPECT_EQ(scene.bbs.dir.read("c/FILES/UTIL/TWO.ZIP"), "two");
    }
}

// The move phase waits at the dialog for C:\FILES\MISSING\ while a node appends; the
// directory is made meanwhile, and N lets the phase test it again.
TEST(LiveBbs, UploadsAppendedWhileTheMovePhaseWaitsAreKept) {
    AppendScene scene;
    runInSteps(scene.bbs, {{"Press <ENTER>", nullptr, helpPrompts + assign(1, 1) + assign(1, 5)},
                           {"apparently does not exist",
                            [&] {
                                appendTo(scene.listingPath(), scene.appended);
                                scene.bbs.dir.make_dir("c/FILES/MISSING");
                            },
                            "N"},
                           {"Sortdesk has completed its work!", nullptr, closingPrompts}});
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/UPLOADS"), " \r\n" + scene.appended);
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/MISSING/TWO.ZIP"), "two");
}

// A node's Ctrl-Z mark with more uploads after it would hide them from every DOS reader
// (and from the next load): the marks among what the nodes appended go, and one that
// ended the listing ends the new one.
TEST(LiveBbs, TheNodesCtrlZMarksEndUpAtTheEndOfTheListing) {
    const std::string first = entryLine("FIRST.ZIP", "Appended while browsing") + crlf;
    const std::string second = entryLine("SECOND.ZIP", "Appended at the dialog") + crlf;
    struct Case {
        const char* what;
        std::string browsing, atDialog, after;
    };
    const Case cases[] = {
        {"a mark with text after it", first + "\x1a", second, " \r\n" + first + second},
        {"two marks, the last at the end", first + "\x1a", second + "\x1a", " \r\n" + first + second + "\x1a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppendScene scene;
        runInSteps(scene.bbs, {{"Press <ENTER>", nullptr, helpPrompts},
                               {"Processing 1 of 2", [&] { appendTo(scene.listingPath(), c.browsing); },
                                assign(1, 1) + assign(1, 5)},
                               {"apparently does not exist",
                                [&] {
                                    appendTo(scene.listingPath(), c.atDialog);
                                    scene.bbs.dir.make_dir("c/FILES/MISSING");
                                },
                                "N"},
                               {"Sortdesk has completed its work!", nullptr, closingPrompts}});
        EXPECT_EQ(scene.bbs.dir.read("c/BBS/UPLOADS"), c.after);
    }
}

// While the move phase waits at the dialog a node appends a description to DIR1, which
// the phase holds open for the next entry: the node's line stays whole, the next block
// follows it.
TEST(LiveBbs, ADescriptionAppendedWhileTheMovePhaseWaitsSurvivesWhole) {
    AppendScene scene;
    const std::string nodeLine = entryLine("NODE.ZIP", "Filed by a node meanwhile") + crlf;
    runInSteps(scene.bbs, {{"Press <ENTER>", nullptr, helpPrompts + assign(1, 1) + assign(1, 5)},
                           {"apparently does not exist",
                            [&] {
                                appendTo(scene.bbs.path("c/BBS/DIR1"), nodeLine);
                                scene.bbs.dir.make_dir("c/FILES/MISSING");
                            },
                            "N"},
                           {"Sortdesk has completed its work!", nullptr, closingPrompts}});
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/DIR1"),
              lines({scene.one, continuation("One's line"), " "}) + nodeLine + lines({scene.two}));
}

// Not a plain append: the listing is rewritten underneath (here by a node that drops the
// header line). It is left as it is, and the end of the move phase says so.
TEST(LiveBbs, AListingChangedUnderneathIsLeftAsItIs) {
    AppendScene scene;
    const std::string rewritten = lines({scene.one, continuation("One's line"), scene.two});
    bool said = false;
    {
        harness::Tmux tmux(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env());
        ASSERT_TRUE(tmux.wait_for("Press <ENTER>", 10000));
        tmux.type(helpPrompts + assign(1, 1) + assign(1, 5));
        ASSERT_TRUE(tmux.wait_for("apparently does not exist", 10000));
        scene.bbs.dir.write("c/BBS/UPLOADS", rewritten);
        scene.bbs.dir.make_dir("c/FILES/MISSING");
        tmux.type("N");
        ASSERT_TRUE(tmux.wait_for("Sortdesk has completed its work!", 10000));
        said = tmux.wait_for("UPLOADS changed during the run: left as it was, edit it by hand", 5000);
        tmux.type(closingPrompts);
        ASSERT_TRUE(tmux.wait_exit(10000));
    }
    EXPECT_TRUE(said);
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/UPLOADS"), rewritten);
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/MISSING/TWO.ZIP"), "two");
    // The journal stays while the listing still holds the filed entries.
    EXPECT_TRUE(scene.bbs.dir.exists("c/BBS/UPLOADS.JNL"));
}

// A run killed while its move phase waits at the dialog (its first entry moved and
// filed) is finished by the next run, which also takes the upload that came meanwhile:
// the first entry is filed once, nothing is "file missing", the journal goes.
TEST(LiveBbs, ARunKilledInItsMovePhaseIsFinishedByTheNext) {
    AppendScene scene;
    ASSERT_TRUE(killedAtTheDialog(scene.bbs, helpPrompts + assign(1, 1) + assign(1, 5)));
    ASSERT_TRUE(scene.bbs.dir.exists("c/BBS/UPLOADS.JNL"));
    ASSERT_EQ(scene.bbs.dir.read("c/FILES/UTIL/ONE.ZIP"), "one");
    const std::string late = entryLine("LATE.ZIP", "Uploaded after the stop");
    appendTo(scene.listingPath(), lines({late}));
    scene.bbs.upload("LATE.ZIP", "late");
    scene.bbs.dir.make_dir("c/FILES/MISSING");

    auto again = runSortdesk(scene.bbs, helpPrompts + assign(1, 1) + assign(1, 5) + assign(3, 3) + closingPrompts);
    ASSERT_EQ(again.exit_code, 0);
    EXPECT_EQ(again.out.find("Not moved"), std::string::npos) << again.out;
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/DIR1"), lines({scene.one, continuation("One's line"), " ", scene.two}));
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/DIR3"), lines({late}));
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/UTIL/ONE.ZIP"), "one");
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/MISSING/TWO.ZIP"), "two");
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/TEXT/LATE.ZIP"), "late");
    EXPECT_FALSE(scene.bbs.dir.exists("c/BBS/Uploads.tmp"));
    EXPECT_EQ(scene.bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    EXPECT_FALSE(scene.bbs.dir.exists("c/BBS/UPLOADS.JNL"));
}

// A second SORTDESK on the same BBS while one runs says so and writes nothing; the first
// goes on; once it has ended another run is not blocked.
TEST(LiveBbs, ASecondRunWhileOneRunsWritesNothing) {
    AppendScene scene;
    harness::Tmux first(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env());
    ASSERT_TRUE(first.wait_for("Press <ENTER>", 10000));
    const auto before = tree(scene.bbs.dir.path());
    auto second = runSortdesk(scene.bbs, helpPrompts + assign(1, 1) + assign(1, 1) + closingPrompts);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_NE(second.out.find("SORTDESK is already running on this BBS"), std::string::npos);
    EXPECT_EQ(second.err, "SORTDESK is already running on this BBS\n");
    EXPECT_EQ(tree(scene.bbs.dir.path()), before);

    first.type(helpPrompts + assign(1, 1) + assign(1, 1) + closingPrompts);
    ASSERT_TRUE(first.wait_exit(10000));
    EXPECT_EQ(scene.bbs.dir.read("c/FILES/UTIL/TWO.ZIP"), "two");
    auto third = runSortdesk(scene.bbs, helpPrompts);
    EXPECT_NE(third.out.find("There are no files to move!"), std::string::npos);
}

// The start-up failures are on standard error once more, after the screen is gone, and
// the exit code tells them apart: 2 for a command line that names no node directory
// (with what arrived and where it led), 1 for a BBS that cannot be read, 0 for nothing
// to do.
TEST(LiveBbs, StartUpFailuresAreRepeatedOnStandardError) {
    auto nodeCheck = [](const std::string& told) {
        return "'SORTDESK' must be run from a NODE directory.\n" + told +
               "\nYou MUST specify the NODE Home directory on the command line you use\n"
               "to start SORTDESK. For example: `sortdesk c:\\mlbs'\n"
               "Even if the bbs and node directory are one and the same this MUST be done.\n\n"
               "Thanks for your support!\n";
    };
    // <C> stands for the host folder of drive C.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        bool listing;
        int exitCode;
        std::string err;
        const char* srconfig = nullptr;   // another srconfig
    };
    const Case cases[] = {
        {"no node directory", {}, true, 2, nodeCheck("The command line gave no directory.\n")},
        {"a node directory on an unmapped drive", {"E:\\BBS\\NODE"}, true, 2,
         nodeCheck("The command line gave: E:\\BBS\\NODE\n"
                   "That leads to no folder: its drive is not mapped (DOS_DRIVES).\n")},
        {"a DOS path typed without quotes", {"C:BBSNODE"}, true, 2,
         nodeCheck("The command line gave: C:BBSNODE\n"
                   "It leads to the folder <C>/BBSNODE, which holds no srconfig.\n"
                   "A shell drops unquoted backslashes: type SORTDESK 'C:\\MLBS\\NODE1'\n")},
        {"a host path outside every drive", {"/srv/bbs/node"}, true, 2,
         nodeCheck("The command line gave: /srv/bbs/node\n"
                   "That host path lies on no drive (DOS_DRIVES), so it was taken on drive C:.\n"
                   "It leads to the folder <C>/srv/bbs/node, which holds no srconfig.\n")},
        {"no listing", {"C:\\BBS\\NODE"}, false, 0, "There are no files to move!\n"},
        {"a listing without entries", {"C:\\BBS\\NODE"}, true, 0, ""},
        {"a BBS directory that does not exist", {"C:\\BBS\\NODE"}, true, 1,
         "There are no files to move!\nThe BBS directory 'C:\\NOBBS' (line 3 of srconfig) cannot be entered\n",
         "Test BBS\r\nNode 1\r\nC:\\NOBBS\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bbs bbs;
        if (c.listing) bbs.listing({"Uploads of node 1"});
        if (c.srconfig != nullptr) bbs.dir.write("c/BBS/NODE/srconfig", c.srconfig);
        std::vector<std::string> argv{harness::bin("SORTDESK")};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        auto result = harness::run(argv, bbs.cwd(), bbs.env(), "\r\r\r\r");
        EXPECT_EQ(result.exit_code, c.exitCode);
        std::string err = c.err;
        for (std::size_t at; (at = err.find("<C>")) != std::string::npos;) err.replace(at, 3, bbs.path("c"));
        EXPECT_EQ(result.err, err);
    }
}

}  // namespace

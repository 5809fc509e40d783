// The move phase, run by SORTDESK itself as a process on a scratch BBS with two drives,
// the keys piped in: files moved or set aside, DIRxx files and Uploads.tmp appended,
// the listing backed up and emptied.
#include "sortdesk_bbs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace sortdesk_test;

namespace {

// The whole scratch tree open to the ordinary user a test runs SORTDESK as (folders
// 0777, files 0666); the test then closes the one place it means.
void openToEveryone(const Bbs& bbs) {
    std::filesystem::permissions(bbs.dir.path(), std::filesystem::perms::all);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(bbs.dir.path()))
        std::filesystem::permissions(entry.path(), entry.is_directory() ? std::filesystem::perms::all
                                                                        : std::filesystem::perms(0666));
}

harness::RunResult runSortdesk(const Bbs& bbs, const std::string& keys, const std::vector<std::string>& env = {},
                               long fileSizeLimit = 0) {
    return harness::run(bbs.argv(), bbs.cwd(), bbs.env(env), keys, fileSizeLimit);
}

// A BBS whose text files were all written on Linux (LF line ends, no CR anywhere):
// srconfig, dirmast, the control directory file and the listing read as their CR LF
// forms do; what SORTDESK writes still ends its lines with CR LF.
TEST(MovePhase, LinuxTextFilesRunAsTheirDosForms) {
    Bbs bbs;
    auto linuxText = [&](const std::string& file) {
        std::string text = bbs.dir.read(file);
        std::erase(text, '\r');
        bbs.dir.write(file, text);
    };
    for (const char* file : {"c/BBS/NODE/srconfig", "c/BBS/NODE/dirmast", "c/BBS/NODE/ONE.CTL"}) linuxText(file);
    const std::string alpha = entryLine("ALPHA.ZIP", "Alpha utility");
    const std::string gamma = entryLine("GAMMA.ZIP", "Gamma game");
    bbs.listing({"Uploads of node 1", alpha, continuation("Alpha line one"), gamma});
    linuxText("c/BBS/UPLOADS");
    const std::string oldListing = bbs.dir.read("c/BBS/UPLOADS");
    bbs.upload("ALPHA.ZIP", "alpha bytes");
    bbs.upload("GAMMA.ZIP", "gamma bytes");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + assign(2, 2) + closingPrompts);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.find("There are no files to move!"), std::string::npos);
    EXPECT_NE(result.out.find("Sortdesk has completed its work!"), std::string::npos);
    EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/ALPHA.ZIP"), "alpha bytes");
    EXPECT_EQ(bbs.dir.read("d/games/GAMMA.ZIP"), "gamma bytes");
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({alpha, continuation("Alpha line one"), " "}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines({gamma}));
    EXPECT_EQ(bbs.dir.read("c/BBS/uploads.bac"), oldListing);
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
}

TEST(MovePhase, MovesFilesFilesDescriptionsAndSetsAsideWhatCannotMove) {
    Bbs bbs;
    const std::string alpha = entryLine("ALPHA.ZIP", "Alpha utility");
    const std::string beta = entryLine("BETA.ZIP", "Beta, held back", true);
    const std::string gamma = entryLine("GAMMA.ZIP", "Gamma game, no continuation lines");
    const std::string delta = entryLine("DELTA.ZIP", "Delta to the extra target");
    const std::string epsilon = entryLine("EPSILON.TXT", "Already in the target directory");
    const std::string zeta = entryLine("ZETA.ZIP", "Never uploaded");
    const std::string eta = entryLine("..\\ETA.ZIP", "A name that climbs out");
    const std::string theta = entryLine("THETA.ZIP", "Already on drive D");
    bbs.listing({"Uploads of node 1", "", alpha, continuation("Alpha line one"), continuation("Alpha line two"),
                 beta, continuation("Beta waits for the author"), gamma, "-- a header between entries --",
                 delta, continuation("Delta's only line"), epsilon, zeta, eta, theta});
    bbs.upload("ALPHA.ZIP", "alpha bytes");
    bbs.upload("BETA.ZIP", "beta bytes");
    bbs.upload("GAMMA.ZIP", std::string(40000, 'g'));   // more than one copy buffer
    bbs.upload("DELTA.ZIP", "delta bytes");
    bbs.upload("EPSILON.TXT", "new epsilon");
    bbs.dir.write("c/FILES/TEXT/EPSILON.TXT", "epsilon already on the board");
    bbs.upload("THETA.ZIP", "new theta");
    bbs.dir.write("d/EXTRA/THETA.ZIP", "theta already on the board");
    bbs.dir.write("c/BBS/DIR1", "EARLIER DIR1 LINE" + crlf);
    bbs.dir.write("c/BBS/UPLOADS.TMP", "EARLIER HELD LINE" + crlf);
    bbs.dir.write("c/BBS/uploads.dat", "statistics");
    const std::string oldListing = bbs.dir.read("c/BBS/UPLOADS");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + assign(2, 2) + assign(2, 2) + assign(1, 4) +
                                       assign(3, 3) + assign(3, 3) + assign(3, 1) + assign(3, 4) + closingPrompts);
    // Done only in part: exit code 1, and what was not done once more on standard error.
    ASSERT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.err, "Not moved, set aside in Uploads.tmp:\n"
                          "  EPSILON.TXT   already in target directory\n"
                          "  ZETA.ZIP      file missing in upload directory\n"
                          "  ..\\ETA.ZIP    not a plain file name\n"
                          "  THETA.ZIP     already in target directory\n");

    // Same drive (c: and C:): renamed; across drives: copied, dated as the upload, source gone.
    EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/ALPHA.ZIP"), "alpha bytes");
    EXPECT_EQ(bbs.dir.read("d/games/GAMMA.ZIP"), std::string(40000, 'g'));
    EXPECT_EQ(bbs.dir.read("d/EXTRA/DELTA.ZIP"), "delta bytes");
    for (const char* moved : {"c/FILES/UTIL/ALPHA.ZIP", "d/games/GAMMA.ZIP", "d/EXTRA/DELTA.ZIP"})
        EXPECT_TRUE(dated(bbs.path(moved), uploadTime)) << moved;
    for (const char* gone : {"c/BBS/UP/ALPHA.ZIP", "c/BBS/UP/GAMMA.ZIP", "c/BBS/UP/DELTA.ZIP"})
        EXPECT_FALSE(bbs.dir.exists(gone)) << gone;
    // Held and set aside: the files stay where they were, the one on the board untouched.
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/BETA.ZIP"), "beta bytes");
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/EPSILON.TXT"), "new epsilon");
    EXPECT_EQ(bbs.dir.read("c/FILES/TEXT/EPSILON.TXT"), "epsilon already on the board");
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/THETA.ZIP"), "new theta");   // the copy replaces nothing either
    EXPECT_EQ(bbs.dir.read("d/EXTRA/THETA.ZIP"), "theta already on the board");

    // Two entries for DIR1 in listing order after its earlier contents; a blank line only
    // after an entry with continuation lines.
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), "EARLIER DIR1 LINE" + crlf +
                                              lines({alpha, continuation("Alpha line one"),
                                                     continuation("Alpha line two"), " ", delta,
                                                     continuation("Delta's only line"), " "}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines({gamma}));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/DIR3"));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS.TMP"),
              "EARLIER HELD LINE" + crlf +
                  lines({heldForm(beta), continuation("Beta waits for the author"), " ", epsilon, zeta, eta, theta}));

    EXPECT_EQ(bbs.dir.read("c/BBS/uploads.bac"), oldListing);
    EXPECT_TRUE(dated(bbs.path("c/BBS/uploads.bac"), listingTime));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    EXPECT_FALSE(bbs.dir.exists("c/BBS/uploads.dat"));

    EXPECT_NE(result.out.find("Processing: \x1b[1;37;41mALPHA.ZIP   " "     \r\n"), std::string::npos);
    EXPECT_NE(result.out.find("Sortdesk has completed its work!"), std::string::npos);
    EXPECT_NE(result.out.find("Not moved, set aside in Uploads.tmp:"), std::string::npos);
    EXPECT_NE(result.out.find("EPSILON.TXT   already in target directory"), std::string::npos);
    EXPECT_NE(result.out.find("ZETA.ZIP      file missing in upload directory"), std::string::npos);
    EXPECT_NE(result.out.find("..\\ETA.ZIP    not a plain file name"), std::string::npos);
    EXPECT_NE(result.out.find("THETA.ZIP     already in target directory"), std::string::npos);
}

// One drive letter over two host file systems: the rename is refused, the file is
// copied (date kept) and the original deleted.
TEST(MovePhase, RenameRefusedAcrossFileSystemsFallsBackToCopy) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path other = fs::path("/dev/shm") / ("sortdesk-move-" + std::to_string(getpid()));
    if (!fs::create_directories(other, ec) || fs::space("/dev/shm", ec).capacity == 0)
        GTEST_SKIP() << "no /dev/shm";
    struct Cleanup {
        fs::path path;
        ~Cleanup() { std::error_code e; fs::remove_all(path, e); }
    } cleanup{other};
    Bbs bbs;
    struct stat here {}, there {};
    if (stat(bbs.path("c").c_str(), &here) != 0 || stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "/dev/shm is on the same file system";
    fs::remove(bbs.path("c/FILES/TEXT"));
    fs::create_directory_symlink(other, bbs.path("c/FILES/TEXT"));
    const std::string entry = entryLine("SHM.ZIP", "To another file system on drive C");
    bbs.listing({entry});
    bbs.upload("SHM.ZIP", "shm bytes");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 3) + closingPrompts);
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(bbs.dir.read("c/FILES/TEXT/SHM.ZIP"), "shm bytes");
    EXPECT_TRUE(dated((other / "SHM.ZIP").string(), uploadTime));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/UP/SHM.ZIP"));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({entry}));
}

// Across drives the copies of a batch of entries are flushed to disk together and the
// entries filed after, in listing order: more entries than one batch holds, one already
// on the board and one never uploaded among them, and one upload named twice (the second
// entry finds it gone, as it would one entry at a time). Each file is copied once, the
// blocks stand in listing order, the three are set aside, no work file is left.
TEST(MovePhase, CopiesAcrossDrivesAreFlushedInBatchesAndFiledInListingOrder) {
    Bbs bbs;
    std::vector<std::string> listing, filed, setAside;
    std::string keys = helpPrompts;
    for (int n = 1; n <= 45; ++n) {
        const std::string name = "F" + std::to_string(100 + n) + ".ZIP";
        const std::string line = entryLine(name, "Upload " + std::to_string(n));
        listing.push_back(line);
        keys += assign(2, 2);
        if (n == 7) bbs.dir.write("d/games/" + name, "already on the board");
        if (n != 13) bbs.upload(name, "bytes of " + name);
        (n == 7 || n == 13 ? setAside : filed).push_back(line);
        if (n == 20) {
            listing.push_back(line);
            keys += assign(2, 4);
            setAside.push_back(line);
        }
    }
    bbs.listing(listing);

    auto result = runSortdesk(bbs, keys + closingPrompts);
    ASSERT_EQ(result.exit_code, 1) << result.err;
    EXPECT_EQ(result.err, "Not moved, set aside in Uploads.tmp:\n"
                          "  F107.ZIP      already in target directory\n"
                          "  F113.ZIP      file missing in upload directory\n"
                          "  F120.ZIP      file missing in upload directory\n");
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines(filed));
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines(setAside));
    EXPECT_EQ(bbs.dir.read("d/games/F107.ZIP"), "already on the board");
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/F107.ZIP"), "bytes of F107.ZIP");
    for (int n = 1; n <= 45; ++n) {
        const std::string name = "F" + std::to_string(100 + n) + ".ZIP";
        if (n == 7 || n == 13) continue;
        EXPECT_EQ(bbs.dir.read("d/games/" + name), "bytes of " + name);
        EXPECT_TRUE(dated(bbs.path("d/games/" + name), uploadTime)) << name;
        EXPECT_FALSE(bbs.dir.exists("c/BBS/UP/" + name)) << name;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bbs.path("d/games")), {}), 44);
    EXPECT_TRUE(std::filesystem::is_empty(bbs.path("d/EXTRA")));
}

TEST(MovePhase, AllEntriesHeldTouchNoDirFileAndCreateUploadsTmp) {
    Bbs bbs;
    const std::string one = entryLine("ONE.ZIP", "First held", true);
    const std::string two = entryLine("TWO.ZIP", "Second held", true);
    bbs.listing({one, continuation("One's line"), two});
    bbs.upload("ONE.ZIP", "1");
    bbs.upload("TWO.ZIP", "2");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + assign(2, 4) + closingPrompts);
    ASSERT_EQ(result.exit_code, 0);   // held entries are set aside by choice
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({heldForm(one), continuation("One's line"), " ", heldForm(two)}));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/DIR1"));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/DIR2"));
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/ONE.ZIP"), "1");
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/TWO.ZIP"), "2");
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    EXPECT_EQ(result.out.find("Not moved"), std::string::npos);
}

// Paths of a control directory file without their trailing backslash name the
// directories all the same; a target path the file operations cannot take (over 64
// characters with the file name) is set aside as too long, not as missing.
TEST(MovePhase, TargetPathsWithoutBackslashAndTooLong) {
    Bbs bbs;
    const std::string longPath = "C:\\FILES\\SHAREWARE_COLLECTION_VOLUME_ONE\\UTILITIES_FOR_DOS_AND_MORE\\";
    ASSERT_GT(longPath.size(), 64u);
    bbs.dir.make_dir("c/FILES/GAMES");
    bbs.dir.make_dir("c/FILES/SHAREWARE_COLLECTION_VOLUME_ONE/UTILITIES_FOR_DOS_AND_MORE");
    bbs.dir.write("c/BBS/NODE/ONE.CTL",
                  lines({"2", "\"Games\",1,\"C:\\FILES\\GAMES\",0", "\"Far\",2,\"d:\\games\",0", "1",
                         "\"" + longPath + "\",0", "\"c:\\BBS\\UP\",0", "\"C:\\BBS\\DIR\""}));
    const std::string one = entryLine("ONE.ZIP", "To C:\\FILES\\GAMES");
    const std::string two = entryLine("TWO.ZIP", "To d:\\games across drives");
    const std::string three = entryLine("THREE.ZIP", "To a path too long");
    bbs.listing({one, two, three});
    for (const char* name : {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"}) bbs.upload(name, name);

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 1) + assign(2, 2) + assign(1, 3) + closingPrompts);
    ASSERT_EQ(result.exit_code, 1);
    EXPECT_EQ(bbs.dir.read("c/FILES/GAMES/ONE.ZIP"), "ONE.ZIP");
    EXPECT_EQ(bbs.dir.read("d/games/TWO.ZIP"), "TWO.ZIP");
    EXPECT_FALSE(bbs.dir.exists("c/FILES/GAMESONE.ZIP"));
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/THREE.ZIP"), "THREE.ZIP");
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({one}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines({two}));
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({three}));
    EXPECT_NE(result.out.find("THREE.ZIP     target path too long"), std::string::npos);
    EXPECT_EQ(result.out.find("apparently does not exist"), std::string::npos);
}

// An upload that is a symbolic link (to a file, a folder, or nowhere) is never moved or
// copied: it is set aside, and what it names stays where it is, on one drive or across.
TEST(MovePhase, UploadsThatAreLinksAreSetAside) {
    Bbs bbs;
    bbs.dir.write("private/secret.txt", "the sysop's own file");
    bbs.dir.make_dir("private/folder");
    struct Link {
        const char* name;
        std::string target;
    };
    const Link links[] = {{"FILE.ZIP", bbs.path("private/secret.txt")},
                          {"FOLDER.ZIP", bbs.path("private/folder")},
                          {"DEAD.ZIP", bbs.path("private/none")},
                          {"REL.ZIP", "../../../private/secret.txt"}};
    std::vector<std::string> listing;
    std::string keys = helpPrompts;
    std::vector<std::string> setAside;
    for (int across = 0; across < 2; ++across) {
        for (const Link& link : links) {
            // Across drives the links to a file and to nowhere (the end of the move
            // phase has rows for six entries and its heading).
            if (across && link.target.find("folder") != std::string::npos) continue;
            if (across && link.target[0] != '/') continue;
            const std::string name = (across ? "X" : "") + std::string(link.name);
            ASSERT_EQ(symlink(link.target.c_str(), bbs.path("c/BBS/UP/" + name).c_str()), 0);
            listing.push_back(entryLine(name, "A link"));
            setAside.push_back(listing.back());
            keys += across ? assign(2, 2) : assign(1, 1);
        }
    }
    bbs.listing(listing);
    const auto before = tree(bbs.path("private"));

    auto result = runSortdesk(bbs, keys + closingPrompts);
    ASSERT_EQ(result.exit_code, 1);
    EXPECT_EQ(tree(bbs.path("private")), before);
    for (const char* target : {"c/FILES/UTIL", "d/games"})
        EXPECT_TRUE(std::filesystem::is_empty(bbs.path(target))) << target;
    for (const std::string& line : setAside) {
        const std::string name = line.substr(0, line.find(' '));
        EXPECT_TRUE(std::filesystem::is_symlink(bbs.path("c/BBS/UP/" + name))) << name;
        std::string reported = name;
        reported.resize(14, ' ');
        EXPECT_NE(result.out.find(reported + "not a plain file"), std::string::npos) << name;
        EXPECT_NE(result.err.find("  " + reported + "not a plain file\n"), std::string::npos) << name;
    }
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines(setAside));
    EXPECT_FALSE(bbs.dir.exists("c/BBS/DIR1"));
}

// The environment of a shell (shell.sh, the SHELL; COMSPEC as given) that makes
// C:\FILES\MISSING and notes each start in the file log.
std::vector<std::string> shellThatMakesTheDirectory(const Bbs& bbs, const std::string& comspec) {
    bbs.dir.write("shell.sh", "#!/bin/sh\nmkdir -p \"$MAKE_DIR\"\necho made >> \"$SHELL_LOG\"\n");
    std::filesystem::permissions(bbs.path("shell.sh"), std::filesystem::perms::owner_all);
    return {"COMSPEC=" + comspec, "SHELL=" + bbs.path("shell.sh"), "MAKE_DIR=" + bbs.path("c/FILES/MISSING"),
            "SHELL_LOG=" + bbs.path("log")};
}

// A missing target directory: the dialog, N, the dialog again, then a key that starts
// the shell (here a script that makes the directory), and the move goes on.
TEST(MovePhase, MissingDirectoryIsMadeFromTheShell) {
    Bbs bbs;
    const std::string entry = entryLine("LATE.ZIP", "Goes to a directory made in the shell");
    bbs.listing({entry});
    bbs.upload("LATE.ZIP", "late");
    const auto shell = shellThatMakesTheDirectory(bbs, bbs.path("shell.sh"));

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 5) + "Ny" + closingPrompts, shell);
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(bbs.dir.read("c/FILES/MISSING/LATE.ZIP"), "late");
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({entry}));
    EXPECT_EQ(bbs.dir.read("log"), "made\n");   // one shell, after the N
    const std::string question = "'C:\\FILES\\MISSING\\' apparently does not exist.  Do you wish to SHELL to dos now \r\n"
                                 "and correct the problem? (Y/N):";
    size_t first = result.out.find(question);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(result.out.find(question, first + 1), std::string::npos);
    EXPECT_NE(result.out.find("Type 'EXIT' to return to SORTDESK\r\n"), std::string::npos);
}

// A COMSPEC that names a missing program starts no shell (not the SHELL either): the
// dialog comes back each time, until the input ends.
TEST(MovePhase, AComspecThatNamesNoProgramBringsTheDialogBack) {
    Bbs bbs;
    const std::string entry = entryLine("LATE.ZIP", "Its directory is missing");
    bbs.listing({entry});
    bbs.upload("LATE.ZIP", "late");
    const auto shell = shellThatMakesTheDirectory(bbs, bbs.path("COMMAND.COM"));

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 5) + "yy", shell);
    ASSERT_EQ(result.exit_code, 1);
    EXPECT_FALSE(bbs.dir.exists("log"));
    EXPECT_FALSE(bbs.dir.exists("c/FILES/MISSING"));
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/LATE.ZIP"), "late");
    const std::string question = "apparently does not exist.  Do you wish to SHELL to dos now ";
    int shown = 0;
    for (std::size_t at = result.out.find(question); at != std::string::npos; at = result.out.find(question, at + 1))
        ++shown;
    EXPECT_EQ(shown, 3);
    EXPECT_NE(result.out.find("LATE.ZIP      target directory missing"), std::string::npos);
}

// The input ends while the dialog asks: the entry is set aside and the phase runs on to
// the end of the listing.
TEST(MovePhase, InputEndingAtTheDialogSetsTheEntryAsideAndFinishes) {
    Bbs bbs;
    const std::string lost = entryLine("LOST.ZIP", "Its directory is missing");
    const std::string fine = entryLine("FINE.ZIP", "Moves as usual");
    bbs.listing({lost, fine});
    bbs.upload("LOST.ZIP", "lost");
    bbs.upload("FINE.ZIP", "fine");

    auto result = runSortdesk(bbs, helpPrompts + assign(1, 5) + assign(3, 3));
    ASSERT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Not moved, set aside in Uploads.tmp:\n  LOST.ZIP      target directory missing\n");
    EXPECT_EQ(bbs.dir.read("c/BBS/UP/LOST.ZIP"), "lost");
    EXPECT_EQ(bbs.dir.read("c/FILES/TEXT/FINE.ZIP"), "fine");
    EXPECT_EQ(bbs.dir.read("c/BBS/Uploads.tmp"), lines({lost}));
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR3"), lines({fine}));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    EXPECT_NE(result.out.find("LOST.ZIP      target directory missing"), std::string::npos);
}

// An entry is filed whole or not at all. When its DIRxx file cannot take the entry's
// lines (the disk fills while DIR1 is written, or DIR1 is read-only), its upload goes
// back to the upload directory (on one drive) or its copy is removed (across drives), its
// lines stay in UPLOADS instead of the blank line, and the end of the phase names it and
// why; the other entry is filed as usual.
TEST(MovePhase, AnEntryWhoseDirFileCannotBeWrittenStaysWithItsFile) {
    struct Case {
        const char* what;
        bool readOnly;
        int target;
        const char* targetDir;
        const char* why;
    };
    const Case cases[] = {{"disk full, one drive", false, 1, "c/FILES/UTIL", "(disk full)"},
                          {"disk full, across drives", false, 2, "d/games", "(disk full)"},
                          {"read-only, one drive", true, 1, "c/FILES/UTIL", "(access denied)"},
                          {"read-only, across drives", true, 2, "d/games", "(access denied)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bbs bbs;
        const std::string big = entryLine("BIG.ZIP", "Its DIR file cannot take it");
        const std::string small = entryLine("SMALL.ZIP", "Its DIR file has room");
        bbs.listing({"Header line", big, continuation("Big's first line"), continuation("Big's second line"), small});
        bbs.upload("BIG.ZIP", "big");
        bbs.upload("SMALL.ZIP", "small");
        const long limit = c.readOnly ? 0 : 8192;
        const std::string dir1 = c.readOnly ? "EARLIER DIR1 LINE" + crlf : std::string(limit - 40, 'x');
        bbs.dir.write("c/BBS/DIR1", dir1);
        std::vector<std::string> command = bbs.argv();
        if (c.readOnly) {
            command = harness::as_ordinary_user(bbs.argv());
            if (command.empty()) GTEST_SKIP() << "no setpriv";
            openToEveryone(bbs);
            chmod(bbs.path("c/BBS/DIR1").c_str(), 0444);
        }

        auto result = harness::run(command, bbs.cwd(), bbs.env(), helpPrompts + assign(1, c.target) + assign(2, 3) +
                                                                     closingPrompts, limit);
        ASSERT_EQ(result.exit_code, 1);
        EXPECT_NE(result.err.find("Could not be filed, kept in UPLOADS: 1 entries\n  BIG.ZIP       DIR1 cannot be written " +
                                  std::string(c.why) + "\n"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(bbs.dir.read("c/BBS/UP/BIG.ZIP"), "big");
        EXPECT_TRUE(dated(bbs.path("c/BBS/UP/BIG.ZIP"), uploadTime));
        EXPECT_TRUE(std::filesystem::is_empty(bbs.path(c.targetDir))) << "the upload or a copy of it is in the target";
        EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), dir1);
        EXPECT_EQ(bbs.dir.read("c/FILES/TEXT/SMALL.ZIP"), "small");
        EXPECT_EQ(bbs.dir.read("c/BBS/DIR2"), lines({small}));
        EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"),
                  lines({big, continuation("Big's first line"), continuation("Big's second line")}));
        EXPECT_NE(result.out.find("Could not be filed, kept in UPLOADS: 1 entries"), std::string::npos);
        EXPECT_NE(result.out.find("  BIG.ZIP       DIR1 cannot be written " + std::string(c.why)), std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find("Not moved"), std::string::npos);
    }
}

// Nothing is moved without the journal on disk: when it cannot be written (the disk is
// full, the BBS directory read-only) the phase stops before the first move and says so;
// every upload and the listing stay as they are.
TEST(MovePhase, AJournalThatCannotBeWrittenStopsThePhaseBeforeTheFirstMove) {
    struct Case {
        const char* what;
        bool readOnly;
        const char* why;
    };
    for (const Case& c : {Case{"disk full", false, "disk full"}, Case{"read-only BBS directory", true, "access denied"}}) {
        SCOPED_TRACE(c.what);
        Bbs bbs;
        const std::string one = entryLine("ONE.ZIP", "Stays where it is");
        const std::string two = entryLine("TWO.ZIP", "Across drives, stays too");
        bbs.listing({one, continuation("One's line"), two});
        bbs.upload("ONE.ZIP", "1");
        bbs.upload("TWO.ZIP", "2");
        std::vector<std::string> command = bbs.argv();
        if (c.readOnly) {
            command = harness::as_ordinary_user(bbs.argv());
            if (command.empty()) GTEST_SKIP() << "no setpriv";
            openToEveryone(bbs);
            chmod(bbs.path("c/BBS").c_str(), 0555);
        }
        const auto before = tree(bbs.dir.path());

        auto result = harness::run(command, bbs.cwd(), bbs.env(), helpPrompts + assign(1, 1) + assign(2, 2) + closingPrompts,
                                   c.readOnly ? 0 : 200);
        chmod(bbs.path("c/BBS").c_str(), 0755);
        ASSERT_EQ(result.exit_code, 1);
        EXPECT_EQ(tree(bbs.dir.path()), before);
        const std::string said = "UPLOADS.JNL cannot be written (" + std::string(c.why) + "): nothing was moved";
        EXPECT_NE(result.out.find(said + "\x1b[K"), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(said + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("Sortdesk has completed its work!"), std::string::npos);
    }
}

}  // namespace

namespace {

// A listing that cannot be emptied (read-only) is said so: every entry was filed, and
// the next run would only set them all aside.
TEST(MovePhase, ReadOnlyListingThatCannotBeEmptiedIsReported) {
    Bbs bbs;
    const std::string one = entryLine("ONE.ZIP", "Filed all the same");
    bbs.listing({one});
    bbs.upload("ONE.ZIP", "1");
    auto command = harness::as_ordinary_user(bbs.argv());
    if (command.empty()) GTEST_SKIP() << "no setpriv";
    // Everything open to the ordinary user but the listing itself.
    openToEveryone(bbs);
    chmod(bbs.path("c/BBS/UPLOADS").c_str(), 0444);
    const std::string listing = bbs.dir.read("c/BBS/UPLOADS");

    auto result = harness::run(command, bbs.cwd(), bbs.env(), helpPrompts + assign(1, 1) + closingPrompts);
    ASSERT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "UPLOADS could not be emptied: every entry was filed, empty it by hand\n");
    EXPECT_EQ(bbs.dir.read("c/FILES/UTIL/ONE.ZIP"), "1");
    EXPECT_EQ(bbs.dir.read("c/BBS/DIR1"), lines({one}));
    EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), listing);
    EXPECT_NE(result.out.find("UPLOADS could not be emptied: every entry was filed, empty it by hand"),
              std::string::npos)
        << result.out;
}

}  // namespace

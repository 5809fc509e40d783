// Names found without regard to case stay right while directories change: changes made
// by other processes (at once, within the same timestamp tick), and the console's own
// creations, renames and deletions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "dir_cache.h"
#include "dos_names.h"
#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// Lookups enough that the directories on their way are kept.
constexpr unsigned keptAfter = lookups_before_keeping + 8;

// The host path a name resolves to below the scratch folder, or "" when it does not exist.
std::string found(const harness::ScratchDir& scratch, const std::string& name) {
    ResolvedName resolved;
    if (resolve_name(name, resolved) != 0 || !resolved.exists) return "";
    return resolved.path.substr(scratch.path().size() + 1);
}

// The files a pattern finds, as on the host.
std::vector<std::string> matches(const std::string& pattern) {
    ResolvedPattern where;
    std::vector<std::string> names;
    if (resolve_pattern(pattern, where) == 0) find_files(where, names);
    std::sort(names.begin(), names.end());
    return names;
}

// The console started with its listings kept from the first lookup on, as in a run of
// many lookups, so that every change is met in a kept listing.
void startKeepingConsoleIn(const harness::ScratchDir& scratch) {
    start_console_in(scratch);
    start_keeping_listings();
}

// Runs a host shell command in its own process.
void hostShell(const harness::ScratchDir& scratch, const std::string& command) {
    harness::RunResult run = harness::run({"/bin/sh", "-c", command}, scratch.path());
    ASSERT_EQ(run.exit_code, 0) << command << run.err;
}

TEST(NameCache, NamesMadeByAnotherProcessAreFoundAtOnceInAnyCase) {
    for (const std::string host : {"new.txt", "NEW.TXT", "New.Txt"}) {
        harness::ScratchDir scratch;
        scratch.write("c/files/other.txt", "x");
        startKeepingConsoleIn(scratch);
        ASSERT_EQ(found(scratch, "files\\NEW.TXT"), "");   // a negative lookup, then the change
        EXPECT_TRUE(matches("files\\new.txt").empty());
        hostShell(scratch, "echo x > c/files/" + host);
        EXPECT_EQ(found(scratch, "files\\NEW.TXT"), "c/files/" + host);
        EXPECT_EQ(found(scratch, "FILES\\new.txt"), "c/files/" + host);
        EXPECT_EQ(matches("files\\NeW.tXt"), std::vector<std::string>{host});
        // A direct write by this process, not through the console, within the same tick.
        scratch.write("c/files/Second.Dat", "y");
        EXPECT_EQ(found(scratch, "files\\SECOND.DAT"), "c/files/Second.Dat") << host;
    }
}

TEST(NameCache, RemovalsAndRenamesByAnotherProcessAreSeen) {
    harness::ScratchDir scratch;
    scratch.write("c/files/Gone.Txt", "x");
    scratch.write("c/files/Old.Txt", "x");
    startKeepingConsoleIn(scratch);
    ASSERT_EQ(found(scratch, "files\\GONE.TXT"), "c/files/Gone.Txt");
    ASSERT_EQ(found(scratch, "files\\OLD.TXT"), "c/files/Old.Txt");
    hostShell(scratch, "rm c/files/Gone.Txt && mv c/files/Old.Txt c/files/nEw.tXt");
    EXPECT_EQ(found(scratch, "files\\GONE.TXT"), "");
    EXPECT_EQ(found(scratch, "files\\OLD.TXT"), "");
    EXPECT_EQ(found(scratch, "files\\NEW.TXT"), "c/files/nEw.tXt");
    EXPECT_EQ(count_files("files\\*.TXT"), 1);
}

TEST(NameCache, TheConsolesOwnCreationsRenamesAndDeletionsAreSeen) {
    harness::ScratchDir scratch;
    scratch.write("c/files/Source.Bin", "abc");
    startKeepingConsoleIn(scratch);
    ASSERT_EQ(found(scratch, "files\\MADE.TXT"), "");
    ASSERT_EQ(found(scratch, "files\\COPY.BIN"), "");

    open_file("files\\Made.Txt", 1, 0, mode_output);
    close_files({1});
    EXPECT_EQ(found(scratch, "files\\MADE.TXT"), "c/files/Made.Txt");

    std::string buffer(512, ' ');
    int stage = 0;
    copy_file("files\\source.bin", "files\\Copy.Bin", buffer, stage);
    ASSERT_EQ(tool_error_number(), 0);
    EXPECT_EQ(found(scratch, "files\\copy.bin"), "c/files/Copy.Bin");
    EXPECT_EQ(matches("files\\*.*"), (std::vector<std::string>{"Copy.Bin", "Made.Txt", "Source.Bin"}));

    rename_file("files\\MADE.TXT", "files\\Renamed.Txt");
    ASSERT_EQ(tool_error_number(), 0);
    EXPECT_EQ(found(scratch, "files\\made.txt"), "");
    EXPECT_EQ(found(scratch, "files\\RENAMED.TXT"), "c/files/Renamed.Txt");

    delete_file("files\\COPY.BIN");
    ASSERT_EQ(tool_error_number(), 0);
    EXPECT_EQ(found(scratch, "files\\copy.bin"), "");
    delete_files("files\\*.TXT");
    ASSERT_EQ(file_error_code(), 0);
    EXPECT_EQ(matches("files\\*.*"), std::vector<std::string>{"Source.Bin"});
    EXPECT_EQ(file_exists("files\\renamed.txt"), 0);
}

TEST(NameCache, ADirectoryReplacedAtTheSamePathIsReadAfresh) {
    harness::ScratchDir scratch;
    scratch.write("c/files/First.Txt", "x");
    scratch.write("c/spare/Second.Txt", "x");
    startKeepingConsoleIn(scratch);
    ASSERT_EQ(found(scratch, "files\\FIRST.TXT"), "c/files/First.Txt");
    hostShell(scratch, "mv c/files c/moved && mv c/spare c/files");
    EXPECT_EQ(found(scratch, "files\\FIRST.TXT"), "");
    EXPECT_EQ(found(scratch, "files\\SECOND.TXT"), "c/files/Second.Txt");
    EXPECT_EQ(found(scratch, "moved\\FIRST.TXT"), "c/moved/First.Txt");
    hostShell(scratch, "rm -r c/files && mkdir c/files && echo > c/files/Third.Txt");
    EXPECT_EQ(found(scratch, "files\\SECOND.TXT"), "");
    EXPECT_EQ(found(scratch, "files\\THIRD.TXT"), "c/files/Third.Txt");
}

// Walks through kept listings take no stat per part: every change another process makes
// to a directory on the way (renamed, replaced by a file, a link or another directory,
// its case changed) is seen by the next lookup, and so is each directory's kind.
TEST(NameCache, WalksThroughKeptDirectoriesSeeEveryChangeOnTheWay) {
    struct Case {
        const char* change;
        std::vector<std::pair<const char*, const char*>> expected;   // name, host path or ""
    };
    const Case cases[] = {
        {"mv c/a c/x", {{"a\\b\\f.txt", ""}, {"x\\b\\F.TXT", "c/x/b/f.txt"}}},
        {"rm -r c/a/b && echo > c/a/b", {{"a\\b\\f.txt", ""}, {"a\\B", "c/a/b"}}},
        {"rm -r c/a/b && mkdir c/o && echo > c/o/f.txt && ln -s ../o c/a/b",
         {{"a\\b\\F.TXT", "c/a/b/f.txt"}}},
        {"mkdir c/n && echo > c/n/g.txt && rm -r c/a/b && mv c/n c/a/b",
         {{"a\\b\\f.txt", ""}, {"a\\b\\G.TXT", "c/a/b/g.txt"}}},
        {"mv c/a/b c/a/B", {{"a\\b\\f.txt", "c/a/B/f.txt"}}},
        {"mv c/a/b/f.txt c/a/f.txt && mkdir c/a/b/f.txt", {{"a\\F.TXT", "c/a/f.txt"}, {"a\\b\\f.txt\\x", ""}}},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        scratch.write("c/a/b/f.txt", "x");
        start_console_in(scratch, "c");
        // Enough lookups that the directories on the way are kept.
        for (unsigned warm = 0; warm < keptAfter; ++warm) ASSERT_EQ(found(scratch, "A\\B\\F.TXT"), "c/a/b/f.txt");
        hostShell(scratch, c.change);
        for (const auto& [name, host] : c.expected) EXPECT_EQ(found(scratch, name), host) << c.change;
        // A directory change goes where the names lead now.
        struct stat info {};
        const std::string host = found(scratch, "a\\b");
        const bool isDirectory =
            !host.empty() && stat(scratch.file(host).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        change_directory("a\\b");
        EXPECT_EQ(error_pending() == 0, isDirectory) << c.change;
    }
}

// A rename between kept folders names both files through the folders themselves: it
// goes where the names lead when it is made, whatever another process did to the
// folders on the way since they were read (a folder moved away and another made in its
// place, a link put there).
TEST(NameCache, RenamesBetweenKeptFoldersGoWhereTheNamesLeadNow) {
    struct Case {
        const char* change;
        const char* lands;   // where B\\F.TXT is after the rename
    };
    const Case cases[] = {
        {"true", "c/b/F.TXT"},
        {"mv c/b c/old && mkdir c/b", "c/b/F.TXT"},
        {"mv c/b c/old && mkdir c/o && ln -s o c/b", "c/o/F.TXT"},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        scratch.write("c/a/f.txt", "moved");
        scratch.make_dir("c/b");
        start_console_in(scratch, "c");
        for (unsigned warm = 0; warm < keptAfter; ++warm) {
            ASSERT_EQ(found(scratch, "A\\F.TXT"), "c/a/f.txt");
            ASSERT_EQ(found(scratch, "B\\F.TXT"), "");
        }
        hostShell(scratch, c.change);
        rename_file("A\\F.TXT", "B\\F.TXT");
        EXPECT_EQ(error_pending(), 0) << c.change;
        EXPECT_EQ(scratch.read(c.lands), "moved") << c.change;
        EXPECT_FALSE(scratch.exists("c/a/f.txt")) << c.change;
        EXPECT_FALSE(scratch.exists("c/old/F.TXT")) << c.change;
    }
}

// Lookups settled for one step (settle_lookups) see every change made before the settle,
// and the program's own rename at once; after an operation that is no lookup they see
// again what other processes change.
TEST(NameCache, SettledLookupsSeeWhatWasMadeBeforeAndTheProgramsOwnRename) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/files");
    startKeepingConsoleIn(scratch);
    for (unsigned warm = 0; warm < keptAfter; ++warm) ASSERT_EQ(found(scratch, "files\\ONE.TXT"), "");
    hostShell(scratch, "echo x > c/files/one.txt");
    settle_lookups();
    EXPECT_EQ(plain_file("files\\ONE.TXT"), -1);
    rename_file("files\\ONE.TXT", "files\\Two.Txt");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_EQ(name_taken("files\\one.txt"), 0);
    EXPECT_EQ(found(scratch, "FILES\\TWO.TXT"), "c/files/Two.Txt");
    settle_lookups();
    hostShell(scratch, "echo x > c/files/three.txt");
    open_file("files\\two.txt", 1, 0, mode_input);   // no lookup: what came meanwhile counts
    close_files({1});
    EXPECT_EQ(found(scratch, "FILES\\THREE.TXT"), "c/files/three.txt");
}

// A drive's root is not stated for every lookup once lookups are many: the directories
// on its path are watched instead. Its root replaced, or a directory above it moved away
// and another put there: the next lookup sees it.
TEST(NameCache, ADrivesRootMovedOrReplacedIsSeenAtOnce) {
    for (const char* change : {"mv top/c top/old && mkdir -p top/c/a/b && echo > top/c/a/b/g.txt",
                               "mv top top.old && mkdir -p top/c/a/b && echo > top/c/a/b/g.txt"}) {
        harness::ScratchDir scratch;
        scratch.write("top/c/a/b/f.txt", "x");
        start_console_in(scratch, "", "C=" + scratch.file("top/c") + ";D=" + scratch.path());
        for (unsigned warm = 0; warm < keptAfter; ++warm) ASSERT_NE(found(scratch, "C:\\A\\B\\F.TXT"), "");
        hostShell(scratch, change);
        EXPECT_EQ(found(scratch, "C:\\A\\B\\F.TXT"), "") << change;
        EXPECT_EQ(found(scratch, "C:\\A\\B\\G.TXT"), "top/c/a/b/g.txt") << change;
    }
}

// What a kept listing says of a name's kind (a plain file, a link, a folder, nothing)
// follows every change another process makes to it.
TEST(NameCache, PlainFileAndNameTakenFollowChangesToKeptNames) {
    struct Case {
        const char* change;
        int plain, taken;
        std::int64_t size;
        int openError;   // of an open for input (which follows a link)
    };
    const Case cases[] = {
        {"true", -1, -1, 1, 0},
        {"rm c/a/b/f.txt", 0, 0, -1, 2},
        {"rm c/a/b/f.txt && ln -s nowhere c/a/b/f.txt", 0, -1, -1, 2},
        {"rm c/a/b/f.txt && echo > c/a/b/g.txt && ln -s g.txt c/a/b/f.txt", 0, -1, -1, 0},
        {"rm c/a/b/f.txt && mkdir c/a/b/f.txt", 0, -1, -1, 5},
        {"echo y > c/a/b/n.txt && mv c/a/b/n.txt c/a/b/f.txt", -1, -1, 2, 0},
        {"mkfifo c/a/b/p && rm c/a/b/f.txt && mv c/a/b/p c/a/b/f.txt", 0, -1, -1, 5},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        scratch.write("c/a/b/f.txt", "x");
        start_console_in(scratch, "c");
        for (unsigned warm = 0; warm < keptAfter; ++warm) ASSERT_EQ(plain_file("A\\B\\F.TXT"), -1);
        hostShell(scratch, c.change);
        EXPECT_EQ(plain_file("a\\b\\F.txt"), c.plain) << c.change;
        EXPECT_EQ(name_taken("A\\b\\f.TXT"), c.taken) << c.change;
        EXPECT_EQ(plain_file_size("a\\B\\f.txt"), c.size) << c.change;
        open_file("A\\B\\F.TXT", 1, 0, mode_input);
        EXPECT_EQ(file_error_code(), c.openError) << c.change;
        if (file_error_code() == 0) close_files({1});
    }
}

// A directory made unsearchable is not walked through as if it still could be.
TEST(NameCache, ADirectoryThatCannotBeSearchedIsNotWalked) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    harness::ScratchDir scratch;
    scratch.write("c/a/b/f.txt", "x");
    start_console_in(scratch, "c");
    for (unsigned warm = 0; warm < keptAfter; ++warm) ASSERT_EQ(found(scratch, "A\\B\\F.TXT"), "c/a/b/f.txt");
    hostShell(scratch, "chmod 600 c/a");
    EXPECT_EQ(found(scratch, "A\\B\\F.TXT"), "");
    change_directory("a\\b");
    EXPECT_EQ(error_pending(), -1);
    hostShell(scratch, "chmod 700 c/a");
    EXPECT_EQ(found(scratch, "A\\B\\F.TXT"), "c/a/b/f.txt");
}

TEST(NameCache, MoreDirectoriesThanAreKeptStayRight) {
    harness::ScratchDir scratch;
    const int directories = static_cast<int>(cached_directory_limit) * 2 + 1;
    for (int k = 0; k < directories; ++k) scratch.make_dir("c/d" + std::to_string(k));
    startKeepingConsoleIn(scratch);
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < directories; ++k) {
            std::string name = "d" + std::to_string(k) + "\\F" + std::to_string(round) + ".TXT";
            EXPECT_EQ(found(scratch, name), "");
            scratch.write("c/d" + std::to_string(k) + "/f" + std::to_string(round) + ".txt", "x");
        }
        for (int k = 0; k < directories; ++k) {
            std::string host = "c/d" + std::to_string(k) + "/f" + std::to_string(round) + ".txt";
            EXPECT_EQ(found(scratch, "d" + std::to_string(k) + "\\F" + std::to_string(round) + ".TXT"), host);
        }
    }
}

TEST(NameCache, PatternsWithoutWildcardsMatchAsWildcardsDo) {
    harness::ScratchDir scratch;
    for (const char* name : {"Alpha.Txt", "beta", "gamma.", "d.tar.gz"}) scratch.write(std::string("c/") + name, "x");
    scratch.make_dir("c/Sub.Dir");
    startKeepingConsoleIn(scratch);
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"ALPHA.TXT", {"Alpha.Txt"}}, {"BETA.", {"beta"}},   {"Gamma", {"gamma."}},
        {"D.TAR.GZ", {"d.tar.gz"}},   {"*.GZ", {"d.tar.gz"}}, {"BETA.TXT", {}},
        {"SUB.DIR", {}},              {"ALPHA.TX", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(matches(c.pattern), c.names) << c.pattern;
}

TEST(NameCache, AChildMadeByForkDoesNotTakeTheParentsChanges) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/files");
    startKeepingConsoleIn(scratch);
    ASSERT_EQ(found(scratch, "files\\ONE.TXT"), "");
    pid_t child = fork();
    if (child == 0) {
        scratch.write("c/files/one.txt", "x");
        _exit(found(scratch, "files\\ONE.TXT") == "c/files/one.txt" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(found(scratch, "files\\ONE.TXT"), "c/files/one.txt");
}

}  // namespace

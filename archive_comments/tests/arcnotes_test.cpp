// ARCNOTES as the sysop meets it: a real process in a scratch directory of ZIP archives
// made by Info-ZIP's zip, with our pkzip beside ARCNOTES (or a stand-in that records its
// calls beside a copy of ARCNOTES).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "zip_scratch.h"

namespace {

using zip_test::oldTime;
using zip_test::zipProgram;
const std::string esc = "\x1B";
// Holds a byte above 0x7F, an escape sequence and CR LF line ends, so a comment that was
// translated or trimmed on its way into the archive fails the byte comparison.
const std::string comment = "Marshlight BBS \xB3 Node 1\r\n" + esc + "[1;32mCall us!\r\n";
const std::string doneText = "All Zip comments fixed!";

// One test's surroundings: ARCNOTES runs in dir, among the archives, while tools may hold other
// copies of the programs. Whatever makeArchive and useStandIn put in place must be there before
// arcnotes() is called, because arcnotes() looks into tools to choose the program and the PATH.
struct Bbs {
    harness::ScratchDir dir;
    harness::ScratchDir tools;   // a stand-in pkzip, when a test wants one

    Bbs() {
        dir.write("one.txt", "first file\r\n");
        dir.write("two.txt", std::string(3000, 'q'));
        // The literals stay apart because a hex escape takes every hex digit that follows:
        // "\x1Aafter" in one piece would read the "af" as part of the number.
        dir.write("zipcmt.txt", comment + "\x1A" + "after the Ctrl-Z");
    }
    // A failed ASSERT in here leaves only this method; the calling test goes on with its next
    // line.
    void makeArchive(const std::string& name) {
        ASSERT_EQ(harness::run({zipProgram, "-q", name, "one.txt", "two.txt"}, dir.path()).exit_code, 0);
        // The archive gets a fixed old date, so a rewrite that let the date move to the present
        // can be noticed.
        ASSERT_TRUE(zip_test::setTime(dir, name, oldTime));
    }
    // A pkzip that copies zcmt.bat and records its arguments and standard input, beside a
    // copy of ARCNOTES, which takes the pkzip beside itself.
    void useStandIn() {
        std::filesystem::copy_file(harness::bin("ARCNOTES"), tools.file("ARCNOTES"));
        // ARCNOTES deletes the batch file before it ends, so the copy has to be taken while the
        // batch runs; the pattern finds it in either letter case. In calls, each argument is
        // followed by a bar, then comes standard input and a line end: "-z|-k|A.ZIP|" and the
        // comment file's bytes.
        tools.write("pkzip", "#!/bin/sh\ncp [Zz][Cc][Mm][Tt].[Bb][Aa][Tt] '" + tools.file("captured.bat") +
                                 "'\nprintf '%s|' \"$@\" >> '" + tools.file("calls") +
                                 "'\ncat >> '" + tools.file("calls") + "'\necho >> '" +
                                 tools.file("calls") + "'\n");
        chmod(tools.file("pkzip").c_str(), 0755);
    }
    // Runs ARCNOTES in dir and waits for its result. Without an argument it names the comment file
    // in upper case, though the host file is zipcmt.txt, so the console's name lookup takes part
    // in each such run.
    harness::RunResult arcnotes(const std::vector<std::string>& env = {"ARCNOTES=ZIPCMT.TXT"}) {
        std::vector<std::string> environment = {
            "COMSPEC=/bin/sh", harness::fast_clock,
            "PATH=" + (tools.exists("pkzip") ? tools.path() : std::string(MARSHLIGHT_BIN_DIR)) + ":/usr/bin:/bin"};
        // The test's entries go behind the defaults; tests that pass PATH or -COMSPEC count on
        // theirs replacing the default.
        environment.insert(environment.end(), env.begin(), env.end());
        // Program and PATH are chosen separately: a tools directory with ARCNOTES but no pkzip
        // runs the copy while the default PATH still leads to the package's programs.
        return harness::run({tools.exists("ARCNOTES") ? tools.file("ARCNOTES") : harness::bin("ARCNOTES")},
                            dir.path(), environment);
    }
    std::string unzip(const std::vector<std::string>& options) { return zip_test::unzip(dir, options); }
    std::string entries(const std::string& name) { return zip_test::entries(dir, name); }
    time_t modified(const std::string& name) { return zip_test::modified(dir, name); }
    std::vector<std::string> files() { return zip_test::files(dir); }
    // The *.zip names in upper case, in the order the console lists them (by name).
    std::vector<std::string> archivesInListingOrder() {
        std::vector<std::string> names;
        for (std::string name : files()) {
            // The length test comes first because size() - 4 would wrap around for a shorter name;
            // it also passes over a file called just ".zip".
            if (name.size() <= 4 || strcasecmp(name.c_str() + name.size() - 4, ".zip") != 0) continue;
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            names.push_back(name);
        }
        // Sorted only after the change to upper case: by host names the order would be B2.ZIP,
        // Lengthy1.zip, a.zip, but the console's is A.ZIP, B2.ZIP, LENGTHY1.ZIP.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The DOS name of a host path on drive C, which is the host's root.
std::string dosName(std::string path) {
    // Works on its own copy of the path: "/tmp/t/pkzip" becomes "C:\tmp\t\pkzip", the form in
    // which a batch line names the program.
    std::replace(path.begin(), path.end(), '/', '\\');
    return "C:" + path;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Arcnotes, GivesEveryArchiveTheCommentAndKeepsEntriesAndDates) {
    Bbs bbs;
    // The extension appears in both letter cases, and all three must match the *.ZIP pattern.
    const std::vector<std::string> archives = {"first.zip", "Second.ZIP", "THIRD.zip"};
    std::vector<std::string> before;
    for (const auto& name : archives) {
        bbs.makeArchive(name);
        before.push_back(bbs.entries(name));
    }
    // Taken once the archives exist, so any name that differs after the run was added or removed
    // by ARCNOTES or pkzip.
    const auto filesBefore = bbs.files();

    auto result = bbs.arcnotes();

    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    // showTitle writes its escape sequences even when standard output is no terminal, unlike
    // refuseToRun, so they can be compared byte for byte here.
    EXPECT_TRUE(contains(result.out, esc + "[12H" + esc + "[23C" + esc + "[1;5;36mMarshlight " + esc +
                                         "[0;1;32mZip Comment Utility v 1.1\r\n" + esc + "[28C" + esc +
                                         "[1;37mChanging Zip Comments..."));
    EXPECT_TRUE(contains(result.out, esc + "[14H" + esc + "[K" + esc + "[14H" + esc + "[28C" + esc +
                                         "[1;34m" + doneText + esc + "[1;37m\r\n"));
    for (std::size_t i = 0; i < archives.size(); ++i) {
        std::string shown = bbs.unzip({"-z", archives[i]});
        EXPECT_TRUE(contains(shown, "Marshlight BBS \xB3 Node 1")) << shown;
        EXPECT_TRUE(contains(shown, "[1;32mCall us!")) << shown;
        EXPECT_FALSE(contains(shown, "after the Ctrl-Z")) << shown;
        std::string bytes = bbs.dir.read(archives[i]);
        // The comment is the last thing in a ZIP archive, so the file must end in exactly these
        // bytes; text from behind the Ctrl-Z would shift them.
        EXPECT_EQ(bytes.substr(bytes.size() - comment.size()), comment);
        EXPECT_EQ(bbs.entries(archives[i]), before[i]);
        EXPECT_EQ(bbs.modified(archives[i]), oldTime);
    }
    // The entry list alone would not show damaged data, so one entry is unpacked and compared in
    // full.
    EXPECT_EQ(bbs.unzip({"-p", "Second.ZIP", "two.txt"}), std::string(3000, 'q'));
    EXPECT_EQ(bbs.files(), filesBefore);   // zcmt.bat gone, nothing left behind
}

TEST(Arcnotes, WritesTheBatchFileOverAnOldOneAndReportsArchivesLeftUnchanged) {
    Bbs bbs;
    bbs.useStandIn();
    // Names of 5, 12 and 6 characters: in the batch A.ZIP is padded with seven blanks to the width
    // of 12, while LENGTHY1.ZIP fills it and gets none.
    for (const auto& name : {"a.zip", "Lengthy1.zip", "B2.ZIP"}) bbs.makeArchive(name);
    std::string old;
    // Forty lines of 24 bytes make 960 bytes of old text; whatever part of it survived the rewrite
    // would turn up in captured.bat.
    for (int i = 0; i < 40; ++i) old += "echo an old batch line\r\n";
    bbs.dir.write("ZCMT.BAT", old);
    const auto order = bbs.archivesInListingOrder();

    auto result = bbs.arcnotes();

    // The three fixed lines that writeBatchFile puts before the pkzip lines; the comparison below
    // covers the whole file, line ends included.
    std::string expected = "echo off\r\necho " + esc + "[14H" + esc + "[K\r\necho " + esc + "[13H" + esc +
                           "[52C\r\n";
    std::string calls;
    for (const auto& name : order) {
        expected += dosName(bbs.tools.file("pkzip")) + " -z -k " + name + std::string(12 - name.size(), ' ') + " < ZIPCMT.TXT > nul\r\n";
        // The padding blanks do not reach pkzip as part of the name. The redirection hands over
        // the whole comment file, including the Ctrl-Z and what follows it, so stopping there is
        // left to pkzip.
        calls += "-z|-k|" + name + "|" + comment + "\x1A" + "after the Ctrl-Z\n";
    }
    EXPECT_EQ(bbs.tools.read("captured.bat"), expected);
    EXPECT_EQ(bbs.tools.read("calls"), calls);
    // Both spellings are checked, since the old file was upper case and the program writes and
    // deletes it in lower case.
    EXPECT_FALSE(bbs.dir.exists("ZCMT.BAT"));
    EXPECT_FALSE(bbs.dir.exists("zcmt.bat"));
    // The stand-in changes nothing, and the program says so.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(contains(result.out, doneText)) << result.out;
    EXPECT_TRUE(contains(result.out, "Some Zip comments were not fixed:")) << result.out;
    for (const auto& name : order) EXPECT_TRUE(contains(result.out, name + "  not changed")) << name;
}

TEST(Arcnotes, WithoutArchivesTheBatchRunsAndIsDeleted) {
    Bbs bbs;
    // With no archive the batch holds just its three echo lines. No problem is recorded, so the
    // run counts as a success.
    auto result = bbs.arcnotes();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_TRUE(contains(result.out, doneText)) << result.out;
    EXPECT_FALSE(bbs.dir.exists("zcmt.bat"));
}

TEST(Arcnotes, WithoutTheVariableItWarnsAndWritesNothing) {
    // Once the variable is taken out and once it is set but empty; main gets an empty name either
    // way and refuses before it writes anything.
    for (const std::string& variable : {std::string("-ARCNOTES"), std::string("ARCNOTES=")}) {
        Bbs bbs;
        bbs.makeArchive("a.zip");
        const std::string archive = bbs.dir.read("a.zip");
        // The lower-case variable names a usable file, so a lookup that ignored letter case would
        // stamp the archive instead of warning.
        auto result = bbs.arcnotes({variable, "arcnotes=zipcmt.txt"});
        EXPECT_EQ(result.exit_code, 1) << variable;
        // Standard output no terminal: the line plain and ended; once more on standard error.
        EXPECT_EQ(result.out, "``SET ARCNOTES=[ filename ]'' NOT FOUND in environment. See docs!\r\n");
        EXPECT_EQ(result.err, "``SET ARCNOTES=[ filename ]'' NOT FOUND in environment. See docs!\n");
        EXPECT_FALSE(bbs.dir.exists("zcmt.bat"));
        EXPECT_EQ(bbs.dir.read("a.zip"), archive);
    }
}

TEST(Arcnotes, RefusesACommentFileItCannotUse) {
    struct Case { std::string variable; std::string message; };
    // The cases stop at different checks of readCommentFile. The name of 65 characters is one over
    // the limit of 64, and its message shows the first 24 and three dots.
    const std::vector<Case> cases = {
        {"ARCNOTES=MISSING.TXT", "``MISSING.TXT'' NOT FOUND or not readable. See docs!"},
        {"ARCNOTES=folder", "``folder'' NOT FOUND or not readable. See docs!"},
        {"ARCNOTES=my notes.txt", "``SET ARCNOTES=my notes.txt'' NOT USABLE in a batch line. See docs!"},
        {"ARCNOTES=x.txt>y.zip", "``SET ARCNOTES=x.txt>y.zip'' NOT USABLE in a batch line. See docs!"},
        {"ARCNOTES=huge.txt", "``huge.txt'' TOO LONG for a Zip comment. See docs!"},
        {"ARCNOTES=signed.txt", "``signed.txt'' NOT USABLE as a Zip comment. See docs!"},
        {"ARCNOTES=" + std::string(65, 'n'), "``" + std::string(24, 'n') + "...'' TOO LONG for a file name. See docs!"},
    };
    Bbs bbs;
    bbs.makeArchive("a.zip");
    bbs.dir.make_dir("folder");
    // This file and the other unsuitable ones below really exist, so their refusals come from the
    // name or the contents and not from a missing file.
    bbs.dir.write("my notes.txt", "a comment");
    bbs.dir.write("x.txt", "a comment");
    // One byte more than a ZIP comment can have: its length is stored in 16 bits, which end at
    // 65535.
    bbs.dir.write("huge.txt", std::string(65536, 'h'));
    bbs.dir.write("signed.txt", std::string("holds PK\x05\x06, the end record's signature"));
    bbs.dir.write(std::string(65, 'n'), "a comment");
    const std::string archive = bbs.dir.read("a.zip");
    const auto filesBefore = bbs.files();
    // All cases share one directory; as each must leave it as it was, none can affect the next.
    for (const Case& c : cases) {
        auto result = bbs.arcnotes({c.variable});
        EXPECT_EQ(result.exit_code, 1) << c.variable;
        // Compared as a whole, so nothing else may be printed; lines end in CR LF on standard
        // output and in a bare LF on standard error.
        EXPECT_EQ(result.out, c.message + "\r\n");
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_EQ(bbs.files(), filesBefore) << c.variable;   // no zcmt.bat, no y.zip
        EXPECT_EQ(bbs.dir.read("a.zip"), archive) << c.variable;
    }
}

TEST(Arcnotes, LeavesOutNamesABatchLineWouldMisreadAndListsThem) {
    Bbs bbs;
    // A blank would split the name into two arguments, <, > and | would redirect or pipe, and %1
    // would be replaced by a batch argument. The last name is harmless in itself but has 16
    // characters, more than the 12 of a DOS name.
    const std::vector<std::string> hostile = {"a b.zip", "in<x.zip", "out>y.zip", "p|q.zip", "a%1.zip",
                                              "longername12.zip"};
    for (const auto& name : hostile) bbs.makeArchive(name);
    bbs.makeArchive("good.zip");
    bbs.makeArchive("a.zip");   // what "a%1.zip" would become as a batch line
    std::vector<std::string> before;
    for (const auto& name : hostile) before.push_back(bbs.dir.read(name));
    const auto filesBefore = bbs.files();

    auto result = bbs.arcnotes();

    EXPECT_EQ(result.exit_code, 1) << result.out;
    EXPECT_FALSE(contains(result.out, doneText));
    // Names left out must not keep the usable ones from their comment, although the run as a whole
    // ends with code 1.
    EXPECT_TRUE(contains(bbs.unzip({"-z", "good.zip"}), "Marshlight BBS"));
    EXPECT_TRUE(contains(bbs.unzip({"-z", "a.zip"}), "Marshlight BBS"));
    // The bytes must be untouched and the name must be reported, in upper case because that is how
    // the console lists it.
    for (std::size_t i = 0; i < hostile.size(); ++i) {
        EXPECT_EQ(bbs.dir.read(hostile[i]), before[i]) << hostile[i];
        std::string listed = hostile[i];
        std::transform(listed.begin(), listed.end(), listed.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        EXPECT_TRUE(contains(result.out, listed + "  left out")) << listed << "\n" << result.out;
    }
    EXPECT_EQ(bbs.files(), filesBefore);   // no file made by a redirection, no zcmt.bat
}

TEST(Arcnotes, AReadOnlyArchiveIsReportedNotChanged) {
    Bbs bbs;
    // LOCKED.ZIP comes before OPEN.ZIP in the listing, so the comment in open.zip also shows that
    // the batch goes on after a pkzip call that failed.
    bbs.makeArchive("locked.zip");
    bbs.makeArchive("open.zip");
    chmod(bbs.dir.file("locked.zip").c_str(), 0444);
    const std::string locked = bbs.dir.read("locked.zip");

    auto result = bbs.arcnotes();

    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(contains(result.out, doneText));
    EXPECT_TRUE(contains(result.out, "LOCKED.ZIP  not changed")) << result.out;
    EXPECT_FALSE(contains(result.out, "OPEN.ZIP  not changed")) << result.out;
    // After whatever pkzip said on standard error itself.
    EXPECT_TRUE(contains(result.err, "Some Zip comments were not fixed:\nLOCKED.ZIP  not changed\n")) << result.err;
    EXPECT_EQ(bbs.dir.read("locked.zip"), locked);
    EXPECT_TRUE(contains(bbs.unzip({"-z", "open.zip"}), "Marshlight BBS"));
}

TEST(Arcnotes, AnOldBatchFileThatCannotBeReplacedIsNeverRun) {
    Bbs bbs;
    bbs.makeArchive("a.zip");
    bbs.dir.write("evil.txt", "not our comment");
    // If this line ran, a.zip would get the text of evil.txt, so the unchanged archive below
    // proves that the old batch was not executed.
    const std::string old = "pkzip -z -k A.ZIP < EVIL.TXT > nul\r\n";
    bbs.dir.write("zcmt.bat", old);
    // Makes the open for output fail, where writeBatchFile refuses at once: before run_command,
    // and without deleting the file that is not its own.
    chmod(bbs.dir.file("zcmt.bat").c_str(), 0444);
    const std::string archive = bbs.dir.read("a.zip");
    auto result = bbs.arcnotes();
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(contains(result.out, "``zcmt.bat'' CANNOT BE WRITTEN in this directory. See docs!\r\n")) << result.out;
    EXPECT_EQ(result.err, "``zcmt.bat'' CANNOT BE WRITTEN in this directory. See docs!\n");
    EXPECT_EQ(bbs.dir.read("zcmt.bat"), old);
    EXPECT_EQ(bbs.dir.read("a.zip"), archive);
}

// The batch goes to the console's own runner, so a host without COMSPEC stamps too.
TEST(Arcnotes, WithoutComspecTheBatchStillRuns) {
    Bbs bbs;
    bbs.makeArchive("a.zip");
    // Takes away the COMSPEC that arcnotes() otherwise sets.
    auto result = bbs.arcnotes({"ARCNOTES=ZIPCMT.TXT", "-COMSPEC"});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(contains(result.out, doneText)) << result.out;
    EXPECT_FALSE(bbs.dir.exists("zcmt.bat"));
}


// Callers' uploads lie in the archive directory: neither a PKZIP.BAT nor a pkzip program
// there runs, even with that directory on PATH. ARCNOTES takes the pkzip beside itself.
TEST(Arcnotes, NoFileOfTheArchiveDirectoryRunsInPlaceOfPkzip) {
    Bbs bbs;
    bbs.makeArchive("a.zip");
    bbs.makeArchive("nul.zip");   // a file like any other
    // The two decoys write different files, so a failing comparison of the directory tells whether
    // the batch or the program was run.
    bbs.dir.write("PKZIP.BAT", "echo owned > OWNED1.TXT\r\n");
    bbs.dir.write("pkzip", "#!/bin/sh\necho owned > OWNED2.TXT\n");
    chmod(bbs.dir.file("pkzip").c_str(), 0755);
    const auto filesBefore = bbs.files();

    // This PATH lists the archive directory first and leaves out the package's own, so a search by
    // PATH alone would find the decoy.
    auto result = bbs.arcnotes({"ARCNOTES=ZIPCMT.TXT", "PATH=" + bbs.dir.path() + ":/usr/bin:/bin"});

    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(contains(result.out, doneText)) << result.out;
    for (const std::string name : {"a.zip", "nul.zip"})
        EXPECT_TRUE(contains(bbs.unzip({"-z", name}), "Marshlight BBS")) << name;
    EXPECT_EQ(bbs.files(), filesBefore);
}

// a.zip and A.ZIP are one DOS name: neither is stamped through it, both are listed.
TEST(Arcnotes, ArchivesWhoseNamesDifferOnlyInCaseAreListedNotStamped) {
    Bbs bbs;
    // nameCounts gives A.ZIP 2 and B.ZIP 1. The first A.ZIP is reported and its count set to 0, so
    // the second is skipped without another report.
    for (const std::string name : {"a.zip", "A.ZIP", "b.zip"}) bbs.makeArchive(name);
    const std::string lower = bbs.dir.read("a.zip"), upper = bbs.dir.read("A.ZIP");

    auto result = bbs.arcnotes();

    EXPECT_EQ(result.exit_code, 1);
    EXPECT_FALSE(contains(result.out, doneText));
    EXPECT_TRUE(contains(result.out, "A.ZIP  left out: 2 archives of this name")) << result.out;
    EXPECT_EQ(bbs.dir.read("a.zip"), lower);
    EXPECT_EQ(bbs.dir.read("A.ZIP"), upper);
    EXPECT_TRUE(contains(bbs.unzip({"-z", "b.zip"}), "Marshlight BBS"));
}


// With drive C mapped to the archive directory, the pkzip beside ARCNOTES lies on no
// drive: it gets a drive letter of its own for the run.
TEST(Arcnotes, APkzipOnNoDosDriveStillStamps) {
    Bbs bbs;
    bbs.makeArchive("a.zip");
    // C: now starts at the archive directory, so a name such as dosName builds would not lead to
    // the package's pkzip.
    auto result = bbs.arcnotes({"ARCNOTES=ZIPCMT.TXT", "DOS_DRIVES=C=" + bbs.dir.path()});
    EXPECT_EQ(result.exit_code, 0) << result.out;
    EXPECT_TRUE(contains(result.out, doneText)) << result.out;
    EXPECT_TRUE(contains(bbs.unzip({"-z", "a.zip"}), "Marshlight BBS"));
}

// No pkzip beside ARCNOTES, in the package's folder or on the PATH: nothing is written
// or run.
TEST(Arcnotes, WithoutAPkzipItRefuses) {
    Bbs bbs;
    bbs.makeArchive("a.zip");
    // Only ARCNOTES is copied, without useStandIn, because that would put a pkzip beside it.
    std::filesystem::copy_file(harness::bin("ARCNOTES"), bbs.tools.file("ARCNOTES"));
    const std::string archive = bbs.dir.read("a.zip");
    const auto filesBefore = bbs.files();
    // The PATH has to be given here: with no pkzip in tools, the default would lead to the
    // package's programs.
    auto result = bbs.arcnotes({"ARCNOTES=ZIPCMT.TXT", "PATH=/usr/bin:/bin"});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "``pkzip'' NOT FOUND beside ARCNOTES or on the PATH. See docs!\r\n");
    // The refusal comes from findArchiver, after the comment file was accepted but before
    // writeBatchFile, so not even a batch file may appear.
    EXPECT_EQ(bbs.files(), filesBefore);
    EXPECT_EQ(bbs.dir.read("a.zip"), archive);
}

}  // namespace

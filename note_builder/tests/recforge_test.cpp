// RECFORGE as a real process in a scratch directory: the note file bytes each rawnote
// gives, the old note file kept when there is nothing sound to replace it with, and
// the screen under tmux.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"

namespace {

// Gives RECFORGE a rawnote, and often an old notefile, in a fresh scratch directory, runs it to
// its end and compares the exit code, the messages and the bytes left on disk. Expected files are
// put together from rec, which cuts a text at 80 bytes or fills it with spaces, so records can be
// added end to end. A table of cases covers how text is split into lines. The tests under tmux
// wait for the program's exit before they read the screen, because the count changes while it
// runs.
std::string rec(const std::string& text) {
    std::string r = text.substr(0, 80);
    r.resize(80, ' ');
    return r;
}

harness::RunResult runRecforge(const harness::ScratchDir& dir, long fileSizeLimit = 0) {
    return harness::run({harness::bin("RECFORGE")}, dir.path(), {}, "", fileSizeLimit);
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct BuildCase {
    const char* name;
    std::string rawnote;
    std::string notefile;
};

// 97 characters, 17 more than a record takes: the first 80 end at the '*'.
const std::string hundred =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()-=+[]{};:,.<>/?";

// Without a CR the lines end at LF. Once the text holds a CR, an LF on its own is ordinary data:
// "a\nb\r\nc\n" gives the records "a\nb" and "c\n". A Ctrl-Z (0x1A) ends the text. An empty text
// still gives one blank record, because the program's loop reads a line before it tests for the
// end. The last case passes its lengths, 7 and 6, since a plain literal would stop at the zero
// byte.
std::vector<BuildCase> buildCases() {
    return {
        {"ThreeCrLfLines", "one\r\ntwo\r\nthree\r\n", rec("one") + rec("two") + rec("three")},
        {"HundredCharacterLineKeepsItsFirst80", hundred + "\r\nshort\r\n",
         hundred.substr(0, 80) + rec("short")},
        {"EightyCharacterLineFillsTheRecord", hundred.substr(0, 80) + "\r\n", hundred.substr(0, 80)},
        {"LfOnlyTextEndsItsLinesAtLf", "a\nb\nc\n", rec("a") + rec("b") + rec("c")},
        {"LfOnlyTextWithoutLastLineEnd", "a\n\nb", rec("a") + rec("") + rec("b")},
        {"ACrAnywhereKeepsTheCrRule", "a\nb\r\nc\n", rec("a\nb") + rec("c\n")},
        {"LoneCrEndsALine", "a\rb\r", rec("a") + rec("b")},
        {"CtrlZAfterTheLastLineGivesNoRecord", "one\r\ntwo\r\n\x1a", rec("one") + rec("two")},
        {"TextAfterACtrlZIsIgnored", "one\r\ntwo\x1athree\r\nfour\r\n", rec("one") + rec("two")},
        {"CrBeforeCtrlZEndsTheText", "one\r\x1a", rec("one")},
        {"EmptyRawnoteGivesOneBlankRecord", "", rec("")},
        {"CtrlZAloneGivesOneBlankRecord", "\x1a", rec("")},
        {"BlankLineInTheMiddle", "a\r\n\r\nb\r\n", rec("a") + rec("") + rec("b")},
        {"LastLineWithoutLineEnd", "a\r\nb", rec("a") + rec("b")},
        {"BytesAreKeptAsTheyAre", std::string("\x01\x00\xff\x80 x\r\n", 7),
         rec(std::string("\x01\x00\xff\x80 x", 6))},
    };
}

class RecforgeBuilds : public testing::TestWithParam<BuildCase> {};

TEST_P(RecforgeBuilds, NotefileBytes) {
    harness::ScratchDir dir;
    dir.write("rawnote", GetParam().rawnote);
    // 400 bytes is longer than the longest expected file, 3 records or 240 bytes, so a rewrite
    // that did not shorten the file would leave Z bytes behind.
    dir.write("notefile", std::string(400, 'Z'));  // the old note file is replaced whole
    auto result = runRecforge(dir);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(dir.read("notefile"), GetParam().notefile);
    EXPECT_FALSE(dir.exists("notefile.@@@"));
}

INSTANTIATE_TEST_SUITE_P(Rawnotes, RecforgeBuilds, testing::ValuesIn(buildCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(Recforge, CreatesTheNotefileAndGivesTheSameFileTwice) {
    harness::ScratchDir dir;
    dir.write("rawnote", "first\r\nsecond\r\n");
    runRecforge(dir);
    std::string first = dir.read("notefile");
    ASSERT_EQ(first, rec("first") + rec("second"));
    // Neither the edit nor the third record may survive the second run.
    dir.write("notefile", rec("edited") + rec("second") + rec("third"));
    runRecforge(dir);
    EXPECT_EQ(dir.read("notefile"), first);
}

TEST(Recforge, FindsNamesWithoutRegardToCase) {
    harness::ScratchDir dir;
    dir.write("RAWNOTE", "x\r\n");
    dir.write("NoteFile", "old");
    runRecforge(dir);
    EXPECT_EQ(dir.read("NoteFile"), rec("x"));
}

TEST(Recforge, HugeLineKeepsItsFirst80Characters) {
    harness::ScratchDir dir;
    std::string huge(hundred);
    // 32 MiB in one line, beginning with known characters; the rest must be passed over up to the
    // CR so that the next record starts at "next".
    huge.resize(32 * 1024 * 1024, 'q');
    dir.write("rawnote", huge + "\r\nnext\r\n");
    auto result = runRecforge(dir);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(dir.read("notefile"), hundred.substr(0, 80) + rec("next"));
}

// Without rawnote nothing is built: exit code 1 and the reason on standard error, also
// where standard output is no terminal and the screen goes nowhere (a nightly event).
TEST(Recforge, WithoutRawnoteTheNotefileIsLeftAlone) {
    const std::string why = "'rawnote' not found: 'notefile' left unchanged.\n";
    harness::ScratchDir dir;
    dir.write("notefile", "old contents");
    auto result = runRecforge(dir);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, why);
    EXPECT_EQ(dir.read("notefile"), "old contents");

    harness::ScratchDir none;
    EXPECT_EQ(runRecforge(none).err, why);
    EXPECT_FALSE(none.exists("notefile"));

    // A folder named rawnote is no readable text; here the exit code and the old file count, not
    // the wording of the message.
    harness::ScratchDir folder;
    folder.make_dir("rawnote");
    folder.write("notefile", "old contents");
    result = runRecforge(folder);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(folder.read("notefile"), "old contents");
}

TEST(Recforge, FullDiskKeepsTheOldNotefile) {
    harness::ScratchDir dir;
    std::string rawnote;
    for (int i = 0; i < 20; ++i) rawnote += "line " + std::to_string(i) + "\r\n";
    dir.write("rawnote", rawnote);
    dir.write("notefile", rec("old"));
    // 20 records need 1600 bytes and the limit is 500, so the new file cannot be completed; the
    // program deletes it and the old one stays.
    auto result = runRecforge(dir, 500);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "Writing failed (disk full?): 'notefile' unchanged.\n");
    EXPECT_EQ(dir.read("notefile"), rec("old"));
    EXPECT_FALSE(dir.exists("notefile.@@@"));
}

TEST(Recforge, ReadOnlyNotefileIsLeftAlone) {
    harness::ScratchDir dir;
    dir.write("rawnote", "new\r\n");
    dir.write("notefile", "old contents");
    chmod(dir.file("notefile").c_str(), 0444);
    // The ordinary user may create files in this directory, so it is the note file's own mode that
    // causes the refusal. Root would pass over that mode, hence the change of user.
    chmod(dir.path().c_str(), 0777);
    auto command = harness::as_ordinary_user({harness::bin("RECFORGE")});
    if (command.empty()) GTEST_SKIP() << "no setpriv";
    auto result = harness::run(command, dir.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "'notefile' is read-only: left unchanged.\n");
    EXPECT_EQ(dir.read("notefile"), "old contents");
    EXPECT_FALSE(dir.exists("notefile.@@@"));
}

// A rawnote written on Linux (nano, vi: LF line ends) counts its lines the same.
TEST(RecforgeScreen, ShowsTheCountOfRecordsWritten) {
    for (const std::string rawnote : {"one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree\n"}) {
        harness::ScratchDir dir;
        dir.write("rawnote", rawnote);
        harness::Tmux tmux({harness::bin("RECFORGE")}, dir.path());
        ASSERT_TRUE(tmux.wait_exit());
        ASSERT_TRUE(tmux.wait_for("Writing # 3"));
        // Columns 30 to 40: the label takes ten columns from 30, and the count starts at 40 in a
        // colour of its own.
        EXPECT_EQ(tmux.row(12).substr(29, 11), "Writing # 3");
        EXPECT_EQ(tmux.attribute(12, 30), 0x3C);
        EXPECT_EQ(tmux.attribute(12, 39), 0x3C);
        EXPECT_EQ(tmux.attribute(12, 40), 0x3E);
        EXPECT_EQ(tmux.exit_code(), 0);
        EXPECT_EQ(dir.read("notefile"), rec("one") + rec("two") + rec("three"));
    }
}

// Past 32,767 lines the count goes on, and no old digit stays beside it.
TEST(RecforgeScreen, CountsPast32767Lines) {
    harness::ScratchDir dir;
    std::string rawnote;
    // 70000 is past the unsigned 16-bit limit as well: a count kept in 16 bits would show 4464.
    for (int k = 0; k < 70000; ++k) rawnote += "\r\n";
    dir.write("rawnote", rawnote);
    harness::Tmux tmux({harness::bin("RECFORGE")}, dir.path());
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 0);
    EXPECT_EQ(tmux.row(12).substr(29), "Writing # 70000" + std::string(80 - 29 - 15, ' '));
    EXPECT_EQ(dir.read("notefile").size(), 70000u * 80u);
}

TEST(RecforgeScreen, SaysWhyWithoutRawnote) {
    harness::ScratchDir dir;
    dir.write("notefile", "old contents");
    harness::Tmux tmux({harness::bin("RECFORGE")}, dir.path());
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_TRUE(tmux.wait_for("'rawnote' not found: 'notefile' left unchanged."));
    EXPECT_EQ(dir.read("notefile"), "old contents");
}

// The count stops at the record that no longer fits (512 bytes: record 7), however
// many lines follow it.
TEST(RecforgeScreen, SaysSoWhenTheDiskIsFull) {
    // Six records take 480 bytes and the seventh would end at 560, so both runs must stop at 7,
    // although the program gathers records into larger writes.
    for (int lines : {10, 2000}) {
        harness::ScratchDir dir;
        std::string rawnote;
        for (int k = 0; k < lines; ++k) rawnote += "line " + std::to_string(k) + "\r\n";
        dir.write("rawnote", rawnote);
        dir.write("notefile", rec("old"));
        // With SIGXFSZ ignored, which exec passes on, a write past the limit fails with an error
        // instead of killing the program. $0 is the program's path, the first argument after the
        // script.
        harness::Tmux tmux({"sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\"", harness::bin("RECFORGE")},
                           dir.path());
        ASSERT_TRUE(tmux.wait_exit());
        EXPECT_TRUE(tmux.wait_for("Writing failed (disk full?): 'notefile' unchanged."));
        // The five blanks after the 7 are columns 41 to 45, where digits of a higher count shown
        // before the failure must be wiped.
        EXPECT_EQ(tmux.row(12).substr(29, 16), "Writing # 7     ") << lines;
        EXPECT_EQ(dir.read("notefile"), rec("old"));
        EXPECT_FALSE(dir.exists("notefile.@@@"));
    }
}

}  // namespace

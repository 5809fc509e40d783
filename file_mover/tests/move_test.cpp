// move as a real process: drive C is <scratch>/c (started in C:\WORK unless a case says
// otherwise), drive D is <scratch>/d. Standard output is compared byte for byte, and
// the files on both drives afterwards.
#include <sys/stat.h>
#include <utime.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Expected at the head of standard output even when the run then prints the usage or a failure. A
// successful move without a question prints nothing more.
const std::string start = "\r\nMarshlight Move Utility v1.3\r\n\r\n";
// Goes to standard output together with exit code 2. The colours start on the second line, so the
// first is the same text as usageLine apart from its line end.
const std::string usage =
    "Usage: move </B> <source path/name> <destination path/name>\r\n"
    "\x1b[1;37mUse \x1b[1;32m/B\x1b[1;37m option to bypass check for existing file.\r\n"
    "\x1b[1;37mExample: \x1b[1;36mmove /B c:\\mlbs\\dirdata h:\\mlbs1\x1b[1;37m\r\n";
// Begins with its own line end because it can follow the question, which leaves the cursor on its
// line. After a question answered y this only finishes that line; with /B, where nothing is asked,
// it shows as one more blank line.
const std::string denied = "\r\n\a\x1b[0;1;31mPermission Denied!\x1b[1;37m\r\n";

std::string question(const std::string& name) {
    return "\x1b[1;37m'\x1b[0;1;35m" + name + "\x1b[1;37m'\x1b[1;34m already Exists! Overwrite (N,y)? \x1b[1;37m";
}

// Expected only with a single argument. A missing source with a target beside it is reported
// through notMoved instead.
std::string notFound(const std::string& source) {
    return "\a\x1b[0;1;37m'" + source + "'\x1b[1;32m (Source file not found!)\x1b[1;37m\r\n";
}

// The source stands as typed, in upper case, while the target is the full name with the file name
// added: FILE.TXT and . give C:\WORK\.\FILE.TXT. When the source is a directory, the target too is
// expected as typed.
std::string notMoved(const std::string& source, const std::string& target, const std::string& reason) {
    return "\a\x1b[0;1;31m'" + source + "' not moved to '" + target + "' (" + reason + ").\x1b[1;37m\r\n";
}

// Stands for a missing file in the lists of expected contents, so that presence and absence go
// through one comparison. No test writes a file with this text, which would make the two look
// alike.
const std::string gone = "(no such file)";
// Has to differ from oldText: which of the two a file holds afterwards tells whether it was
// replaced or kept.
const std::string sourceText = "source bytes\r\n";
const std::string oldText = "old bytes\r\n";

using Files = std::vector<std::pair<std::string, std::string>>;

// The host directories behind the drives, the files common to all tests and the call that runs the
// program on them. Each test makes its own and adds what else it needs before it starts the
// program.
struct Scratch {
    harness::ScratchDir dir;
    Scratch() {
        dir.write("c/WORK/FILE.TXT", sourceText);
        // This directory and d/ARCHIVE start empty, so a plain move into them meets no existing
        // file. A test that needs one there writes it first.
        dir.make_dir("c/DIR");
        dir.make_dir("d/ARCHIVE");
    }
    // With a scratch directory of /tmp/s this gives DOS_DRIVES=C=/tmp/s/c;D=/tmp/s/d. The last
    // entry has no semicolon behind it, so a test can append ;E= and a directory to get a third
    // drive.
    std::string drives() const { return "DOS_DRIVES=C=" + dir.file("c") + ";D=" + dir.file("d"); }
    // cwd is a path below the scratch directory and decides the DOS start directory: c/WORK is
    // C:\WORK, c is C:\. With the default input a question meets the end of input at once. Only
    // the disk full tests pass a fileSizeLimit.
    harness::RunResult move(const std::vector<std::string>& arguments, const std::string& input = "",
                            const std::string& cwd = "c/WORK", long fileSizeLimit = 0) const {
        // The program's own path goes first, as argument zero, so arguments holds just what would
        // be typed behind move.
        std::vector<std::string> argv{harness::bin("move")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return harness::run(argv, dir.file(cwd), {drives()}, input, fileSizeLimit);
    }
    // Asks exists first, so that a missing file becomes a value to compare and is never read.
    std::string content(const std::string& relative) const {
        return dir.exists(relative) ? dir.read(relative) : gone;
    }
};

// One row of the table. Rows are filled by position, so a field added in the middle shifts every
// value after it. The last three fields default to a successful run from C:\WORK; a row that
// expects a failure has to write cwd out to reach exitCode.
struct MoveCase {
    // Becomes the test name once its blanks and punctuation are underscores, so two titles must
    // not differ in those alone.
    const char* title;
    std::vector<std::string> arguments;
    std::string input;               // the keys on standard input
    Files before;                    // besides c/WORK/FILE.TXT, c/DIR and d/ARCHIVE
    std::string out;
    // Files left out of this list are not looked at. A row that has to prove a move therefore
    // names both the old place, as gone, and the new one.
    Files after;                     // contents afterwards, or gone
    std::string cwd = "c/WORK";
    // A question answered N also ends with 0: the file stays, but nothing has failed.
    int exitCode = 0;                // 1 not moved, 2 a command line move does not take
    std::string err = "";            // standard error: the failure once more, plain
};

// What standard error repeats of a failure, without the colours.
std::string notMovedLine(const std::string& source, const std::string& target, const std::string& reason) {
    // The bell is dropped as well, and the line ends in a lone line feed where standard output has
    // carriage return and line feed.
    return "'" + source + "' not moved to '" + target + "' (" + reason + ").\n";
}
// Only the first line of the usage is repeated, not the option and the example.
const std::string usageLine = "Usage: move </B> <source path/name> <destination path/name>\n";
std::string notFoundLine(const std::string& source) { return "'" + source + "' (Source file not found!)\n"; }

// Has to stand below the strings it is built from and above the instantiation that reads it, since
// these globals are initialised from top to bottom. The rows cover three ways to move. A single
// argument brings a file from elsewhere into the start directory and replaces one of that name
// without asking. A target with a leading separator, other than / alone, renames on the same drive
// and never replaces a file. Other targets copy, and ask before they replace a file unless /B is
// given.
const std::vector<MoveCase> cases = {
    {"no arguments", {}, "", {}, start + usage, {{"c/WORK/FILE.TXT", sourceText}}, "c/WORK", 2, usageLine},
    {"/B alone", {"/B"}, "", {}, start + usage, {{"c/WORK/FILE.TXT", sourceText}}, "c/WORK", 2, usageLine},
    {"/b alone in lower case", {"/b"}, "", {}, start + usage, {{"c/WORK/FILE.TXT", sourceText}},
     "c/WORK", 2, usageLine},
    {"a target of exactly /", {"FILE.TXT", "/"}, "", {}, start + usage, {{"c/WORK/FILE.TXT", sourceText}},
     "c/WORK", 2, usageLine},
    {"missing single source, in upper case", {"nothere.txt"}, "", {}, start + notFound("NOTHERE.TXT"), {},
     "c/WORK", 1, notFoundLine("NOTHERE.TXT")},
    {"across drives into a directory, lower-case input", {"file.txt", "d:\\archive"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"d/ARCHIVE/FILE.TXT", sourceText}}},
    {"the same directory with its trailing backslash", {"FILE.TXT", "D:\\ARCHIVE\\"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"d/ARCHIVE/FILE.TXT", sourceText}}},
    {"forward slashes separate", {"FILE.TXT", "D:/ARCHIVE"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"d/ARCHIVE/FILE.TXT", sourceText}}},
    {"a new name in the start directory", {"FILE.TXT", "NEW.TXT"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"c/WORK/NEW.TXT", sourceText}}},
    {"a bare drive is its current directory", {"FILE.TXT", "D:"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"d/FILE.TXT", sourceText}}},
    {"a new name on another drive", {"FILE.TXT", "D:\\ARCHIVE\\NEW.TXT"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"d/ARCHIVE/NEW.TXT", sourceText}}},
    {"a leading backslash renames into the directory", {"FILE.TXT", "\\DIR"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"c/DIR/FILE.TXT", sourceText}}},
    {"a leading slash renames too", {"FILE.TXT", "/DIR/"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"c/DIR/FILE.TXT", sourceText}}},
    {"a leading backslash and a new name", {"FILE.TXT", "\\DIR\\NEW.TXT"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"c/DIR/NEW.TXT", sourceText}, {"c/DIR/NEW.TXTFILE.TXT", gone}}},
    {"single form: the file of that name here goes without a question", {"C:\\DIR\\A.TXT"}, "",
     {{"c/DIR/A.TXT", sourceText}, {"c/WORK/A.TXT", oldText}}, start,
     {{"c/DIR/A.TXT", gone}, {"c/WORK/A.TXT", sourceText}}},
    {"single form from another drive", {"D:\\ARCHIVE\\A.TXT"}, "", {{"d/ARCHIVE/A.TXT", sourceText}}, start,
     {{"d/ARCHIVE/A.TXT", gone}, {"c/WORK/A.TXT", sourceText}}},
    {"single form, file here, answered y", {"FILE.TXT"}, "y", {}, start + question("FILE.TXT") + denied,
     {{"c/WORK/FILE.TXT", sourceText}}, "c/WORK", 1, "Permission Denied!\n"},
    {"single form, file here, answered N", {"FILE.TXT"}, "N", {}, start + question("FILE.TXT"),
     {{"c/WORK/FILE.TXT", sourceText}}},
    {"single form, file here, /B", {"/B", "FILE.TXT"}, "", {}, start + denied, {{"c/WORK/FILE.TXT", sourceText}},
     "c/WORK", 1, "Permission Denied!\n"},
    {"single form naming the current directory in full keeps the source", {"C:\\WORK\\FILE.TXT"}, "", {}, start,
     {{"c/WORK/FILE.TXT", sourceText}}},
    {"single form with .\\ keeps the source", {".\\FILE.TXT"}, "", {}, start, {{"c/WORK/FILE.TXT", sourceText}}},
    {"single form through .. keeps the source", {"\\DIR\\..\\WORK\\FILE.TXT"}, "", {}, start,
     {{"c/WORK/FILE.TXT", sourceText}}},
    {"existing target answered y", {"FILE.TXT", "D:\\ARCHIVE"}, "y", {{"d/ARCHIVE/FILE.TXT", oldText}},
     start + question("D:\\ARCHIVE\\FILE.TXT"), {{"c/WORK/FILE.TXT", gone}, {"d/ARCHIVE/FILE.TXT", sourceText}}},
    {"existing target answered N", {"FILE.TXT", "D:\\ARCHIVE"}, "N", {{"d/ARCHIVE/FILE.TXT", oldText}},
     start + question("D:\\ARCHIVE\\FILE.TXT"), {{"c/WORK/FILE.TXT", sourceText}, {"d/ARCHIVE/FILE.TXT", oldText}}},
    {"existing target answered Enter", {"FILE.TXT", "D:\\ARCHIVE"}, "\r", {{"d/ARCHIVE/FILE.TXT", oldText}},
     start + question("D:\\ARCHIVE\\FILE.TXT"), {{"c/WORK/FILE.TXT", sourceText}, {"d/ARCHIVE/FILE.TXT", oldText}}},
    {"input ending at the question answers N", {"FILE.TXT", "D:\\ARCHIVE"}, "", {{"d/ARCHIVE/FILE.TXT", oldText}},
     start + question("D:\\ARCHIVE\\FILE.TXT"), {{"c/WORK/FILE.TXT", sourceText}, {"d/ARCHIVE/FILE.TXT", oldText}}},
    {"existing target with /B", {"/B", "FILE.TXT", "D:\\ARCHIVE"}, "", {{"d/ARCHIVE/FILE.TXT", oldText}}, start,
     {{"c/WORK/FILE.TXT", gone}, {"d/ARCHIVE/FILE.TXT", sourceText}}},
    {"a copy onto the source itself", {"FILE.TXT", "C:\\WORK\\FILE.TXT"}, "y", {},
     start + notMoved("FILE.TXT", "C:\\WORK\\FILE.TXT", "the target is the source file itself"),
     {{"c/WORK/FILE.TXT", sourceText}},
     "c/WORK", 1, notMovedLine("FILE.TXT", "C:\\WORK\\FILE.TXT", "the target is the source file itself")},
    {"a copy onto the source through .", {"/B", "FILE.TXT", "."}, "", {},
     start + notMoved("FILE.TXT", "C:\\WORK\\.\\FILE.TXT", "the target is the source file itself"),
     {{"c/WORK/FILE.TXT", sourceText}},
     "c/WORK", 1, notMovedLine("FILE.TXT", "C:\\WORK\\.\\FILE.TXT", "the target is the source file itself")},
    {"a rename onto the source itself", {"FILE.TXT", "\\WORK"}, "", {},
     start + notMoved("FILE.TXT", "C:\\WORK\\FILE.TXT", "the target is the source file itself"),
     {{"c/WORK/FILE.TXT", sourceText}},
     "c/WORK", 1, notMovedLine("FILE.TXT", "C:\\WORK\\FILE.TXT", "the target is the source file itself")},
    {"a missing target directory keeps the source", {"FILE.TXT", "D:\\NODIR\\"}, "", {},
     start + notMoved("FILE.TXT", "D:\\NODIR\\FILE.TXT", "path not found"), {{"c/WORK/FILE.TXT", sourceText}},
     "c/WORK", 1, notMovedLine("FILE.TXT", "D:\\NODIR\\FILE.TXT", "path not found")},
    {"a rename into a missing directory keeps the source", {"FILE.TXT", "\\NODIR\\"}, "", {},
     start + notMoved("FILE.TXT", "C:\\NODIR\\FILE.TXT", "path not found"), {{"c/WORK/FILE.TXT", sourceText}},
     "c/WORK", 1, notMovedLine("FILE.TXT", "C:\\NODIR\\FILE.TXT", "path not found")},
    {"a rename never replaces a file", {"FILE.TXT", "\\DIR"}, "", {{"c/DIR/FILE.TXT", oldText}},
     start + notMoved("FILE.TXT", "C:\\DIR\\FILE.TXT", "target file exists"),
     {{"c/WORK/FILE.TXT", sourceText}, {"c/DIR/FILE.TXT", oldText}},
     "c/WORK", 1, notMovedLine("FILE.TXT", "C:\\DIR\\FILE.TXT", "target file exists")},
    {"a rename from another drive keeps the source", {"D:\\ARCHIVE\\A.TXT", "\\DIR"}, "",
     {{"d/ARCHIVE/A.TXT", sourceText}},
     start + notMoved("D:\\ARCHIVE\\A.TXT", "C:\\DIR\\A.TXT", "not the same drive"),
     {{"d/ARCHIVE/A.TXT", sourceText}, {"c/DIR/A.TXT", gone}},
     "c/WORK", 1, notMovedLine("D:\\ARCHIVE\\A.TXT", "C:\\DIR\\A.TXT", "not the same drive")},
    {"a missing source in the two-argument form", {"NOPE.TXT", "D:\\ARCHIVE"}, "", {},
     start + notMoved("NOPE.TXT", "D:\\ARCHIVE\\NOPE.TXT", "source file not found"), {},
     "c/WORK", 1, notMovedLine("NOPE.TXT", "D:\\ARCHIVE\\NOPE.TXT", "source file not found")},
    {"wildcards are refused before anything is deleted", {"C:\\DIR\\*.TXT"}, "",
     {{"c/DIR/A.TXT", sourceText}, {"c/WORK/A.TXT", oldText}},
     start + notMoved("C:\\DIR\\*.TXT", "C:\\WORK\\*.TXT", "wildcards are not accepted"),
     {{"c/DIR/A.TXT", sourceText}, {"c/WORK/A.TXT", oldText}},
     "c/WORK", 2, notMovedLine("C:\\DIR\\*.TXT", "C:\\WORK\\*.TXT", "wildcards are not accepted")},
    {"a directory is never renamed", {"\\DIR", "\\WORK"}, "", {{"c/DIR/A.TXT", sourceText}},
     start + notMoved("\\DIR", "\\WORK", "the source is a directory"),
     {{"c/DIR/A.TXT", sourceText}, {"c/WORK/DIR/A.TXT", gone}},
     "c/WORK", 1, notMovedLine("\\DIR", "\\WORK", "the source is a directory")},
    {"the current directory is never renamed", {".", "\\DIR"}, "", {},
     start + notMoved(".", "\\DIR", "the source is a directory"),
     {{"c/WORK/FILE.TXT", sourceText}, {"c/DIR/WORK/FILE.TXT", gone}},
     "c/WORK", 1, notMovedLine(".", "\\DIR", "the source is a directory")},
    {"a directory is never copied", {"/B", "\\DIR", "D:\\ARCHIVE"}, "", {{"c/DIR/A.TXT", sourceText}},
     start + notMoved("\\DIR", "D:\\ARCHIVE", "the source is a directory"),
     {{"c/DIR/A.TXT", sourceText}, {"d/ARCHIVE/DIR/A.TXT", gone}, {"d/ARCHIVE/DIR", gone}},
     "c/WORK", 1, notMovedLine("\\DIR", "D:\\ARCHIVE", "the source is a directory")},
    {"a directory alone is no source file", {"\\DIR"}, "", {{"c/DIR/A.TXT", sourceText}},
     start + notFound("\\DIR"), {{"c/DIR/A.TXT", sourceText}, {"c/WORK/DIR", gone}},
     "c/WORK", 1, notFoundLine("\\DIR")},
    {"blanks after the target are no part of it", {"FILE.TXT", "D:\\ARCHIVE  "}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"d/ARCHIVE/FILE.TXT", sourceText}}},
    {"blanks after a new name are no part of it", {"FILE.TXT", "D:\\STORE "}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"d/STORE", sourceText}, {"d/STORE ", gone}}},
    {"a root start directory gives one backslash", {"NOPE.TXT", "NEW.TXT"}, "", {},
     start + notMoved("NOPE.TXT", "C:\\NEW.TXT", "source file not found"), {},
     "c", 1, notMovedLine("NOPE.TXT", "C:\\NEW.TXT", "source file not found")},
    {"a copy from the root start directory", {"WORK\\FILE.TXT", "NEW.TXT"}, "", {}, start,
     {{"c/WORK/FILE.TXT", gone}, {"c/NEW.TXT", sourceText}}, "c"},
};

// Keeps no state; it only ties the rows to TEST_P, and the body makes a Scratch for each run.
class MoveTable : public testing::TestWithParam<MoveCase> {};

// Runs once per row: lay out the extra files, run the program, then compare exit code, both
// outputs and the files. The checks are EXPECT, so a failing row shows all its differences
// together.
TEST_P(MoveTable, PrintsAndMovesAsExpected) {
    const MoveCase& c = GetParam();
    Scratch scratch;
    for (const auto& [path, bytes] : c.before) scratch.dir.write(path, bytes);
    harness::RunResult result = scratch.move(c.arguments, c.input, c.cwd);
    EXPECT_EQ(result.exit_code, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    // The path is printed because a row can list several files, and the bytes alone do not tell
    // which one is wrong.
    for (const auto& [path, bytes] : c.after) EXPECT_EQ(scratch.content(path), bytes) << path;
}

// GoogleTest takes only letters, digits and underscores in these names and wants each to be
// unique. The title "/B alone" gives _B_alone.
INSTANTIATE_TEST_SUITE_P(FileMover, MoveTable, testing::ValuesIn(cases), [](const testing::TestParamInfo<MoveCase>& param) {
    std::string title;
    // The cast in the loop is needed because isalnum is defined only for EOF and the values of
    // unsigned char, while a plain char can be negative.
    for (char ch : std::string(param.param.title))
        title += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return title;
});

// Moving from C to D makes this a copy. That creates a new file, which has the time of the run
// unless the program sets the old one; a rename would keep it by itself.
TEST(FileMover, CopyKeepsDateAndTime) {
    Scratch scratch;
    const time_t stamp = 981173106;  // 2001-02-03 04:05:06 UTC
    // The first value is the access time, the second the modification time. Only the second is
    // checked below.
    utimbuf times{stamp, stamp};
    ASSERT_EQ(utime(scratch.dir.file("c/WORK/FILE.TXT").c_str(), &times), 0);
    harness::RunResult result = scratch.move({"FILE.TXT", "D:\\ARCHIVE"});
    EXPECT_EQ(result.out, start);
    // The word struct is required here, because the function stat hides the type of the same name.
    struct stat copied {};
    ASSERT_EQ(stat(scratch.dir.file("d/ARCHIVE/FILE.TXT").c_str(), &copied), 0);
    // DOS stores file times in steps of two seconds, so a time rounded to such a step still
    // passes, while the time of the run, years later, does not.
    EXPECT_NEAR(static_cast<double>(copied.st_mtime), static_cast<double>(stamp), 2.0);
    EXPECT_FALSE(scratch.dir.exists("c/WORK/FILE.TXT"));
}

TEST(FileMover, LargeCopyKeepsEveryByte) {
    Scratch scratch;
    std::string bytes;
    // Runs through the values 0 to 250 in mixed order and repeats after 251 bytes, since 7 and 251
    // share no factor. This includes zero and the DOS end-of-file character 26 (i = 183 gives 1281
    // % 251 = 26). A block lost or written twice shows too, because a buffer size that is a power
    // of two is no multiple of 251.
    for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 7 % 251);
    scratch.dir.write("c/WORK/BIG.DAT", bytes);
    harness::RunResult result = scratch.move({"BIG.DAT", "D:\\ARCHIVE"});
    EXPECT_EQ(result.out, start);
    EXPECT_EQ(scratch.content("d/ARCHIVE/BIG.DAT"), bytes);
    EXPECT_FALSE(scratch.dir.exists("c/WORK/BIG.DAT"));
}

// The file has 200000 bytes and the limit is 50000, so the copy breaks off after it has begun. The
// source may go only once the whole copy is written.
TEST(FileMover, DiskFullKeepsTheSource) {
    Scratch scratch;
    std::string bytes(200000, 'x');
    scratch.dir.write("c/WORK/BIG.DAT", bytes);
    // The limit is the last parameter, so the defaults for input and start directory have to be
    // written out.
    harness::RunResult result = scratch.move({"BIG.DAT", "D:\\ARCHIVE"}, "", "c/WORK", 50000);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, start + notMoved("BIG.DAT", "D:\\ARCHIVE\\BIG.DAT", "disk full"));
    EXPECT_EQ(result.err, notMovedLine("BIG.DAT", "D:\\ARCHIVE\\BIG.DAT", "disk full"));
    EXPECT_EQ(scratch.content("c/WORK/BIG.DAT"), bytes);
    // Up to a quarter of the file can be written when the copy stops. That piece has to be
    // removed, or it would pass for a moved file.
    EXPECT_FALSE(scratch.dir.exists("d/ARCHIVE/BIG.DAT"));
}

// The single form replaces the file of that name here only with a complete copy.
TEST(FileMover, DiskFullInTheSingleFormKeepsTheFileHere) {
    Scratch scratch;
    std::string bytes(200000, 'x');
    scratch.dir.write("c/DIR/BIG.DAT", bytes);
    scratch.dir.write("c/WORK/BIG.DAT", oldText);
    // Both names lie on drive C, and still disk full is expected: the single form writes a copy,
    // which the limit stops, whereas a rename would write no data.
    harness::RunResult result = scratch.move({"C:\\DIR\\BIG.DAT"}, "", "c/WORK", 50000);
    EXPECT_EQ(result.out, start + notMoved("C:\\DIR\\BIG.DAT", "C:\\WORK\\BIG.DAT", "disk full"));
    EXPECT_EQ(scratch.content("c/DIR/BIG.DAT"), bytes);
    // The old file has to outlive the failed copy, so it must not be deleted or truncated
    // beforehand.
    EXPECT_EQ(scratch.content("c/WORK/BIG.DAT"), oldText);
}

// /B skips the question but does not override a read-only target. As nothing is asked, the failure
// follows the start text directly.
TEST(FileMover, ReadOnlyTargetKeepsBothFiles) {
    Scratch scratch;
    scratch.dir.write("d/ARCHIVE/FILE.TXT", oldText);
    // Mode 0444 leaves read permission only. It is set after the file is written, because it would
    // stand in the way of that write.
    ASSERT_EQ(chmod(scratch.dir.file("d/ARCHIVE/FILE.TXT").c_str(), 0444), 0);
    harness::RunResult result = scratch.move({"/B", "FILE.TXT", "D:\\ARCHIVE"});
    EXPECT_EQ(result.out, start + notMoved("FILE.TXT", "D:\\ARCHIVE\\FILE.TXT", "target file is read-only"));
    EXPECT_EQ(scratch.content("c/WORK/FILE.TXT"), sourceText);
    EXPECT_EQ(scratch.content("d/ARCHIVE/FILE.TXT"), oldText);
}

// The single form replaces a file of the source's name here; when that file cannot be
// replaced, nothing else happens.
TEST(FileMover, ReadOnlyFileHereStopsTheSingleForm) {
    Scratch scratch;
    scratch.dir.write("c/DIR/A.TXT", sourceText);
    scratch.dir.write("c/WORK/A.TXT", oldText);
    // The read-only file lies in the start directory, where the single form would otherwise
    // replace it without a question.
    ASSERT_EQ(chmod(scratch.dir.file("c/WORK/A.TXT").c_str(), 0444), 0);
    harness::RunResult result = scratch.move({"C:\\DIR\\A.TXT"});
    EXPECT_EQ(result.out, start + notMoved("C:\\DIR\\A.TXT", "C:\\WORK\\A.TXT", "target file is read-only"));
    EXPECT_EQ(scratch.content("c/DIR/A.TXT"), sourceText);
    EXPECT_EQ(scratch.content("c/WORK/A.TXT"), oldText);
}

// The question leaves the cursor on its line, so the failure needs a line end in front of it. The
// question comes even though the target is read-only: the refusal is expected after the answer.
TEST(FileMover, FailureAfterTheQuestionStartsAFreshLine) {
    Scratch scratch;
    scratch.dir.write("d/ARCHIVE/FILE.TXT", oldText);
    ASSERT_EQ(chmod(scratch.dir.file("d/ARCHIVE/FILE.TXT").c_str(), 0444), 0);
    // Upper case Y has to count as yes, like the y in the table; taken as N, the run would end
    // without the failure.
    harness::RunResult result = scratch.move({"FILE.TXT", "D:\\ARCHIVE"}, "Y");
    EXPECT_EQ(result.out, start + question("D:\\ARCHIVE\\FILE.TXT") + "\r\n" +
                              notMoved("FILE.TXT", "D:\\ARCHIVE\\FILE.TXT", "target file is read-only"));
    EXPECT_EQ(scratch.content("c/WORK/FILE.TXT"), sourceText);
}

// Two drive letters for one host directory: the target is still the source, and it is
// refused before anything is truncated.
TEST(FileMover, CopyOntoItselfThroughAnotherDriveKeepsTheFile) {
    Scratch scratch;
    scratch.dir.write("d/ARCHIVE/A.TXT", sourceText);
    // Scratch::move passes drives C and D only, so this test starts the program itself to add a
    // third.
    std::vector<std::string> argv{harness::bin("move"), "/B", "D:\\ARCHIVE\\A.TXT", "E:\\"};
    // E leads to d/ARCHIVE, so E:\A.TXT and D:\ARCHIVE\A.TXT are one host file. Comparing the two
    // names would not find that.
    harness::RunResult result = harness::run(
        argv, scratch.dir.file("c/WORK"), {scratch.drives() + ";E=" + scratch.dir.file("d/ARCHIVE")});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, start + notMoved("D:\\ARCHIVE\\A.TXT", "E:\\A.TXT", "the target is the source file itself"));
    EXPECT_EQ(scratch.content("d/ARCHIVE/A.TXT"), sourceText);
}

// The working directory lies on E, and C leads there too: the file here is the source.
TEST(FileMover, SingleFormThroughAnotherDriveKeepsTheSource) {
    Scratch scratch;
    // The argument and the FILE.TXT in the start directory are one host file. Unlike the form with
    // a target, this is no failure: the file is already where it should go, so exit code 0 and no
    // message are expected.
    harness::RunResult result = harness::run({harness::bin("move"), "C:\\WORK\\FILE.TXT"},
                                             scratch.dir.file("c/WORK"),
                                             {scratch.drives() + ";E=" + scratch.dir.file("c/WORK")});
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, start);
    EXPECT_EQ(scratch.content("c/WORK/FILE.TXT"), sourceText);
}

// In a terminal the failure line stands once: standard error is that same terminal,
// which still shows it, so it is not written there again.
TEST(FileMover, InATerminalAFailureStandsOnce) {
    Scratch scratch;
    // The missing directory gives a failure without a question, so the program ends without
    // waiting for a key.
    harness::Tmux terminal({harness::bin("move"), "FILE.TXT", "D:\\NODIR\\"}, scratch.dir.file("c/WORK"),
                           {scratch.drives()});
    ASSERT_TRUE(terminal.wait_exit());
    EXPECT_EQ(terminal.exit_code(), 1);
    // The program can end before its text is on the screen, so the line has to be seen once before
    // the counting starts.
    ASSERT_TRUE(terminal.wait_for("not moved to"));
    int shown = 0;
    // A second line could arrive late, so the screen is read up to ten times, 30 ms apart, about
    // 300 ms in all. Two lines settle the matter and end the loop early; a single one has to hold
    // through every look.
    for (int look = 0; look < 10 && shown < 2; ++look) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Each look counts the whole screen anew. Without this reset one line seen in two looks
        // would count as two.
        shown = 0;
        for (const std::string& row : terminal.screen()) shown += row.find("not moved to") != std::string::npos;
    }
    EXPECT_EQ(shown, 1);
}

// In a terminal the question waits for one key and does not echo it.
TEST(FileMover, QuestionInATerminalTakesOneKeyUnechoed) {
    Scratch scratch;
    scratch.dir.write("d/ARCHIVE/FILE.TXT", oldText);
    harness::Tmux terminal({harness::bin("move"), "file.txt", "d:\\archive"}, scratch.dir.file("c/WORK"),
                           {scratch.drives()});
    // The key may go out only when the question shows, and the check that the source is still
    // there means something only while the program waits.
    ASSERT_TRUE(terminal.wait_for("already Exists! Overwrite (N,y)?"));
    EXPECT_EQ(scratch.content("c/WORK/FILE.TXT"), sourceText);  // nothing happens before the key
    // No Enter follows, so the program has to act on the single key; if it waited for a whole
    // line, wait_exit would not succeed.
    terminal.key("y");
    ASSERT_TRUE(terminal.wait_exit());
    EXPECT_EQ(terminal.exit_code(), 0);
    EXPECT_EQ(scratch.content("d/ARCHIVE/FILE.TXT"), sourceText);
    EXPECT_FALSE(scratch.dir.exists("c/WORK/FILE.TXT"));
    // The question ends in a blank, so an echoed key would read "(N,y)? y" on the screen. The
    // search comes after the program has ended, when the key has been handled.
    bool echoed = false;
    for (const std::string& row : terminal.screen())
        if (row.find("(N,y)? y") != std::string::npos) echoed = true;
    EXPECT_FALSE(echoed);
}

}  // namespace

// pkzip as the batch lines call it: a real process on archives made by Info-ZIP's zip,
// read back with Info-ZIP's unzip.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "zip_scratch.h"

namespace {

using zip_test::oldTime;
using zip_test::unzipProgram;
using zip_test::zipProgram;

// One scratch directory per test, with the helpers bound to it. pkzip, zip and unzip all run with
// it as their working folder, so the tests can use bare file names.
struct Scratch {
    harness::ScratchDir dir;

    // An archive of two files, dated oldTime.
    void makeArchive(const std::string& name) {
        dir.write("one.txt", "first file\n");
        dir.write("two.txt", std::string(5000, 'z'));
        // ASSERT_EQ leaves only makeArchive when it fails: the calling test is marked as failed
        // but goes on. The two source files stay in the folder, so listings of it include them.
        ASSERT_EQ(harness::run({zipProgram, "-q", name, "one.txt", "two.txt"}, dir.path()).exit_code, 0);
        setTime(name, oldTime);
    }
    void setTime(const std::string& name, time_t when) { ASSERT_TRUE(zip_test::setTime(dir, name, when)); }
    time_t modified(const std::string& name) { return zip_test::modified(dir, name); }
    // Runs the built program as a process of its own, with input as its standard input. env takes
    // extra settings such as DOS_DRIVES.
    harness::RunResult pkzip(const std::vector<std::string>& options, const std::string& input,
                             const std::vector<std::string>& env = {}) {
        std::vector<std::string> argv = {harness::bin("pkzip")};
        argv.insert(argv.end(), options.begin(), options.end());
        return harness::run(argv, dir.path(), env, input);
    }
    std::string unzip(const std::vector<std::string>& options) { return zip_test::unzip(dir, options); }
    std::string entries(const std::string& name) { return zip_test::entries(dir, name); }
    std::vector<std::string> files() { return zip_test::files(dir); }
};

TEST(Pkzip, SetsTheCommentUpToCtrlZAndKeepsEntriesDateAndPermissions) {
    Scratch s;
    s.makeArchive("Data.zip");
    // The mode is set before the run because pkzip puts a new file in the archive's place; 0640
    // has to be carried over to it.
    chmod(s.dir.file("Data.zip").c_str(), 0640);
    const std::string before = s.entries("Data.zip");
    // Code page 437 art and ANSI colour, as BBS comments carry them; the Ctrl-Z ends it.
    const std::string comment = "\xC9\xCD\xBB Marshlight \x1B[1;33mBBS\x1B[0m\r\n\xB3 555-0100\r\n";

    // The name differs in case from the file on disk, and the text after the Ctrl-Z has to be
    // dropped.
    auto result = s.pkzip({"-z", "-k", "DATA.ZIP"}, comment + "\x1A" + "not part of it");

    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string archive = s.dir.read("Data.zip");
    // Without this check a short archive would make the subtractions below wrap around and substr
    // throw.
    ASSERT_GE(archive.size(), comment.size() + 22);
    EXPECT_EQ(archive.substr(archive.size() - comment.size()), comment);
    // The fixed part of the end record is 22 bytes long, so its signature starts that far before
    // the comment.
    EXPECT_EQ(archive.substr(archive.size() - comment.size() - 22, 4), "PK\x05\x06");
    std::string shown = s.unzip({"-z", "Data.zip"});
    // unzip shows the escape character as ^[.
    EXPECT_NE(shown.find(" Marshlight ^[[1;33mBBS"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xB3 555-0100"), std::string::npos) << shown;
    // entries cuts off what unzip prints before the column headings, the comment included, so the
    // listings can match although the comment has changed.
    EXPECT_EQ(s.entries("Data.zip"), before);
    EXPECT_EQ(s.unzip({"-p", "Data.zip", "two.txt"}), std::string(5000, 'z'));
    EXPECT_EQ(harness::run({unzipProgram, "-tq", "Data.zip"}, s.dir.path()).exit_code, 0);
    EXPECT_EQ(s.modified("Data.zip"), oldTime);
    struct stat status {};
    stat(s.dir.file("Data.zip").c_str(), &status);
    // The mask removes the file type bits, which stat returns in the same field.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // The exact list shows two things: the new file used for the replacement is gone, and the
    // archive is still Data.zip, not DATA.ZIP as typed.
    EXPECT_EQ(s.files(), (std::vector<std::string>{"Data.zip", "one.txt", "two.txt"}));
}

TEST(Pkzip, ReplacesAnEarlierCommentAndWithoutDashKTheDateMoves) {
    Scratch s;
    s.makeArchive("a.zip");
    // The first comment is the longer one, so bytes left over from it would show at the end of the
    // file. With -k this run keeps oldTime, so the date can only move in the second run.
    ASSERT_EQ(s.pkzip({"-z", "-k", "a.zip"}, "a much longer first comment\r\n").exit_code, 0);
    auto result = s.pkzip({"-z", "A.ZIP"}, "short");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    std::string archive = s.dir.read("a.zip");
    // The last 7 bytes are the two length bytes, 05 00 for 5, and the five letters. The string
    // needs its explicit length because it holds a zero byte.
    EXPECT_EQ(archive.substr(archive.size() - 7), std::string("\x05\x00", 2) + "short");
    EXPECT_NE(s.modified("a.zip"), oldTime);
}

TEST(Pkzip, FindsDosNamesWithFoldersAndDrives) {
    Scratch s;
    s.dir.make_dir("Sub");
    s.makeArchive("Sub/x.zip");
    // Two options in one argument, and a backslash path whose folder and file both differ in case
    // from the disk.
    auto result = s.pkzip({"-zk", "SUB\\X.ZIP"}, "in a folder");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(s.unzip({"-z", "Sub/x.zip"}).find("in a folder"), std::string::npos);
    // DOS_DRIVES makes the scratch directory the root of drive E, so this path leads to the same
    // archive as the one above.
    result = s.pkzip({"-z", "E:\\sub\\X.zip"}, "on drive E", {"DOS_DRIVES=E=" + s.dir.path()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(s.unzip({"-z", "Sub/x.zip"}).find("on drive E"), std::string::npos);
}

TEST(Pkzip, EmptyInputRemovesTheComment) {
    Scratch s;
    s.makeArchive("a.zip");
    ASSERT_EQ(s.pkzip({"-z", "a.zip"}, "old").exit_code, 0);
    // Empty input is a valid comment of length 0, not an error; the earlier comment makes sure
    // that there is something to remove.
    EXPECT_EQ(s.pkzip({"-z", "a.zip"}, "").exit_code, 0);
    std::string archive = s.dir.read("a.zip");
    // With no comment the end record is the last 22 bytes of the file, and its length field is the
    // last two.
    EXPECT_EQ(archive.substr(archive.size() - 22, 4), "PK\x05\x06");
    EXPECT_EQ(archive.substr(archive.size() - 2), std::string("\0\0", 2));
}

TEST(Pkzip, TheLongestCommentFitsAndOneByteMoreIsRefused) {
    Scratch s;
    s.makeArchive("a.zip");
    // 65,535 is the largest number that the two-byte length field can hold.
    EXPECT_EQ(s.pkzip({"-z", "a.zip"}, std::string(65535, 'c')).exit_code, 0);
    const std::string stamped = s.dir.read("a.zip");
    EXPECT_EQ(stamped.substr(stamped.size() - 65535), std::string(65535, 'c'));
    auto result = s.pkzip({"-z", "a.zip"}, std::string(65536, 'd'));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("longer than 65,535"), std::string::npos) << result.err;
    // The reference is the archive after the first run, so it also shows that the refused comment
    // did not disturb the one already set.
    EXPECT_EQ(s.dir.read("a.zip"), stamped);
}

TEST(Pkzip, RefusesOtherCommandLines) {
    struct Case { std::vector<std::string> options; std::string message; };
    // Options are checked letter by letter, so -zr fails at the r although z was accepted. The
    // missing name is reported before the missing -z, so the -k case needs an archive name to
    // reach its own message.
    const std::vector<Case> cases = {
        {{"-a", "a.zip"}, "option -a is not supported"},
        {{"-zr", "a.zip"}, "option -r is not supported"},
        {{"-k", "a.zip"}, "nothing to do without -z"},
        {{"-z"}, "no archive named"},
        {{"-z", "a.zip", "one.txt"}, "does not add files"},
    };
    Scratch s;
    s.makeArchive("a.zip");
    const std::string archive = s.dir.read("a.zip");
    for (const Case& c : cases) {
        // The archive exists and the comment is valid, so only the command line can be the cause
        // of the refusal.
        auto result = s.pkzip(c.options, "comment");
        EXPECT_EQ(result.exit_code, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(s.dir.read("a.zip"), archive) << c.message;
    }
}

TEST(Pkzip, AnArchiveItCannotChangeIsLeftAsItWas) {
    struct Case { std::string name; std::string message; };
    // These failures give exit code 1, unlike the refused command lines and comments, which give
    // 2. Each message follows the archive's name as it was typed.
    const std::vector<Case> cases = {
        {"missing.zip", "not found"},
        {"text.zip", "not a ZIP archive"},
        {"empty.zip", "holds no files"},
        {"locked.zip", "read-only"},
        {"folder.zip", "not a file"},
        {"damaged.zip", "not a ZIP archive (its central directory is damaged)"},
        {"moved.zip", "not a ZIP archive (an entry's local header is missing)"},
    };
    Scratch s;
    s.dir.write("text.zip", "this is not an archive\r\n");
    s.dir.write("one.txt", "x");
    ASSERT_EQ(harness::run({zipProgram, "-q", "empty.zip", "one.txt"}, s.dir.path()).exit_code, 0);
    // Deleting the only entry leaves an archive whose entry count is zero.
    ASSERT_EQ(harness::run({zipProgram, "-qd", "empty.zip", "one.txt"}, s.dir.path()).exit_code, 0);
    s.makeArchive("locked.zip");
    chmod(s.dir.file("locked.zip").c_str(), 0444);
    s.dir.make_dir("folder.zip");
    // An archive whose central directory entry lost its signature, and one whose entry
    // points past its local header.
    s.makeArchive("damaged.zip");
    std::string damaged = s.dir.read("damaged.zip");
    std::string moved = damaged;
    // The first match is the directory entry of the first file, one.txt.
    const std::size_t entry = damaged.find("PK\x01\x02");
    ASSERT_NE(entry, std::string::npos);
    // Only the signature changes. Sizes and offsets still agree, so the end record is accepted and
    // the fault is found in the walk through the entries.
    damaged[entry + 2] = 'X';
    s.dir.write("damaged.zip", damaged);
    // Byte 42 of the entry is the lowest byte of its local header offset. The first header is at
    // 0, so the entry now points to 1, where the bytes start with K instead of PK.
    moved[entry + 42] = static_cast<char>(moved[entry + 42] + 1);
    s.dir.write("moved.zip", moved);
    const std::vector<std::string> filesBefore = s.files();
    for (const Case& c : cases) {
        const std::string before = s.dir.read(c.name);
        auto result = s.pkzip({"-z", "-k", c.name}, "comment");
        EXPECT_EQ(result.exit_code, 1) << c.name;
        EXPECT_NE(result.err.find(c.name + ": " + c.message), std::string::npos) << result.err;
        EXPECT_EQ(s.dir.read(c.name), before) << c.name;
    }
    // No run may leave a half-made new file in the folder.
    EXPECT_EQ(s.files(), filesBefore);
}

// Archives other than the plain ones zip writes: Zip64 end records, bytes after the old
// comment (dropped with it), a file named like the null device.
TEST(Pkzip, StampsZip64ArchivesTrailingBytesAndAFileNamedNul) {
    Scratch s;
    s.dir.write("one.txt", "first file\n");
    // -fz makes zip write Zip64 records even for this tiny file.
    ASSERT_EQ(harness::run({zipProgram, "-q", "-fz", "wide.zip", "one.txt"}, s.dir.path()).exit_code, 0);
    s.makeArchive("nul.zip");
    s.makeArchive("tail.zip");
    // The 21 added bytes mean that the old end record no longer reaches the end of the file, so it
    // is found only as a second choice.
    s.dir.write("tail.zip", s.dir.read("tail.zip") + "garbage after the end");
    for (const std::string name : {"wide.zip", "NUL.ZIP", "tail.zip"}) {
        auto result = s.pkzip({"-z", name}, "new comment");
        EXPECT_EQ(result.exit_code, 0) << name << result.err;
    }
    for (const std::string name : {"wide.zip", "nul.zip", "tail.zip"}) {
        std::string archive = s.dir.read(name);
        // "new comment" has 11 bytes, 0B 00 in the length field, and 2 + 11 = 13. For tail.zip
        // this also shows that the added bytes are gone.
        EXPECT_EQ(archive.substr(archive.size() - 13), std::string("\x0B\x00", 2) + "new comment") << name;
        EXPECT_EQ(harness::run({unzipProgram, "-tq", name}, s.dir.path()).exit_code, 0) << name;
    }
}

// Some readers (Python's zipfile) would take the signature in the comment for the end
// record and reject the archive.
TEST(Pkzip, RefusesACommentHoldingTheEndSignature) {
    Scratch s;
    s.makeArchive("a.zip");
    const std::string archive = s.dir.read("a.zip");
    // The signature stands in the middle, so the whole comment has to be searched, not just its
    // start.
    auto result = s.pkzip({"-z", "a.zip"}, std::string("before PK\x05\x06 after"));
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("end-of-archive signature"), std::string::npos) << result.err;
    EXPECT_EQ(s.dir.read("a.zip"), archive);
}

TEST(Pkzip, AFullDiskLeavesTheArchiveAndNoNewFile) {
    Scratch s;
    s.makeArchive("a.zip");
    const std::string archive = s.dir.read("a.zip");
    const auto filesBefore = s.files();
    // Calls harness::run directly because the helper has no parameter for the last argument. Half
    // the archive's size is too little for the copy, so the run has to fail while it writes.
    auto result = harness::run({harness::bin("pkzip"), "-z", "a.zip"}, s.dir.path(), {}, "comment",
                               static_cast<long>(archive.size() / 2));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("a.zip: the new archive cannot be written"), std::string::npos) << result.err;
    EXPECT_EQ(s.dir.read("a.zip"), archive);
    // The partly written file must have been removed again.
    EXPECT_EQ(s.files(), filesBefore);
}

}  // namespace

// Deleting, renaming and finding files, counting lines, directories and drives, on scratch
// directories and on file systems without a no-replace rename or hard links; and the
// operations as a user who may not write where they write.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// The checks build on each other: the pattern with a directory part must empty only sub of its
// match, so a.tmp is still there for the plain pattern that follows. Patterns match host names in
// any case, so B.TMP goes with *.tmp, while the folder dir.tmp matches by name and stays.
TEST(DeleteFiles, PatternsDirectoryPartsAndReadOnlyFiles) {
    harness::ScratchDir scratch;
    for (const char* name : {"c/a.tmp", "c/B.TMP", "c/keep.txt", "c/sub/s.tmp", "c/sub/s.txt"})
        scratch.write(name, "x");
    scratch.make_dir("c/dir.tmp");
    start_console_in(scratch);
    delete_files("sub\\*.TMP");
    EXPECT_EQ(file_error_code(), 0);
    EXPECT_FALSE(scratch.exists("c/sub/s.tmp"));
    EXPECT_TRUE(scratch.exists("c/sub/s.txt"));
    EXPECT_TRUE(scratch.exists("c/a.tmp"));
    delete_files("*.tmp");
    EXPECT_FALSE(scratch.exists("c/a.tmp"));
    EXPECT_FALSE(scratch.exists("c/B.TMP"));
    EXPECT_TRUE(scratch.exists("c/dir.tmp"));
    EXPECT_TRUE(scratch.exists("c/keep.txt"));
    // Only the folder dir.tmp still fits the pattern, and folders do not count as matches, so the
    // result is 2 for nothing found. A directory part that does not exist gives 3 instead.
    delete_files("*.tmp");
    EXPECT_EQ(file_error_code(), 2);
    delete_files("nodir\\*.*");
    EXPECT_EQ(file_error_code(), 3);
    // The host decides on an unlink by the folder's permissions, not the file's, and root passes
    // either way. The 5 therefore depends on delete_files looking at the file's own write bits
    // before it removes anything.
    chmod(scratch.file("c/keep.txt").c_str(), 0444);
    delete_files("KEEP.TXT");
    EXPECT_EQ(file_error_code(), 5);
    EXPECT_TRUE(scratch.exists("c/keep.txt"));
}

// delete_file takes one name, not a pattern: *.txt gives 53 like a missing file, although files
// would match it, and so does a folder. An empty name and one of 65 characters both give 64.
TEST(ToolOperations, DeleteFileAndNameLimits) {
    harness::ScratchDir scratch;
    scratch.write("c/one.txt", "x");
    scratch.write("c/ro.txt", "x");
    scratch.make_dir("c/adir");
    chmod(scratch.file("c/ro.txt").c_str(), 0444);
    start_console_in(scratch);
    struct Case {
        std::string name;
        int tool;
    };
    const Case cases[] = {{"ro.txt", 75},  {"missing", 53}, {"x\\missing", 76},
                          {"*.txt", 53},   {"adir", 53},    {"Q:one.txt", 77},
                          {"", 64},        {std::string(65, 'a'), 64}, {"ONE.TXT", 0}};
    for (const Case& c : cases) {
        delete_file(c.name);
        EXPECT_EQ(tool_error_number(), c.tool) << c.name;
        // The last row succeeds after eight failures, so the 0 expected there also shows that no
        // error of an earlier row is left pending.
        EXPECT_EQ(error_pending(), c.tool != 0 ? -1 : 0);
    }
    EXPECT_FALSE(scratch.exists("c/one.txt"));
    EXPECT_TRUE(scratch.exists("c/ro.txt"));
}

// Row order matters: every refused rename must leave a.txt where it is, because the last row still
// moves it. A new name that differs from the old one only in case counts as taken, so a.txt to
// A.TXT gives 58. Another drive is refused with 74 and not turned into a copy.
TEST(ToolOperations, RenameNeverReplacesAnExistingName) {
    harness::ScratchDir scratch;
    scratch.write("c/a.txt", "A");
    scratch.write("c/b.txt", "B");
    scratch.make_dir("c/sub");
    start_console_in(scratch);
    struct Case {
        const char* from;
        const char* to;
        int tool;
    };
    const Case cases[] = {
        {"a.txt", "B.TXT", 58}, {"a.txt", "A.TXT", 58}, {"missing", "x", 53},
        {"a.txt", "D:\\a.txt", 74}, {"a.txt", "nodir\\a.txt", 76}, {"a.txt", "*.x", 76},
        {"A.TXT", "sub\\Moved.Txt", 0},
    };
    for (const Case& c : cases) {
        rename_file(c.from, c.to);
        EXPECT_EQ(tool_error_number(), c.tool) << c.from << " -> " << c.to;
    }
    // The contents are compared, not just the names, since b.txt would also exist if a refused
    // rename had overwritten it.
    EXPECT_EQ(scratch.read("c/b.txt"), "B");
    EXPECT_EQ(scratch.read("c/sub/Moved.Txt"), "A");
    EXPECT_FALSE(scratch.exists("c/a.txt"));
}

TEST(RenameFile, WithoutNoReplaceRenameOrHardLinksStillNeverReplaces) {
    // The first value leaves hard links available and the second takes them away too, so the
    // rename has to keep its promise by two different means.
    for (const char* lacks : {"rename-noreplace", "rename-noreplace,hard-links"}) {
        SCOPED_TRACE(lacks);
        harness::ScratchDir scratch;
        scratch.write("c/UP/new.zip", "new");
        scratch.write("c/UP/dup.zip", "upload");
        scratch.write("c/FILES/dup.zip", "already there");
        start_console_in(scratch);
        // The variable is set only around the two renames, and each error number is saved at once
        // because the next operation replaces it. Unsetting it before the checks keeps it from
        // reaching later tests in the same process.
        setenv("MARSHLIGHT_FS_LACKS", lacks, 1);
        rename_file("UP\\new.zip", "FILES\\new.zip");
        int moved = tool_error_number();
        rename_file("UP\\dup.zip", "FILES\\dup.zip");
        int refused = tool_error_number();
        unsetenv("MARSHLIGHT_FS_LACKS");
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(refused, 58);
        EXPECT_EQ(scratch.read("c/FILES/new.zip"), "new");
        EXPECT_FALSE(scratch.exists("c/UP/new.zip"));
        EXPECT_EQ(scratch.read("c/UP/dup.zip"), "upload");
        EXPECT_EQ(scratch.read("c/FILES/dup.zip"), "already there");
    }
}

// A folder that takes new names but lets none go (append-only, as root could make it):
// the move by a hard link could not remove the old name, so it is no move at all, never
// a file under both names.
TEST(RenameFile, AHardLinkWhoseOldNameCannotGoIsUndone) {
    harness::ScratchDir scratch;
    scratch.write("c/UP/new.zip", "new");
    scratch.make_dir("c/FILES");
    start_console_in(scratch);
    const std::string folder = scratch.file("c/UP");
    // Reads the folder's flags first and changes one bit, so that the others survive the write
    // back. The result is false when the folder cannot be opened or either ioctl is refused, which
    // the test takes as a reason to skip.
    auto setAppendOnly = [&](bool on) {
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0) close(fd);
        return done;
    };
    if (!setAppendOnly(true)) GTEST_SKIP() << "an append-only folder needs root and a file system that has it";
    // With the no-replace rename withheld, the move falls to the hard link. The link in FILES can
    // be made, but the append-only flag then stops the removal of the old name in UP.
    setenv("MARSHLIGHT_FS_LACKS", "rename-noreplace", 1);
    rename_file("UP\\new.zip", "FILES\\new.zip");
    const int error = tool_error_number();
    unsetenv("MARSHLIGHT_FS_LACKS");
    // Nothing in the folder can be removed while the flag is on, so it has to be cleared before
    // the scratch folder can be cleaned up. No fatal assertion may come between setting and
    // clearing it, as that would return early.
    setAppendOnly(false);
    EXPECT_NE(error, 0);
    EXPECT_EQ(scratch.read("c/UP/new.zip"), "new");
    EXPECT_FALSE(scratch.exists("c/FILES/new.zip"));
}

TEST(ToolOperations, FindingFiles) {
    harness::ScratchDir scratch;
    for (const char* name : {"c/b.zip", "c/A.ZIP", "c/c.Zip", "c/note.txt"}) scratch.write(name, "x");
    scratch.make_dir("c/dir.zip");
    start_console_in(scratch);
    EXPECT_EQ(file_exists("a.zip"), -1);
    EXPECT_EQ(file_exists("*.ZIP"), -1);
    // A result of 0 has two meanings that only the error number tells apart: no such file, with
    // error 0, or a place that could not be searched, with 76 for the directory and 77 for the
    // drive.
    EXPECT_EQ(file_exists("dir.zip"), 0);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(file_exists("nodir\\a.zip"), 0);
    EXPECT_EQ(tool_error_number(), 76);
    EXPECT_EQ(file_exists("Q:a.zip"), 0);
    EXPECT_EQ(tool_error_number(), 77);
    EXPECT_EQ(count_files("*.ZIP"), 3);
    EXPECT_EQ(count_files("*.arj"), 0);
    EXPECT_EQ(tool_error_number(), 0);

    // The vector carries input and output: element 0 holds the pattern and the names come back
    // from element 1 on, in capitals, sorted and padded with blanks to 12 characters. Three free
    // elements fit the three files exactly, so counting the folder dir.zip as well would overflow.
    std::vector<std::string> names(4, std::string(12, ' '));
    names[0] = "*.ZIP";
    list_files(names);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(names[1], "A.ZIP       ");
    EXPECT_EQ(names[2], "B.ZIP       ");
    EXPECT_EQ(names[3], "C.ZIP       ");

    // Three matches need four elements with the pattern. With only two free the call fails with
    // 83, and the caller's vector is not enlarged.
    std::vector<std::string> small(3, std::string(12, ' '));
    small[0] = "*.zip";
    list_files(small);
    EXPECT_EQ(tool_error_number(), 83);
    EXPECT_EQ(small.size(), 3u);

    // An element must hold 12 characters, the length of an 8.3 name with its dot. One of 11 is
    // refused with 83 and left untouched, not filled with a shortened name.
    std::vector<std::string> shortElement{"*.zip", std::string(11, ' ')};
    list_files(shortElement);
    EXPECT_EQ(tool_error_number(), 83);
    EXPECT_EQ(shortElement[1], std::string(11, ' '));
}

// Sizes of files as list_files names them, whatever their case on the host; a folder, a
// link to nowhere or a missing name has none, and a link to a file has the file's.
TEST(ToolOperations, FileSizesOfOneDirectory) {
    harness::ScratchDir scratch;
    scratch.write("d/FILES/upper.zip", std::string(1234, 'u'));
    scratch.write("d/FILES/EMPTY.TXT", "");
    scratch.make_dir("d/FILES/DIR.ZIP");
    ASSERT_EQ(symlink("upper.zip", scratch.file("d/FILES/LINK.ZIP").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", scratch.file("d/FILES/DANGLING.ZIP").c_str()), 0);
    start_console_in(scratch);
    std::vector<std::int64_t> sizes;
    file_sizes("d:\\files", {"UPPER.ZIP", "EMPTY.TXT", "DIR.ZIP", "LINK.ZIP", "DANGLING.ZIP", "GONE.ZIP"}, sizes);
    EXPECT_EQ(tool_error_number(), 0);
    // One entry per requested name, in the order asked. An empty file gives 0 and a name without a
    // size gives -1, so the two stay distinct.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{1234, 0, -1, 1234, -1, -1}));
    file_sizes("D:\\FILES\\", {"upper.zip"}, sizes);
    EXPECT_EQ(sizes, std::vector<std::int64_t>{1234});
    // Even when the folder is missing, the result is set anew with -1 for each name asked for, so
    // a caller can index it without looking at the error first.
    file_sizes("d:\\none", {"UPPER.ZIP"}, sizes);
    EXPECT_NE(tool_error_number(), 0);
    EXPECT_EQ(sizes, std::vector<std::int64_t>{-1});
}

// One file however it is written: another drive letter for the same folder, any case,
// a relative path; a missing name or a directory is never the same file.
TEST(ToolOperations, SameFileSeesThroughDrivesAndSpellings) {
    harness::ScratchDir scratch;
    scratch.write("c/WORK/A.TXT", "a");
    scratch.write("c/WORK/B.TXT", "a");
    // Drive E is the folder WORK inside drive C, so A.TXT can be reached through two drives whose
    // paths look unrelated.
    start_console_in(scratch, "c/WORK",
                     "C=" + scratch.file("c") + ";D=" + scratch.file("d") + ";E=" + scratch.file("c/WORK"));
    EXPECT_EQ(same_file("a.txt", "E:\\A.TXT"), -1);
    EXPECT_EQ(same_file("C:\\WORK\\..\\WORK\\A.TXT", "a.txt"), -1);
    // Both files hold the same single byte, so a comparison by content would wrongly call them one
    // file.
    EXPECT_EQ(same_file("A.TXT", "B.TXT"), 0);
    EXPECT_EQ(same_file("A.TXT", "MISSING.TXT"), 0);
    // Both names lead to the same folder, yet the answer is 0 because only files can be the same
    // file.
    EXPECT_EQ(same_file("C:\\WORK", "E:\\"), 0);
}

// A link is judged by itself and not by its target, so link.zip is refused although it leads to a
// regular file. A hard link is only a second name of the same file and passes. The pipe shows that
// being neither a folder nor a link is not enough.
TEST(PlainFile, OnlyARegularFileThatIsNoSymbolicLink) {
    harness::ScratchDir scratch;
    scratch.write("c/file.zip", "xyz");
    scratch.make_dir("c/folder.zip");
    start_console_in(scratch);
    ASSERT_EQ(symlink("file.zip", scratch.file("c/link.zip").c_str()), 0);
    ASSERT_EQ(symlink("/etc/shadow", scratch.file("c/shadow.zip").c_str()), 0);
    ASSERT_EQ(symlink("missing", scratch.file("c/dangling.zip").c_str()), 0);
    ASSERT_EQ(symlink("folder.zip", scratch.file("c/dirlink.zip").c_str()), 0);
    ASSERT_EQ(link(scratch.file("c/file.zip").c_str(), scratch.file("c/hard.zip").c_str()), 0);
    ASSERT_EQ(mkfifo(scratch.file("c/pipe.zip").c_str(), 0644), 0);
    struct Case {
        const char* name;
        int plain;
    };
    const Case cases[] = {{"FILE.ZIP", -1}, {"hard.zip", -1},    {"link.zip", 0},    {"shadow.zip", 0},
                          {"dangling.zip", 0}, {"dirlink.zip", 0}, {"folder.zip", 0}, {"pipe.zip", 0},
                          {"missing.zip", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(plain_file(c.name), c.plain) << c.name;
        // The size follows the same rule as plain_file: 3 bytes for the file and its hard link, -1
        // for the rest. This differs from file_sizes, which gives a link the size of its target.
        EXPECT_EQ(plain_file_size(c.name), c.plain != 0 ? 3 : -1) << c.name;
    }
}

// The question is whether the folder has an entry of that name, whatever its kind. A check that
// followed links would call dangling.zip free, although the name is in use.
TEST(NameTaken, AnythingOfThatNameTakesIt) {
    harness::ScratchDir scratch;
    scratch.write("c/file.zip", "x");
    scratch.make_dir("c/folder.zip");
    start_console_in(scratch);
    ASSERT_EQ(symlink("file.zip", scratch.file("c/link.zip").c_str()), 0);
    ASSERT_EQ(symlink("missing", scratch.file("c/dangling.zip").c_str()), 0);
    ASSERT_EQ(symlink("folder.zip", scratch.file("c/dirlink.zip").c_str()), 0);
    struct Case {
        const char* name;
        int taken;
    };
    const Case cases[] = {{"FILE.ZIP", -1},    {"folder.zip", -1}, {"link.zip", -1},
                          {"dangling.zip", -1}, {"DIRLINK.ZIP", -1}, {"missing.zip", 0}};
    for (const Case& c : cases) EXPECT_EQ(name_taken(c.name), c.taken) << c.name;
}

// As soon as a file holds one CR, only CRs end lines: "a\r\n\n\n" is 1 line, since the LFs after
// the CR add none, and "a\nb\r" is 1 as well. Text after the last line end counts as a line of its
// own, so "a\r\nb" gives 2.
TEST(CountLines, LinesOfTheFile) {
    struct Case {
        std::string bytes;
        int lines;
    };
    // The hundred lines make 790 bytes (10 of 7 and 90 of 8), more than three times the 256-byte
    // buffer. A CR appended to them is met only after hundreds of bytes were counted by LFs, and
    // must still bring the result down from 100 to 1.
    std::string lfLines;
    for (int k = 0; k < 100; ++k) lfLines += "line " + std::to_string(k) + "\n";
    // Without any CR the LFs end the lines, also over many blocks; one CR, even in the
    // last block, brings back the CR rule.
    const Case cases[] = {{"", 0},          {"a", 1},       {"a\r\n", 1},      {"a\r\nb", 2},
                          {"a\r\n\n\n", 1}, {"a\rb\r", 2},   {"\n", 1},         {"a\nb\n", 2},
                          {"a\nb", 2},      {"a\n\n", 2},    {"a\nb\r", 1},      {lfLines, 100},
                          {lfLines + "x", 101}, {lfLines + "\r", 1}};
    harness::ScratchDir scratch;
    start_console_in(scratch);
    std::string buffer(256, ' ');
    for (const Case& c : cases) {
        scratch.write("c/lines.txt", c.bytes);
        EXPECT_EQ(count_lines("lines.txt", buffer), c.lines) << c.bytes;
    }
    // A buffer of 256 characters is accepted and one of 255 is refused with 83. Failures return -1
    // because 0 is the proper answer for an empty file.
    std::string small(255, ' ');
    EXPECT_EQ(count_lines("lines.txt", small), -1);
    EXPECT_EQ(tool_error_number(), 83);
    EXPECT_EQ(count_lines("missing.txt", buffer), -1);
    EXPECT_EQ(tool_error_number(), 53);
}

TEST(Directories, EachDriveKeepsItsOwnCurrentDirectory) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/Bbs/Files");
    scratch.make_dir("d/Up");
    scratch.write("c/plain.txt", "x");
    start_console_in(scratch);
    change_directory("bbs\\files");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_EQ(current_directory(), "\\BBS\\FILES");
    // Naming a drive moves that drive's own directory and leaves the current drive alone, so the
    // current directory of C is unchanged afterwards.
    change_directory("D:\\UP");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_EQ(current_drive(), 'C');
    EXPECT_EQ(current_directory("d"), "\\UP");
    EXPECT_EQ(current_directory(), "\\BBS\\FILES");
    // Without a backslash after the colon the name is relative to the current directory of D, so
    // the file lands in Up and not in the drive's root.
    open_file("D:new.txt", 1, 0, mode_output);
    close_files();
    EXPECT_TRUE(scratch.exists("d/Up/new.txt"));
    // A missing folder, a plain file, an unknown drive and a pattern must each fail and leave the
    // current directory as it was, which the check after the loop relies on.
    for (const char* bad : {"\\missing", "\\plain.txt", "Q:\\", "\\b*"}) {
        change_directory(bad);
        EXPECT_EQ(error_pending(), -1) << bad;
    }
    EXPECT_EQ(current_directory(), "\\BBS\\FILES");
    change_directory("..\\..");
    EXPECT_EQ(current_directory(), "\\");
}

TEST(Drives, FreeSpaceIsSaturatedAndInvalidDrivesGiveSeventySeven) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    EXPECT_GT(disk_free(""), 0);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_GT(disk_free("d"), 0);
    // The 0 alone could also mean a full disk, so the error number has to tell an invalid drive
    // from one. The successful current_drive call then clears the 77.
    EXPECT_EQ(disk_free("Q"), 0);
    EXPECT_EQ(tool_error_number(), 77);
    EXPECT_EQ(current_drive(), 'C');
    EXPECT_EQ(tool_error_number(), 0);
}

// As an ordinary user (the tests may run as root, who may write anything): files and
// directories the user may not write.
TEST(AsAnOrdinaryUser, UnwritableDirectoriesAndFiles) {
    harness::ScratchDir scratch;
    scratch.write("c/src.dat", "source");
    scratch.write("c/ro/exist.dat", "kept");
    start_console_in(scratch);
    // The child may run as another user, who needs search permission on the scratch folder and on
    // c to reach the files at all. Without it, the operations would fail for a different reason
    // than the one tested.
    for (const char* dir : {"", "/c"}) chmod((scratch.path() + dir).c_str(), 0755);
    chmod(scratch.file("c/ro").c_str(), 0555);
    chmod(scratch.file("c/ro/exist.dat").c_str(), 0644);
    if (geteuid() == 0) chown(scratch.file("c/src.dat").c_str(), 0, 0);
    // The identity is given up in a child, since the parent still needs its own rights for the
    // checks and the last chmod. The group has to change first, because after setuid the process
    // may no longer do it. The code 100 cannot be mistaken for test results, whose bits add up to
    // 31 at most.
    int code = exit_code_of_child([] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
        int failures = 0;
        std::string buffer(4096, ' ');
        int stage = 0;
        copy_file("src.dat", "ro\\new.dat", buffer, stage);
        if (tool_error_number() != 67 || stage != 2) failures |= 1;
        copy_file("src.dat", "RO\\EXIST.DAT", buffer, stage);
        if (tool_error_number() != 87) failures |= 2;
        delete_file("ro\\exist.dat");
        if (tool_error_number() != 75) failures |= 4;
        open_file("ro\\new.txt", 1, 0, mode_output);
        if (file_error_code() != 5) failures |= 8;
        rename_file("src.dat", "ro\\moved.dat");
        if (tool_error_number() != 75) failures |= 16;
        return failures;
    });
    EXPECT_EQ(code, 0);  // a bit for each operation that did not fail as it should
    EXPECT_EQ(scratch.read("c/ro/exist.dat"), "kept");
    EXPECT_FALSE(scratch.exists("c/ro/new.dat"));
    EXPECT_EQ(scratch.read("c/src.dat"), "source");
    // An ordinary user cannot remove entries from a folder without write permission, so it is
    // given back to let the scratch folder be deleted.
    chmod(scratch.file("c/ro").c_str(), 0755);
}

}  // namespace

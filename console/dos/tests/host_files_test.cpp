// The file services on files as a Linux host has them: permissions and owners, links and
// hard links, pipes, DOS end-of-file marks, full disks (real small file systems when the
// tests run as root, else the file size limit), file systems without a no-replace
// rename, hard links or kernel copies, and the run locks and work files of the packers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"
#include "screen.h"

namespace {

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string patterned(std::size_t size) {
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + i / 91) % 26);
    return bytes;
}

void appendLine(const std::string& name, const std::string& line) {
    open_file(name, 3, 0, mode_append);
    select_output(3);
    print_line(line);
    close_files({3});
}

// ---- appends ----------------------------------------------------------------------------

TEST(Append, TheNewTextTakesThePlaceOfTheEndOfFileMarks) {
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        {"A\r\n\x1a", "A\r\nB\r\n"},
        {"A\r\n", "A\r\nB\r\n"},
        {"", "B\r\n"},
        {"\x1a", "B\r\n"},
        {"A\r\n\x1a\x1a\x1a\x1a\x1a", "A\r\nB\r\n\x1a\x1a"},   // the rest of the marks stay after it
        {"A\x1a" "B\r\n", "A\x1a" "B\r\nB\r\n"},             // a mark inside is text of the file
        {std::string(700, '\x1a'), "B\r\n" + std::string(697, '\x1a')},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        scratch.write("c/DIR1", c.before);
        start_console_in(scratch);
        appendLine("dir1", "B");
        EXPECT_EQ(scratch.read("c/DIR1"), c.after) << testing::PrintToString(c.before);
    }
}

// Every write lands at the end of the file as it is then, whatever another program
// appended since the open. A mark another program left at the end gives way to the text
// too: once it has closed the file the text takes the mark's place; while it still has
// the file open (it may append again at any moment) the text moves over the mark and
// what it leaves behind becomes a blank line, so nothing of anyone's is hidden behind it.
TEST(Append, EveryWriteLandsAtTheEndAsTheFileIsThen) {
    struct Case {
        const char* what;
        std::string other;
        bool keepsItOpen;
        std::string after;
    };
    const Case cases[] = {
        {"a line", "N\r\n", false, "A\r\nB\r\nN\r\nC\r\n"},
        {"a line and a mark, closed", "N\r\n\x1a", false, "A\r\nB\r\nN\r\nC\r\n"},
        {"a line and a mark, still open", "N\r\n\x1a", true, "A\r\nB\r\nN\r\nC\r\n\r"},
        {"a line and two marks, still open", "N\r\n\x1a\x1a", true, "A\r\nB\r\nN\r\nC\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::ScratchDir scratch;
        scratch.write("c/DIR1", "A\r\n");
        start_console_in(scratch);
        open_file("DIR1", 3, 0, mode_append);
        write_bytes(3, "B\r\n");
        int other = open(scratch.file("c/DIR1").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_EQ(write(other, c.other.data(), c.other.size()), static_cast<ssize_t>(c.other.size()));
        if (!c.keepsItOpen) close(other);
        write_bytes(3, "C\r\n");
        EXPECT_EQ(file_error_code(), 0);
        close_files({3});
        if (c.keepsItOpen) close(other);
        EXPECT_EQ(scratch.read("c/DIR1"), c.after);
    }
}

// A block of lines that cannot be written whole leaves the file as it was when opened,
// its marks included, and nothing more reaches it until it is closed.
TEST(Append, AFailedAppendIsCutBackToTheOldLength) {
    for (const std::string& before : {std::string("old entry\r\n"), std::string("old entry\r\n\x1a")}) {
        for (rlim_t limit : {12, 20, 30}) {
            harness::ScratchDir scratch;
            scratch.write("c/DIR1", before);
            start_console_in(scratch);
            int code = exit_code_of_child(
                [] {
                    open_file("DIR1", 3, 0, mode_append);
                    select_output(3);
                    print_line("A.ZIP            123  first line");
                    int first = file_error_code();
                    select_output(3);
                    print_line("x");
                    int second = file_error_code();
                    close_files({3});
                    return first == 61 && second == 61 ? 0 : 1;
                },
                limit);
            EXPECT_EQ(code, 0) << "limit " << limit;
            EXPECT_EQ(scratch.read("c/DIR1"), before) << "limit " << limit;
        }
    }
}

// While another program has the file open, a failed append's bytes are not cut off (the
// other program may have appended behind them): they become a blank line, so a line
// written after them starts a line of its own.
TEST(Append, AFailedAppendWhileAnotherProgramHasTheFileOpenIsBlanked) {
    harness::ScratchDir scratch;
    scratch.write("c/DIR1", "old\r\n");
    start_console_in(scratch);
    int other = open(scratch.file("c/DIR1").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    int code = exit_code_of_child(
        [] {
            open_file("DIR1", 3, 0, mode_append);
            write_bytes(3, "A.ZIP            123  first line\r\n");
            int first = file_error_code();
            close_files({3});
            return first == 61 ? 0 : 1;
        },
        9);
    close(other);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scratch.read("c/DIR1"), "old\r\n  \r\n");
}

// ---- copies -----------------------------------------------------------------------------

TEST(CopyFile, ANewCopyKeepsThePermissionsAndAsRootTheOwner) {
    harness::ScratchDir scratch;
    scratch.write("c/private.zip", "private bytes");
    scratch.write("c/script.sh", "run me");
    scratch.write("d/public.zip", "old");
    chmod(scratch.file("c/private.zip").c_str(), 0600);
    chmod(scratch.file("c/script.sh").c_str(), 0750);
    chmod(scratch.file("d/public.zip").c_str(), 0644);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(scratch.file("c/private.zip").c_str(), 65534, 65534), 0);
    }
    start_console_in(scratch);
    std::string buffer(4096, ' ');
    int stage = 0;
    for (const char* target : {"D:\\private.zip", "D:\\public.zip"}) {
        copy_file("private.zip", target, buffer, stage);
        EXPECT_EQ(tool_error_number(), 0);
    }
    copy_file("script.sh", "D:\\script.sh", buffer, stage);
    EXPECT_EQ(modeOf(scratch.file("d/private.zip")), 0600u);
    EXPECT_EQ(modeOf(scratch.file("d/public.zip")), 0600u) << "a file replaced is never wider than the source";
    EXPECT_EQ(modeOf(scratch.file("d/script.sh")), 0750u);
    EXPECT_EQ(scratch.read("d/public.zip"), "private bytes");
    if (root) {
        struct stat info {};
        stat(scratch.file("d/private.zip").c_str(), &info);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

// In the kernel, through the buffer when the kernel copy is withheld, and at a file size
// limit that the copy just fits or just misses (the kernel's refusal there must fall back,
// never turn a fitting copy into a full disk).
TEST(CopyFile, KernelCopiesAndTheirFallbackGiveTheSameFile) {
    const std::string bytes = patterned(300000);
    for (const char* lacks : {"", "kernel-copy"}) {
        for (rlim_t limit : {rlim_t{0}, rlim_t{300000}, rlim_t{299999}, rlim_t{65536}}) {
            SCOPED_TRACE(std::string(lacks) + " limit " + std::to_string(limit));
            harness::ScratchDir scratch;
            scratch.write("c/big.dat", bytes);
            start_console_in(scratch);
            setenv("MARSHLIGHT_FS_LACKS", lacks, 1);
            int code = exit_code_of_child(
                [] {
                    std::string buffer(100, ' ');
                    int stage = 0;
                    copy_file("big.dat", "D:\\big.dat", buffer, stage);
                    return tool_error_number();
                },
                limit);
            unsetenv("MARSHLIGHT_FS_LACKS");
            const bool fits = limit == 0 || limit >= bytes.size();
            EXPECT_EQ(code, fits ? 0 : 61);
            EXPECT_EQ(scratch.read("d/big.dat"), fits ? bytes : "");
            EXPECT_EQ(scratch.exists("d/big.dat"), fits);
        }
    }
}

// Across two real file systems (a small tmpfs as drive D): what fits is copied, what does
// not leaves nothing behind and the file it would replace whole.
TEST(CopyFile, OntoASmallRealFileSystem) {
    harness::ScratchDir scratch;
    harness::SmallFileSystem small(scratch.file("d"), "64k");
    if (!small.mounted()) GTEST_SKIP() << "a tmpfs can be mounted only by root";
    scratch.write("c/fits.dat", patterned(20000));
    scratch.write("c/big.dat", patterned(200000));
    scratch.write("d/big.dat", "the old one");
    start_console_in(scratch);
    std::string buffer(16384, ' ');
    int stage = 0;
    copy_file("fits.dat", "D:\\fits.dat", buffer, stage);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("d/fits.dat"), patterned(20000));
    copy_file("big.dat", "D:\\big.dat", buffer, stage);
    EXPECT_EQ(tool_error_number(), 61);
    EXPECT_EQ(scratch.read("d/big.dat"), "the old one");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.file("d"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.dat", "fits.dat"}));
}

TEST(CopyFile, APipeIsNoSource) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    ASSERT_EQ(mkfifo(scratch.file("c/pipe.zip").c_str(), 0644), 0);
    std::string buffer(4096, ' ');
    int stage = 0;
    copy_file("pipe.zip", "D:\\pipe.zip", buffer, stage);
    EXPECT_EQ(tool_error_number(), 75);
    EXPECT_FALSE(scratch.exists("d/pipe.zip"));
}

// ---- renames without a no-replace rename or hard links --------------------------------

TEST(RenameFile, WithoutNoReplaceRenameOrHardLinksStillNeverReplaces) {
    for (const char* lacks : {"rename-noreplace", "rename-noreplace,hard-links"}) {
        SCOPED_TRACE(lacks);
        harness::ScratchDir scratch;
        scratch.write("c/UP/new.zip", "new");
        scratch.write("c/UP/dup.zip", "upload");
        scratch.write("c/FILES/dup.zip", "already there");
        start_console_in(scratch);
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
    auto setAppendOnly = [&](bool on) {
        int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                    (flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0) close(fd);
        return done;
    };
    if (!setAppendOnly(true)) GTEST_SKIP() << "an append-only folder needs root and a file system that has it";
    setenv("MARSHLIGHT_FS_LACKS", "rename-noreplace", 1);
    rename_file("UP\\new.zip", "FILES\\new.zip");
    const int error = tool_error_number();
    unsetenv("MARSHLIGHT_FS_LACKS");
    setAppendOnly(false);
    EXPECT_NE(error, 0);
    EXPECT_EQ(scratch.read("c/UP/new.zip"), "new");
    EXPECT_FALSE(scratch.exists("c/FILES/new.zip"));
}

// ---- replacing data files that are links --------------------------------------------------

TEST(ReplaceFile, ALinkedTargetIsReplacedWhereTheLinkLeads) {
    harness::ScratchDir scratch;
    harness::SmallFileSystem other(scratch.file("elsewhere"), "1m");
    scratch.write("c/data/priv.dat", "old data");
    scratch.write("elsewhere/priv.dat", "old data there");
    scratch.write("c/data/notefile", "old notes");
    ASSERT_EQ(symlink("data/priv.dat", scratch.file("c/priv.dat").c_str()), 0);
    ASSERT_EQ(symlink(scratch.file("elsewhere/priv.dat").c_str(), scratch.file("c/far.dat").c_str()), 0);
    ASSERT_EQ(link(scratch.file("c/data/notefile").c_str(), scratch.file("c/notefile").c_str()), 0);
    chmod(scratch.file("c/data/priv.dat").c_str(), 0600);
    start_console_in(scratch);
    scratch.write("c/priv.@@@", "packed");
    scratch.write("c/far.@@@", "packed far");
    scratch.write("c/notefile.@@@", "new notes, longer than the old ones");
    replace_file("priv.@@@", "priv.dat");
    EXPECT_EQ(tool_error_number(), 0);
    replace_file("far.@@@", "far.dat");   // on another file system when root could mount one
    EXPECT_EQ(tool_error_number(), 0);
    replace_file("notefile.@@@", "notefile");
    EXPECT_EQ(tool_error_number(), 0);

    struct stat info {};
    ASSERT_EQ(lstat(scratch.file("c/priv.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    EXPECT_EQ(scratch.read("c/data/priv.dat"), "packed");
    EXPECT_EQ(modeOf(scratch.file("c/data/priv.dat")), 0600u);
    EXPECT_EQ(scratch.read("elsewhere/priv.dat"), "packed far");
    EXPECT_EQ(scratch.read("c/data/notefile"), "new notes, longer than the old ones") << "every name of the file";
    EXPECT_EQ(scratch.read("c/notefile"), "new notes, longer than the old ones");
    for (const char* work : {"c/priv.@@@", "c/far.@@@", "c/notefile.@@@"}) EXPECT_FALSE(scratch.exists(work)) << work;
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.file("elsewhere"))) ++count;
    EXPECT_EQ(count, 1u) << "no work file left beside the link's file";
}

// A rewrite in place that fails after it began (here the file size limit) cannot be
// undone: the caller is told so, and the complete new file stays under its own name.
TEST(ReplaceFile, ARewriteInPlaceThatFailsHalfWayKeepsTheNewFile) {
    harness::ScratchDir scratch;
    scratch.write("c/notefile", patterned(20000));
    start_console_in(scratch);
    ASSERT_EQ(link(scratch.file("c/notefile").c_str(), scratch.file("c/notes.lnk").c_str()), 0);
    const std::string fresh = patterned(12000).substr(0, 11999) + "!";
    scratch.write("c/notefile.@@@", fresh);
    EXPECT_EQ(exit_code_of_child([] {
                  replace_file("notefile.@@@", "notefile");
                  return tool_error_number() == tool_target_unfinished ? 0 : 1;
              },
                                 8192),
              0);
    EXPECT_EQ(scratch.read("c/notefile.@@@"), fresh);
    EXPECT_EQ(tool_error_words(tool_target_unfinished), "target file only partly rewritten");
    // The new file says so until a replace finishes the job; then every name has it.
    EXPECT_EQ(unfinished_replace("notefile.@@@"), -1);
    EXPECT_EQ(unfinished_replace("notefile"), 0);
    replace_file("notefile.@@@", "notefile");
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("c/notefile"), fresh);
    EXPECT_EQ(scratch.read("c/notes.lnk"), fresh);
    EXPECT_FALSE(scratch.exists("c/notefile.@@@"));
    EXPECT_EQ(unfinished_replace("notefile.@@@"), 0);
    // Failures before the rewrite began leave the target as it was, with the usual numbers.
    replace_file("missing.@@@", "notefile");
    EXPECT_EQ(tool_error_number(), tool_file_not_found);
}

// ---- plain files ----------------------------------------------------------------------------

TEST(PlainFile, OnlyARegularFileThatIsNoSymbolicLink) {
    harness::ScratchDir scratch;
    scratch.write("c/file.zip", "x");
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
    for (const Case& c : cases) EXPECT_EQ(plain_file(c.name), c.plain) << c.name;
}

// ---- run locks and work files ----------------------------------------------------------

TEST(RunLock, OneRunAtATimeAndNeverAStaleLock) {
    harness::ScratchDir scratch;
    scratch.write("c/priv.dat", "data");
    start_console_in(scratch);
    ASSERT_EQ(symlink("priv.dat", scratch.file("c/link.dat").c_str()), 0);
    // A run that ended (killed or not) holds nothing.
    EXPECT_EQ(exit_code_of_child([] { return lock_for_run("priv.dat") == -1 ? 0 : 1; }), 0);
    EXPECT_EQ(exit_code_of_child([] {
                  lock_for_run("priv.dat");
                  raise(SIGKILL);
                  return 0;
              }),
              128 + SIGKILL);
    EXPECT_EQ(lock_for_run("PRIV.DAT"), -1);
    // Held here: another process is told so, also through a link and for a new file's folder.
    EXPECT_EQ(exit_code_of_child([] { return lock_for_run("priv.dat") == 0 && lock_for_run("link.dat") == 0 ? 0 : 1; }), 0);
    // A file not made yet is held by its name: while a run holds that, no other run takes
    // the file (in any letter case, or through a link) when it appears; another file of
    // the folder, made yet or not, is free.
    scratch.make_dir("c/new");
    scratch.write("c/new/old.dat", "another file");
    EXPECT_EQ(lock_for_run("new\\new.dat"), -1);
    EXPECT_EQ(exit_code_of_child([] {
                  return lock_for_run("NEW\\NEW.DAT") == 0 && lock_for_run("new\\other.dat") == -1 &&
                                 lock_for_run("new\\old.dat") == -1
                             ? 0
                             : 1;
              }),
              0);
    scratch.write("c/new/new.dat", "made by the holder");
    ASSERT_EQ(symlink("new/new.dat", scratch.file("c/newlink.dat").c_str()), 0);
    EXPECT_EQ(exit_code_of_child([] { return lock_for_run("new\\new.dat") == 0 && lock_for_run("newlink.dat") == 0 ? 0 : 1; }), 0);
    EXPECT_EQ(scratch.read("c/priv.dat"), "data");
}

// A run that put a new file in place of the one it holds holds the new one as well.
TEST(RunLock, ANameHeldAlreadyIsHeldAgainWithTheFileItNamesNow) {
    harness::ScratchDir scratch;
    scratch.write("c/list.dat", "old");
    start_console_in(scratch);
    ASSERT_EQ(lock_for_run("list.dat"), -1);
    scratch.write("c/list.new", "new");
    ASSERT_EQ(rename(scratch.file("c/list.new").c_str(), scratch.file("c/list.dat").c_str()), 0);
    EXPECT_EQ(lock_for_run("LIST.DAT"), -1);
    EXPECT_EQ(exit_code_of_child([] { return lock_for_run("list.dat") == 0 ? 0 : 1; }), 0);
}

TEST(WorkFile, SigtermRemovesItAndAHangUpDoesNotEndTheRun) {
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        harness::ScratchDir scratch;
        scratch.write("c/priv.dat", "old");
        start_console_in(scratch);
        int code = exit_code_of_child([signal_number] {
            guard_work_file("priv.@@@");
            open_file("priv.@@@", 2, 0, mode_output);
            write_bytes(2, "half");
            raise(signal_number);
            close_files({2});
            replace_file("priv.@@@", "priv.dat");
            raise(SIGTERM);   // after the replace: nothing of it is removed
            return 0;
        });
        if (signal_number == SIGHUP) {
            EXPECT_EQ(code, 128 + SIGTERM);
            EXPECT_EQ(scratch.read("c/priv.dat"), "half");
        } else {
            EXPECT_EQ(code, 128 + signal_number);
            EXPECT_EQ(scratch.read("c/priv.dat"), "old");
        }
        EXPECT_FALSE(scratch.exists("c/priv.@@@"));
    }
}

}  // namespace

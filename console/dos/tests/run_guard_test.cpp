// The file services a run relies on when it must be finishable after being stopped at any
// moment: where a numbered file stands, cutting it there and committing it, whether
// anything has a name, the leftovers of killed copies, stop signals that let the run
// finish, and messages that outlive the screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

TEST(FilePosition, FollowsLinesAndBytesAndCutsThere) {
    harness::ScratchDir scratch;
    scratch.write("c/list.txt", std::string("AB\r\nCD\rEF\r\n\x1A") + "JUNK");
    start_console_in(scratch);
    open_file("list.txt", 2, 0, mode_input);
    EXPECT_EQ(file_position(2), 1);
    std::string line;
    const std::int32_t after[] = {5, 8, 12};   // CR LF, CR alone, CR LF before the Ctrl-Z
    for (std::int32_t expected : after) {
        select_input(2);
        read_line(line);
        EXPECT_EQ(file_position(2), expected) << line;
    }
    EXPECT_EQ(at_end_of_file(2), -1);
    EXPECT_EQ(file_position(2), 12);   // the Ctrl-Z is not taken
    close_files({2});
    EXPECT_EQ(file_position(2), 0);
    EXPECT_EQ(file_error_code(), 6);

    open_file("list.txt", 2, 0, mode_binary);
    seek_file(2, 5);
    truncate_file(2);
    commit_file(2);
    EXPECT_EQ(file_error_code(), 0);
    close_files({2});
    EXPECT_EQ(scratch.read("c/list.txt"), "AB\r\n");
}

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

// A killed copy's work file goes; one a copy still holds, and every other name, stays.
TEST(CopyLeftovers, OnlyTheWorkFilesOfEndedCopiesGo) {
    harness::ScratchDir scratch;
    for (const char* name : {"c/up/.copy-Ab3xYz", "c/up/.copy-Held01", "c/up/.copy-short", "c/up/copy-ABCDEF",
                             "c/up/FILE.ZIP"})
        scratch.write(name, "bytes");
    start_console_in(scratch);
    int held = open(scratch.file("c/up/.copy-Held01").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    remove_copy_leftovers("C:\\UP\\");
    close(held);
    EXPECT_FALSE(scratch.exists("c/up/.copy-Ab3xYz"));
    for (const char* kept : {"c/up/.copy-Held01", "c/up/.copy-short", "c/up/copy-ABCDEF", "c/up/FILE.ZIP"})
        EXPECT_TRUE(scratch.exists(kept)) << kept;
    remove_copy_leftovers("C:\\NONE");
    EXPECT_EQ(error_pending(), -1);
}

// A copy onto a symbolic link grows beside the file the link leads to: the leftover of
// one killed there goes with the link's folder's; a link to a folder is not followed.
TEST(CopyLeftovers, ThoseBesideTheFilesOfTheFoldersLinksGoToo) {
    harness::ScratchDir scratch;
    for (const char* name : {"c/far/uploads.bac", "c/far/.copy-Ab3xYz", "c/sub/.copy-Cd4xYz", "c/up/FILE.ZIP"})
        scratch.write(name, "bytes");
    start_console_in(scratch);
    ASSERT_EQ(symlink("../far/uploads.bac", scratch.file("c/up/uploads.bac").c_str()), 0);
    ASSERT_EQ(symlink("../sub", scratch.file("c/up/sub").c_str()), 0);
    remove_copy_leftovers("C:\\UP");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_FALSE(scratch.exists("c/far/.copy-Ab3xYz"));
    for (const char* kept : {"c/far/uploads.bac", "c/sub/.copy-Cd4xYz", "c/up/FILE.ZIP"})
        EXPECT_TRUE(scratch.exists(kept)) << kept;
}

// Stop signals then let the run go on to its end (there is no terminal here).
TEST(FinishWhenStopped, StopSignalsNoLongerEndTheRun) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    EXPECT_EQ(exit_code_of_child([] {
                  finish_when_stopped();
                  for (int number : {SIGTERM, SIGINT, SIGHUP}) raise(number);
                  return 7;
              }),
              7);
}

TEST(ReportAtEnd, WrittenOnStandardErrorAtTheEnd) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    const std::string errors = scratch.file("errors");
    exit_code_of_child([&] {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        report_at_end("first message");
        report_at_end("second message");
        std::fputs("before the end\n", stderr);
        end_program();
        return 0;
    });
    EXPECT_EQ(scratch.read("errors"), "before the end\nfirst message\nsecond message\n");
}

}  // namespace

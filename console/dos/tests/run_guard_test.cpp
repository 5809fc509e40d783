// The file services a run relies on when it must be finishable after being stopped at any
// moment: where a numbered file stands, cutting it there and committing it, whether
// anything has a name, the leftovers of killed copies, stop signals that let the run
// finish, and messages that outlive the screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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

// A copy killed half way (here by its file size limit, SIGXFSZ at its default) leaves
// its work file under the mark it was given; that file goes, and nothing else does.
TEST(CopyLeftovers, AKilledCopyLeavesItsWorkFileUnderItsMarkAndOnlyThatGoes) {
    harness::ScratchDir scratch;
    scratch.write("c/big.dat", std::string(300000, 'b'));
    start_console_in(scratch);
    mark_copy_work_files("Ab3xYz");
    const int code = exit_code_of_child([] {
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string buffer(16384, ' ');
        int stage = 0;
        copy_file("big.dat", "D:\\BIG.DAT", buffer, stage);
        return 0;
    });
    mark_copy_work_files("");
    ASSERT_EQ(code, 128 + SIGXFSZ);
    ASSERT_TRUE(scratch.exists("d/.copy-Ab3xYz"));
    EXPECT_FALSE(scratch.exists("d/BIG.DAT"));
    scratch.write("d/.copy-Cd4xYz", "another run's");
    remove_copy_leftovers("D:\\", "Ab3xYz");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_FALSE(scratch.exists("d/.copy-Ab3xYz"));
    EXPECT_TRUE(scratch.exists("d/.copy-Cd4xYz"));
}

// Only the plain file of the mark's name in the folder itself goes, when no copy holds
// it: a held one, a link of that name, what links in the folder lead to, a folder linked
// from it, a user's own .copy-resume and other runs' work files all stay.
TEST(CopyLeftovers, NothingButTheMarkedUnheldFileInTheFolderItselfGoes) {
    harness::ScratchDir scratch;
    for (const char* name : {"c/up/.copy-Ab3xYz", "c/up/.copy-resume", "c/up/.copy-Cd4xYz", "c/up/FILE.ZIP",
                             "c/held/.copy-Ab3xYz", "c/far/.copy-Ab3xYz", "c/far/.copy-resume", "c/far/uploads.bac",
                             "c/sub/.copy-Ab3xYz", "c/other/.copy-Ab3xYz"})
        scratch.write(name, "bytes");
    start_console_in(scratch);
    ASSERT_EQ(symlink("../far/uploads.bac", scratch.file("c/up/uploads.bac").c_str()), 0);
    ASSERT_EQ(symlink("../sub", scratch.file("c/up/sub").c_str()), 0);
    ASSERT_EQ(symlink("../other/.copy-Ab3xYz", scratch.file("c/far/.copy-Ef5xYz").c_str()), 0);
    int held = open(scratch.file("c/held/.copy-Ab3xYz").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    remove_copy_leftovers("C:\\UP\\", "Ab3xYz");
    EXPECT_EQ(error_pending(), 0);
    remove_copy_leftovers("C:\\HELD", "Ab3xYz");
    remove_copy_leftovers("C:\\FAR", "Ef5xYz");   // a link of the mark's name
    close(held);
    EXPECT_FALSE(scratch.exists("c/up/.copy-Ab3xYz"));
    for (const char* kept : {"c/up/.copy-resume", "c/up/.copy-Cd4xYz", "c/up/FILE.ZIP", "c/held/.copy-Ab3xYz",
                             "c/far/.copy-Ab3xYz", "c/far/.copy-resume", "c/far/uploads.bac", "c/sub/.copy-Ab3xYz",
                             "c/other/.copy-Ab3xYz", "c/far/.copy-Ef5xYz"})
        EXPECT_TRUE(scratch.exists(kept) || std::filesystem::is_symlink(scratch.file(kept))) << kept;
    for (const char* mark : {"", "resume!", "../x00", "Ab3xY"}) {
        remove_copy_leftovers("C:\\FAR", mark);
        EXPECT_EQ(error_pending(), -1) << mark;
    }
    remove_copy_leftovers("C:\\NONE", "Ab3xYz");
    EXPECT_EQ(error_pending(), -1);
    EXPECT_TRUE(scratch.exists("c/far/.copy-Ab3xYz"));
}

// A name of the mark already taken (another file, a link) is left as it is: the copy
// grows under a random name and completes.
TEST(CopyLeftovers, ACopyWhoseMarkedNameIsTakenStillCompletes) {
    harness::ScratchDir scratch;
    scratch.write("c/src.dat", "source bytes");
    scratch.write("d/.copy-Ab3xYz", "not the copy's");
    start_console_in(scratch);
    mark_copy_work_files("Ab3xYz");
    std::string buffer(16384, ' ');
    int stage = 0;
    copy_file("src.dat", "D:\\DST.DAT", buffer, stage);
    mark_copy_work_files("");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(scratch.read("d/DST.DAT"), "source bytes");
    EXPECT_EQ(scratch.read("d/.copy-Ab3xYz"), "not the copy's");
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

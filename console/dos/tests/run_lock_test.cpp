// The run lock: one run at a time per file, never a stale lock, and held only by a
// program of a user who may write the file.
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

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

// Runs that start at the same moment: exactly one of them holds the file, whatever the
// order in which they bind and look.
TEST(RunLock, OfRunsStartedAtOnceExactlyOneHoldsIt) {
    harness::ScratchDir scratch;
    scratch.write("c/priv.dat", "data");
    start_console_in(scratch);
    constexpr int runs = 8;
    int start[2], results[2], done[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(done), 0);
    std::vector<pid_t> children;
    for (int k = 0; k < runs; ++k) {
        pid_t child = fork();
        if (child == 0) {
            close(start[1]);
            close(done[1]);
            char byte = 0;
            if (read(start[0], &byte, 1) != 0) _exit(1);   // all go when the pipe closes
            byte = lock_for_run("priv.dat") == -1 ? 'H' : 'T';
            if (write(results[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0) _exit(1);
            _exit(0);
        }
        children.push_back(child);
    }
    close(start[0]);
    close(start[1]);
    std::string seen;
    for (int k = 0; k < runs; ++k) {
        char byte = 0;
        ASSERT_EQ(read(results[0], &byte, 1), 1);
        seen += byte;
    }
    close(done[1]);
    for (pid_t child : children) waitpid(child, nullptr, 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 'H'), 1) << seen;
}

// Only a program of a user who may write the file holds it: another user's program on
// a file (or, not made yet, a folder) that user cannot write blocks nobody; on one the
// user may write, it does.
TEST(RunLock, OnlyAUserWhoMayWriteTheFileHoldsIt) {
    if (geteuid() != 0) GTEST_SKIP() << "another user's program needs root to start it";
    harness::ScratchDir scratch;
    scratch.write("c/priv.dat", "root's data");
    scratch.write("c/theirs.dat", "nobody's data");
    scratch.make_dir("c/new");
    start_console_in(scratch);
    for (const char* folder : {"", "c", "c/new"}) chmod(scratch.file(folder).c_str(), 0755);
    ASSERT_EQ(chown(scratch.file("c/theirs.dat").c_str(), 65534, 65534), 0);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t other = fork();
    if (other == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(1);
        for (const char* name : {"priv.dat", "theirs.dat", "new\\new.dat"}) lock_for_run(name);
        char byte = 'x';
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0) _exit(1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(exit_code_of_child([] { return lock_for_run("priv.dat") == -1 && lock_for_run("NEW\\NEW.DAT") == -1 ? 0 : 1; }), 0);
    EXPECT_EQ(exit_code_of_child([] { return lock_for_run("theirs.dat"); }), 0);
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(scratch.read("c/priv.dat"), "root's data");
}

// A run that put a new file in place of the one it holds holds the new one once it locks
// the name again (also under the new file's other names), and lets the old file go.
TEST(RunLock, ANameHeldAlreadyIsHeldAgainWithTheFileItNamesNow) {
    harness::ScratchDir scratch;
    scratch.write("c/list.dat", "old");
    start_console_in(scratch);
    ASSERT_EQ(link(scratch.file("c/list.dat").c_str(), scratch.file("c/old.lnk").c_str()), 0);
    ASSERT_EQ(lock_for_run("list.dat"), -1);
    EXPECT_EQ(exit_code_of_child([] { return lock_for_run("old.lnk") == 0 ? 0 : 1; }), 0);
    scratch.write("c/list.new", "new");
    ASSERT_EQ(link(scratch.file("c/list.new").c_str(), scratch.file("c/new.lnk").c_str()), 0);
    ASSERT_EQ(rename(scratch.file("c/list.new").c_str(), scratch.file("c/list.dat").c_str()), 0);
    EXPECT_EQ(exit_code_of_child([] { return lock_for_run("new.lnk") == -1 ? 0 : 1; }), 0);
    EXPECT_EQ(lock_for_run("LIST.DAT"), -1);
    EXPECT_EQ(exit_code_of_child([] {
                  return lock_for_run("list.dat") == 0 && lock_for_run("new.lnk") == 0 && lock_for_run("old.lnk") == -1
                             ? 0
                             : 1;
              }),
              0);
}

}  // namespace

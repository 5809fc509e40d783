// The run locks: one run at a time for each file (the file a link leads to), and never a
// stale lock.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <string>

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

}  // namespace

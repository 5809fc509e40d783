// guard_work_file and finish_when_stopped: what SIGTERM, SIGINT and SIGHUP do to a run
// that must be finishable.
#include <gtest/gtest.h>

#include <signal.h>
#include <cstring>
#include <string>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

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

}  // namespace

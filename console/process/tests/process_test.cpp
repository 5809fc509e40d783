// Program start and end: the command tail, the environment, and the messages that
// outlive the screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// The arguments are joined with one blank and the blanks in front of the whole tail are dropped,
// while those at its end stay: " \t C:\BBS" and "Node1  " give "C:\BBS Node1  ". Both variables
// are set before console_start, which takes the program's copy of the environment. A name must
// match in full and in case, or the value is empty.
TEST(Process, CommandTailAndEnvironment) {
    harness::ScratchDir scratch;
    scratch.make_dir("c");
    setenv("DOS_DRIVES", ("C=" + scratch.file("c")).c_str(), 1);
    setenv("MIXEDCase", "value", 1);
    ASSERT_EQ(chdir(scratch.file("c").c_str()), 0);
    char program[] = "prog", first[] = " \t C:\\BBS", second[] = "Node1  ";
    char* argv[] = {program, first, second, nullptr};
    console_start(3, argv);
    EXPECT_EQ(command_tail(), "C:\\BBS Node1  ");
    EXPECT_EQ(environment_value("MIXEDCase"), "value");
    EXPECT_EQ(environment_value("MIXEDCASE"), "");
    EXPECT_EQ(environment_value("MIXED"), "");
}

TEST(ReportAtEnd, WrittenOnStandardErrorAtTheEnd) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    const std::string errors = scratch.file("errors");
    // Redirected in the child, so the test's own standard error is untouched.
    exit_code_of_child([&] {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        // Held until end_program, which writes them in order, a line each.
        report_at_end("first message");
        report_at_end("second message");
        std::fputs("before the end\n", stderr);
        end_program();
        return 0;
    });
    EXPECT_EQ(scratch.read("errors"), "before the end\nfirst message\nsecond message\n");
}

}  // namespace

// print_text and print_line: into the selected numbered file, else onto the screen, whose
// bytes for a standard output that is no terminal are out before the next operation.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <string>

#include "captured_stdout.h"
#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"
#include "screen.h"

namespace {

TEST(StandardOutput, PrintedOutputGoesIntoTheSelectedFile) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    open_file("out.txt", 2, 0, mode_output);
    std::string screen = captured_stdout([] {
        select_output(2);
        print_text("one");
        end_output();
        print_text("screen");
        select_output(2);
        print_line("two");
        print_text("!");
    });
    close_files();
    EXPECT_EQ(scratch.read("c/out.txt"), "onetwo\r\n");
    EXPECT_EQ(screen, "screen!");
}

// Printed bytes wait only while nothing but screen work happens: they are out before
// the next file or tool operation, and a child made by fork does not write them again.
TEST(StandardOutput, PrintedOutputIsOutBeforeTheNextOperationAndOnlyOnce) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    std::string atOperation;
    std::string screen = captured_stdout([&] {
        print_text("one");
        write_screen("direct", 1, 1, 0x07);
        print_line("two");
        file_exists("nothing.txt");
        char buffer[64] = {};
        atOperation.assign(buffer, static_cast<std::size_t>(pread(1, buffer, sizeof buffer, 0)));
        print_text("three");
        pid_t child = fork();
        if (child == 0) std::exit(0);
        int status = 0;
        waitpid(child, &status, 0);
    });
    EXPECT_EQ(atOperation, "onetwo\r\n");
    EXPECT_EQ(screen, "onetwo\r\nthree");
}

}  // namespace

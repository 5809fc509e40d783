// The command runner with the screen on a terminal (tmux): a program's output lands on
// the emulated screen, and the interactive interpreter gets the real terminal and gives
// it back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dosfiles.h"
#include "harness.h"
#include "screen.h"

namespace {

// The program side: when RUNNER_SCREEN_CASE is set, the test executable plays the
// program as the tests begin (once every part of the library is set up) and ends.
class PlayTheProgram : public ::testing::Environment {
public:
    void SetUp() override {
        const char* which = std::getenv("RUNNER_SCREEN_CASE");
        if (which == nullptr) return;
        static char name[] = "runner";
        static char* argv[] = {name, nullptr};
        console_start(1, argv);
        clear_screen(-1);
        locate(3, 10);
        print_text("before the command");
        locate(5, 1);
        run_command(std::string(which) == "program" ? "shout" : "");
        locate(20, 10);
        print_text("after the command");
        read_key_wait();
        end_program();
    }
};

[[maybe_unused]] ::testing::Environment* const playing =
    ::testing::AddGlobalTestEnvironment(new PlayTheProgram);

std::string self() {
    char path[4096];
    ssize_t size = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, size > 0 ? static_cast<std::size_t>(size) : 0);
}

TEST(RunnerScreen, ProgramOutputLandsOnTheEmulatedScreen) {
    harness::ScratchDir scratch;
    scratch.write("shout", "#!/bin/sh\nprintf 'child line one\\r\\nchild line two\\r\\n'\necho oops >&2\n");
    chmod(scratch.file("shout").c_str(), 0755);
    harness::Tmux tmux({self()}, scratch.path(),
                       {"RUNNER_SCREEN_CASE=program", "COMSPEC=x", "DOS_DRIVES=C=" + scratch.path()});
    ASSERT_TRUE(tmux.wait_for("after the command"));
    EXPECT_EQ(tmux.row(3).substr(9, 18), "before the command");
    EXPECT_EQ(tmux.row(5).substr(0, 14), "child line one");
    EXPECT_EQ(tmux.row(6).substr(0, 14), "child line two");
    EXPECT_EQ(tmux.row(7).substr(0, 4), "oops");
    EXPECT_EQ(tmux.row(20).substr(9, 17), "after the command");
    tmux.key("Enter");
    EXPECT_TRUE(tmux.wait_exit());
}

TEST(RunnerScreen, InteractiveInterpreterGetsTheTerminalAndGivesItBack) {
    harness::ScratchDir scratch;
    harness::Tmux tmux({self()}, scratch.path(),
                       {"RUNNER_SCREEN_CASE=shell", "COMSPEC=/bin/sh", "SHELL=/bin/false",
                        "PS1=shell> ", "DOS_DRIVES=C=" + scratch.path()});
    ASSERT_TRUE(tmux.wait_for("shell> "));
    tmux.type("pwd > where.txt; exit");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("after the command"));
    EXPECT_EQ(tmux.row(3).substr(9, 18), "before the command");
    EXPECT_EQ(scratch.read("where.txt"), scratch.path() + "\n");
    tmux.key("Enter");
    EXPECT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 0);
}

}  // namespace

namespace {

// EXIT in capitals leaves the interpreter as exit does, in the shells that read a
// start-up file; no COMSPEC is needed.
TEST(RunnerScreen, ExitInCapitalsLeavesTheInterpreter) {
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
        if (access(shell, X_OK) != 0) continue;
        harness::ScratchDir scratch;
        harness::Tmux tmux({self()}, scratch.path(),
                           {"RUNNER_SCREEN_CASE=shell", "-COMSPEC", std::string("SHELL=") + shell,
                            "PS1=shell> ", "HOME=" + scratch.path(), "DOS_DRIVES=C=" + scratch.path()});
        // bash sets its own prompt: wait for the interpreter's start instead.
        ASSERT_TRUE(tmux.wait_for("before the command")) << shell;
        usleep(700 * 1000);
        tmux.type("EXIT");
        tmux.key("Enter");
        ASSERT_TRUE(tmux.wait_for("after the command")) << shell;
        tmux.key("Enter");
        EXPECT_TRUE(tmux.wait_exit()) << shell;
    }
}

}  // namespace

// Host programs run beside the program: their output, their exit codes, a program that
// cannot be started, and nothing of a run left going once it is stopped, once it has
// ended, or once the program that started it has ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"
#include "process_groups.h"
#include "process_state.h"

namespace {

void startIn(const harness::ScratchDir& scratch) {
    scratch.make_dir("tools");
    setenv("PATH", (scratch.file("tools") + ":/usr/bin:/bin").c_str(), 1);
    start_console_in(scratch);
}

void script(const harness::ScratchDir& scratch, const std::string& name, const std::string& body) {
    scratch.write("tools/" + name, "#!/bin/sh\n" + body);
    chmod(scratch.file("tools/" + name).c_str(), 0755);
}

// Waits (at most 10 s) for the run to end; its exit code, or -1 when it did not end.
int exitCodeOf(int run) {
    for (int k = 0; k < 1000; ++k) {
        int code = 0;
        if (program_ended(run, code) != 0) return code;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The output once it holds text (at most 10 s).
std::string outputWith(int run, const std::string& text) {
    std::string output;
    for (int k = 0; k < 1000 && output.find(text) == std::string::npos; ++k) {
        output = program_output(run);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return output;
}

bool groupGone(pid_t group) {
    for (int k = 0; k < 200; ++k) {
        if (!groupRunning(group)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

pid_t numberIn(const std::string& text) { return static_cast<pid_t>(std::atol(text.c_str())); }

TEST(ProgramRuns, OutputAndExitCodesWithTheArgumentsAsGiven) {
    harness::ScratchDir scratch;
    startIn(scratch);
    script(scratch, "scan", "echo \"$1: found\"; echo \"second $2\" >&2; exit \"$3\"\n");
    struct Case {
        std::string code;
        int exitCode;
    };
    for (const Case& c : {Case{"0", 0}, Case{"1", 1}, Case{"7", 7}}) {
        const int run = start_program({"scan", "a b;$(x)*", "'q'", c.code});
        ASSERT_GT(run, 0);
        EXPECT_EQ(exitCodeOf(run), c.exitCode);
        EXPECT_EQ(program_output(run), "a b;$(x)*: found\nsecond 'q'\n");
        stop_program(run);
    }
    // A program named with its path; it runs in the current DOS directory.
    scratch.write("c/WORK/here.txt", "");
    change_directory("WORK");
    const int run = start_program({"/bin/ls"});
    ASSERT_GT(run, 0);
    EXPECT_EQ(exitCodeOf(run), 0);
    EXPECT_EQ(program_output(run), "here.txt\n");
    stop_program(run);
}

TEST(ProgramRuns, AProgramThatCannotBeStarted) {
    harness::ScratchDir scratch;
    startIn(scratch);
    EXPECT_EQ(start_program({"no-such-scanner", "x"}), 0);
    EXPECT_EQ(tool_error_number(), 53);
    scratch.write("tools/plain", "not a program");
    EXPECT_EQ(start_program({"plain"}), 0);
    EXPECT_NE(tool_error_number(), 0);
    EXPECT_EQ(start_program({}), 0);
    EXPECT_NE(tool_error_number(), 0);
    int code = 0;
    EXPECT_EQ(program_ended(99, code), 0);
    EXPECT_EQ(program_output(99), "");
    stop_program(99);   // no such run: nothing happens
}

// The program's own PATH is searched, as the runner searches it: its absolute
// directories only (a relative one would name whatever the current directory holds).
TEST(ProgramRuns, ProgramsAreFoundInThePathsAbsoluteDirectories) {
    harness::ScratchDir scratch;
    startIn(scratch);
    script(scratch, "scan", "exit 3\n");
    set_environment_value("PATH", "tools:/bin");
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    EXPECT_EQ(start_program({"scan"}), 0);
    EXPECT_EQ(tool_error_number(), 53);
    set_environment_value("PATH", "/nowhere:" + scratch.file("tools"));
    const int run = start_program({"scan"});
    ASSERT_GT(run, 0);
    EXPECT_EQ(exitCodeOf(run), 3);
    stop_program(run);
}

TEST(ProgramRuns, LongOutputKeepsItsStartAndNeverBlocksTheProgram) {
    harness::ScratchDir scratch;
    startIn(scratch);
    script(scratch, "chatty",
           "i=0; while [ $i -lt 3000 ]; do echo \"line $i of a chatty scanner\"; i=$((i+1)); done\n");
    const int run = start_program({"chatty"});
    ASSERT_GT(run, 0);
    EXPECT_EQ(exitCodeOf(run), 0);
    const std::string output = program_output(run);
    EXPECT_EQ(output.size(), 4096u);
    EXPECT_EQ(output.rfind("line 0 of a chatty scanner\n", 0), 0u);
    stop_program(run);
}

TEST(ProgramRuns, StoppingARunStopsItsWholeProcessGroup) {
    harness::ScratchDir scratch;
    startIn(scratch);
    script(scratch, "hang", "sleep 1000 & sleep 1000 & echo $$; sleep 1000\n");
    const int run = start_program({"hang"});
    ASSERT_GT(run, 0);
    const pid_t group = numberIn(outputWith(run, "\n"));
    ASSERT_GT(group, 1);
    EXPECT_TRUE(groupRunning(group));
    int code = 0;
    EXPECT_EQ(program_ended(run, code), 0);
    stop_program(run);
    EXPECT_TRUE(groupGone(group));
    EXPECT_EQ(program_ended(run, code), 0);   // forgotten
}

TEST(ProgramRuns, WhatAnEndedRunLeftBehindInItsGroupIsStopped) {
    harness::ScratchDir scratch;
    startIn(scratch);
    script(scratch, "leaves", "sleep 1000 & echo $$; exit 2\n");
    const int run = start_program({"leaves"});
    ASSERT_GT(run, 0);
    EXPECT_EQ(exitCodeOf(run), 2);
    const pid_t group = numberIn(program_output(run));
    ASSERT_GT(group, 1);
    EXPECT_TRUE(groupGone(group));
    stop_program(run);
}

// The program ends with runs still going: through end_program every run's group is
// stopped; killed outright, it takes the run itself along (not what the run started).
TEST(ProgramRuns, RunsEndWithTheProgramThatStartedThem) {
    harness::ScratchDir scratch;
    startIn(scratch);
    script(scratch, "group", "sleep 1000 & echo $$; sleep 1000\n");
    script(scratch, "alone", "echo $$; exec sleep 1000\n");
    const std::string groupFile = scratch.file("group");
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "end_program");
        std::remove(groupFile.c_str());
        exit_code_of_child([&] {
            const int run = start_program({killed ? "alone" : "group"});
            std::ofstream(groupFile) << outputWith(run, "\n");
            if (killed) raise(SIGKILL);
            end_program();
            return 0;
        });
        std::ifstream in(groupFile);
        pid_t group = 0;
        in >> group;
        ASSERT_GT(group, 1);
        EXPECT_TRUE(groupGone(group));
    }
}

}  // namespace

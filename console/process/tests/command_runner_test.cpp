// The DOS command line runner: batch files, echo, CD and drives, external programs
// found as DOS finds them, redirections, and lines that must never reach a shell.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "captured_stdout.h"
#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

void startRunner(const harness::ScratchDir& scratch, bool withComspec = true) {
    if (withComspec) setenv("COMSPEC", "C:\\COMMAND.COM", 1);
    else unsetenv("COMSPEC");
    // Set before start_console_in, because the program takes its copy of the environment at the
    // start. The scratch tools come first, so a script there wins over a host program of the same
    // name.
    setenv("PATH", (scratch.file("tools") + ":/usr/bin:/bin").c_str(), 1);
    scratch.make_dir("tools");
    start_console_in(scratch);
}

std::string run(const std::string& line) {
    return captured_stdout([&] { run_command(line); });
}

void writeScript(const harness::ScratchDir& scratch, const std::string& name, const std::string& body) {
    scratch.write(name, "#!/bin/sh\n" + body);
    // The search for programs accepts only files with an execute bit that this process may run.
    chmod(scratch.file(name).c_str(), 0755);
}

TEST(Runner, BatchWithEchoOffShowsOnlyItsEchoes) {
    harness::ScratchDir scratch;
    startRunner(scratch);
    // The first line is still shown, prompt included, because echo starts on. The byte 0x1a ends
    // the batch, so the last echo is not reached; the literal is split after it because the e and
    // c of "echo" would otherwise be read as further hex digits.
    scratch.write("c/zcmt.bat", "echo off\r\necho hello there\r\n@echo.\r\nrem nothing\r\n:label\r\necho \x1b[1;5H!\x1a" "echo never\r\n");
    EXPECT_EQ(run("zcmt.bat"), "\r\nC:\\>echo off\r\nhello there\r\n\r\n\x1b[1;5H!\r\n");
    EXPECT_EQ(file_error_code(), 0);
}

TEST(Runner, EchoOnShowsPromptAndCommandAndAtHidesIt) {
    harness::ScratchDir scratch;
    startRunner(scratch);
    scratch.make_dir("c/Work");
    change_directory("work");
    scratch.write("c/Work/Show.Bat", "echo one\n@echo two\necho\necho off\necho\n");
    // A bare echo reports the state. Once echo off has run, the last line prints its answer
    // without a prompt or the command before it.
    EXPECT_EQ(run("SHOW"),
              "\r\nC:\\WORK>echo one\r\none\r\ntwo\r\n\r\nC:\\WORK>echo\r\nECHO is on\r\n"
              "\r\nC:\\WORK>echo off\r\nECHO is off\r\n");
    EXPECT_EQ(run("@echo plain"), "plain\r\n");
}

TEST(Runner, BatchParametersAndABatchStartedFromABatchTakesOver) {
    harness::ScratchDir scratch;
    startRunner(scratch);
    // %0 is the name as typed and %% gives one percent sign. Starting second without CALL gives up
    // the rest of first, and echo stays off across the change: second.bat has no @, yet its
    // command is not shown.
    scratch.write("c/first.bat", "@echo off\r\necho %0 got %1 and %2, 100%%\r\nsecond x\r\necho never\r\n");
    scratch.write("c/second.bat", "echo second %1\r\n");
    EXPECT_EQ(run("first one two"), "first got one and two, 100%\r\nsecond x\r\n");
    scratch.write("c/loop.bat", "@loop\r\n");
    EXPECT_EQ(run("loop"), "");   // chains itself, stopped after a bounded number of turns
}

TEST(Runner, CdAndDrivesChangeTheProgramsDriveTable) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/Bbs");
    scratch.make_dir("d/Files");
    startRunner(scratch);
    EXPECT_EQ(run("CD bbs > NUL"), "");
    EXPECT_FALSE(scratch.exists("c/NUL"));
    EXPECT_EQ(current_directory(), "\\BBS");
    // A CD that names another drive moves only that drive's own directory; C stays current until
    // "D:" below, which then lands in \FILES.
    EXPECT_EQ(run("cd D:\\files"), "");
    EXPECT_EQ(current_drive(), 'C');
    EXPECT_EQ(current_directory("D"), "\\FILES");
    // A drive with no path after it asks for that drive's directory and changes nothing.
    EXPECT_EQ(run("CD C:"), "C:\\BBS\r\n");
    EXPECT_EQ(run("cd\\"), "");
    EXPECT_EQ(current_directory(), "\\");
    EXPECT_EQ(run("CD \\nowhere"), "Invalid directory\r\n");
    EXPECT_EQ(run("D:"), "");
    EXPECT_EQ(current_drive(), 'D');
    EXPECT_EQ(run("CD"), "D:\\FILES\r\n");
    EXPECT_EQ(run("Q:"), "Invalid drive specification\r\n");
    EXPECT_EQ(current_drive(), 'D');
}

TEST(Runner, ExternalProgramWithRedirectionsRunsInTheDosDirectory) {
    harness::ScratchDir scratch;
    startRunner(scratch);
    // Reports the argument count, the working directory and whatever standard input holds, so one
    // run shows all three.
    writeScript(scratch, "tools/shout", "echo \"args:$# $1 $2\"\npwd\ncat\n");
    scratch.make_dir("c/Here");
    scratch.write("c/Here/In.Txt", "from the file\n");
    change_directory("here");
    // The redirections are taken out before the arguments are counted, and the double space makes
    // no empty one: a and b remain, so $# is 2.
    EXPECT_EQ(run("SHOUT a  b <in.txt > Out.Log"), "");
    EXPECT_EQ(scratch.read("c/Here/Out.Log"),
              "args:2 a b\n" + scratch.file("c/Here") + "\nfrom the file\n");
    // OUT.LOG must find the existing Out.Log and add to it. With no second argument the echo
    // leaves a blank after x, and cat adds nothing.
    run("shout x >> OUT.LOG");
    EXPECT_EQ(scratch.read("c/Here/Out.Log"), "args:2 a b\n" + scratch.file("c/Here") +
                                                  "\nfrom the file\nargs:1 x \n" +
                                                  scratch.file("c/Here") + "\n");
    // Without redirection the output lands on the screen; standard input is empty.
    EXPECT_EQ(run("shout"), "args:0  \n" + scratch.file("c/Here") + "\n");
    // Only the message appears, so the program is not started when its input file is missing.
    EXPECT_EQ(run("shout < missing.txt"), "File not found\r\n");
}

TEST(Runner, ProgramsFoundInAnyCaseAndBatchFilesByName) {
    harness::ScratchDir scratch;
    startRunner(scratch);
    // This one lies in the current DOS directory, which is not in PATH, and has no extension.
    writeScript(scratch, "c/Local", "echo local\n");
    scratch.write("tools/NEXT.BAT", "@echo from path\r\n");
    EXPECT_EQ(run("LOCAL"), "local\n");
    EXPECT_EQ(run("next"), "from path\r\n");
    EXPECT_EQ(run("nosuchthing arg"), "Bad command or file name\r\n");
}

TEST(Runner, ShellMetacharactersReachNoShell) {
    harness::ScratchDir scratch;
    startRunner(scratch);
    writeScript(scratch, "tools/args", "for a in \"$@\"; do echo \"[$a]\"; done\n");
    const std::string line = "args $(touch p1) `touch p2` ; touch p3 | touch p4 && touch p5 $HOME '*'";
    // The line is split at blanks alone, so "$(touch p1)" arrives as two arguments, and the quotes
    // round the star stay part of the word.
    EXPECT_EQ(run(line), "[$(touch]\n[p1)]\n[`touch]\n[p2`]\n[;]\n[touch]\n[p3]\n[|]\n[touch]\n[p4]\n"
                         "[&&]\n[touch]\n[p5]\n[$HOME]\n['*']\n");
    EXPECT_EQ(run("touch p6;"), "");   // "p6;" is just a name for touch
    // "echo;" is looked up whole as a program name, so nothing after it runs.
    EXPECT_EQ(run("echo; touch p8"), "Bad command or file name\r\n");
    // p6 is left out because touch really does make a file there, named "p6;".
    for (const char* name : {"p1", "p2", "p3", "p4", "p5", "p8"})
        EXPECT_FALSE(scratch.exists(std::string("c/") + name)) << name;
    EXPECT_TRUE(scratch.exists("c/p6;"));
}

// The runner is the library's own, so a host without COMSPEC runs command lines too.
TEST(Runner, RunsWithoutComspecAndRefusesOverLongLines) {
    harness::ScratchDir scratch;
    startRunner(scratch, false);
    EXPECT_EQ(run("echo hi"), "hi\r\n");
    EXPECT_EQ(file_error_code(), 0);
    startRunner(scratch);
    // With "echo " this is 5 + 117 = 122 characters, the longest line that runs here; one more
    // gives no output and sets the file error.
    EXPECT_EQ(run("echo " + std::string(117, 'x')), std::string(117, 'x') + "\r\n");
    EXPECT_EQ(run("echo " + std::string(118, 'x')), "");
    EXPECT_NE(file_error_code(), 0);
}

TEST(Runner, EmptyLineStartsTheInteractiveInterpreterInTheDosDirectory) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/Node");
    // These lines become the interpreter's standard input, and exit ends it.
    scratch.write("keys", "pwd > marker\nexit\n");
    setenv("SHELL", "/bin/sh", 1);
    startRunner(scratch, false);
    change_directory("node");
    // The interpreter reads the test's own descriptor 0, so that is pointed at the keys file and
    // put back afterwards for the tests that follow.
    int saved = dup(0);
    int keys = open(scratch.file("keys").c_str(), O_RDONLY);
    dup2(keys, 0);
    run_command("");
    dup2(saved, 0);
    close(keys);
    close(saved);
    EXPECT_EQ(file_error_code(), 0);
    // The marker was written by a relative name, so both its place and its content show the
    // directory the interpreter started in.
    EXPECT_EQ(scratch.read("c/Node/marker"), scratch.file("c/Node") + "\n");
}

// COMSPEC names the interpreter: a program it names runs (the SHELL fallback only
// without COMSPEC); one that is missing starts nothing, so the caller can ask again. The
// interpreter gets SIGTERM at its default even when the program ignores it.
TEST(Runner, TheInteractiveInterpreterIsTheOneComspecNames) {
    harness::ScratchDir scratch;
    // The script sends itself SIGTERM: "survived" would reach the log only if the signal were
    // still ignored.
    writeScript(scratch, "comspec.sh", "echo comspec >> \"$LOG\"\nkill -TERM $$\necho survived >> \"$LOG\"\n");
    writeScript(scratch, "shell.sh", "echo shell >> \"$LOG\"\n");
    setenv("LOG", scratch.file("log").c_str(), 1);
    setenv("SHELL", scratch.file("shell.sh").c_str(), 1);
    struct Case {
        std::string comspec;   // "" unset
        int fileError;
        std::string log;
    };
    // A COMSPEC that cannot be run gives error 2 and an empty log, which shows that SHELL does not
    // step in for it.
    const Case cases[] = {{scratch.file("comspec.sh"), 0, "comspec\n"},
                          {"C:\\COMMAND.COM", 2, ""},
                          {scratch.file("missing.sh"), 2, ""},
                          {"", 0, "shell\n"}};
    // Unless a handler is already in place for hang-up, this leaves SIGTERM ignored, and an
    // ignored signal stays ignored across exec unless it is reset.
    finish_when_stopped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comspec);
        startRunner(scratch, false);   // the environment is taken at the start
        if (!c.comspec.empty()) setenv("COMSPEC", c.comspec.c_str(), 1);
        // The second start takes in the COMSPEC just set; the one in startRunner ran without it.
        start_console_in(scratch);
        // The scripts append, so a log left by the previous case would spoil this one.
        std::remove(scratch.file("log").c_str());
        run_command("");
        EXPECT_EQ(file_error_code(), c.fileError);
        EXPECT_EQ(scratch.read("log"), c.log);
    }
    // Signal settings belong to the whole process and would otherwise carry over into later tests.
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
}

}  // namespace

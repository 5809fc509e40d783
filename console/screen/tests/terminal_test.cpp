// The console on a real terminal (tmux) and with standard input and output redirected,
// as the programs meet it. The test executable is also its own probe program: run with
// one of the probe names below it does that job instead of running the tests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dosfiles.h"
#include "harness.h"
#include "screen.h"
#include "terminal.h"

namespace {

std::string self;

// Both output paths on one screen: direct writes and printed ANSI text.
int probeMixed(bool alternate) {
    if (alternate) use_alternate_screen();
    set_color(15, 1);
    clear_screen(-1);
    write_screen("Direct text", 3, 5, 0x4E);
    print_text("\x1b[5;10H\x1b[1;32mPrinted green");
    print_line("");
    locate(7, 1);
    print_text("\x1b[0;36;44mcyan on blue\x1b[0m");
    write_screen(std::string("\x18\xb3\x1a", 3), 9, 1, 0x07);
    write_screen("keep colour", 3, 20, 0x4E);
    write_screen("KEEP", 3, 20, -1);
    locate(11, 1, 1);
    int key = read_key_wait();
    write_screen("key " + number_text(key), 12, 1, 0x1F);
    locate(13, 1);
    return 0;  // the draw and the restore at exit
}

// Lines only, in the terminal's ordinary flow.
int probeFlow() {
    print_line("");
    print_line("\x1b[1;37mBright \x1b[1;32mgreen");
    print_text("\x1b[0m");
    print_line("plain \xb3 line");
    return 0;
}

int probePrint() {
    print_line("");
    write_screen("not printed", 1, 1, 0x4F);
    print_text("a\x1b[1;31mb\x07");
    clear_screen();
    print_line("c");
    return 0;
}

int probeKeys() {
    for (;;) {
        int key = read_key_wait();
        if (key == 0) break;
        print_line(number_text(key));
    }
    print_line(input_ended() ? "ended" : "not ended");
    print_line(inkey().empty() && read_key() == 0 ? "empty" : "a key");
    return 0;
}

// Looks for keys without taking them: none yet, one that comes, an ESC alone and ESC
// then a letter, the end of the input.
int probeLook() {
    print_line("none " + number_text(key_waiting(0)));
    const int waited = key_waiting(20000);
    const int still = key_waiting(0);
    const int key = read_key_wait();
    print_line("came " + number_text(waited) + " " + number_text(still) + " " + number_text(key));
    // An ESC alone is a key once its wait for the rest is over; ESC and a letter no Alt
    // key is bound to are two keys, the second decoded as the first is taken.
    const int lone = key_waiting(20000);
    const int esc = read_key_wait();
    print_line("lone " + number_text(lone) + " " + number_text(esc));
    const int pair = key_waiting(20000);
    const int first = read_key_wait();
    const int next = key_waiting(0);
    const int second = read_key_wait();
    print_line("pair " + number_text(pair) + " " + number_text(first) + " " + number_text(next) + " " +
               number_text(second));
    const int ended = key_waiting(20000);
    print_line("ended " + number_text(ended) + " " + number_text(read_key_wait()));
    return 0;
}

// Key numbers on one line, until q; Alt-C and Alt-R bound unless told otherwise.
int probeTerminalKeys(bool altKeys) {
    if (altKeys) bind_alt_keys({key_alt_c, key_alt_r});
    print_line("ready");
    std::string line;
    for (;;) {
        int key = read_key_wait();
        if (key == 0 || key == 'q') break;
        line += number_text(key) + " ";
    }
    print_line(line + "done");
    return 0;
}

int probeEdit() {
    std::string text = "abcd";
    locate(4, 10);
    edit_in_place(text, 0x4F);
    print_line(text);
    return 0;
}

int probeSleep() {
    sleep_seconds(30);  // a key ends it early; so does the end of the input
    print_line("woke");
    return 0;
}

// The terminal handed to a child process and taken back.
int probeChild() {
    set_color(14, 4);
    clear_screen();
    write_screen("Before the child", 2, 3, 0x1E);
    locate(5, 1, 1);
    terminal_release();
    pid_t child = fork();
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", "printf 'child> '; read answer; printf 'got %s' \"$answer\"", nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    terminal_reclaim();
    write_screen("After the child", 3, 3, 0x1E);
    read_key_wait();
    return 0;
}

// Enough lookups for the directory listings to be kept (and watched), then the end.
int probeListings() {
    for (int k = 0; k < 64; ++k) file_exists("absent.txt");
    print_line("done");
    end_program();
    return 0;
}

std::string probe(const std::string& name) { return self + " " + name; }

harness::RunResult runProbe(const std::string& name, const std::string& input = "") {
    harness::ScratchDir dir;
    return harness::run({self, name}, dir.path(), {}, input);
}

}  // namespace

TEST(TerminalRedirected, StandardOutputGetsExactlyThePrintedBytes) {
    auto result = runProbe("--print");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "\r\na\x1b[1;31mb\x07" "c\r\n");
}

// A program that kept directory listings hands their slow last close to a helper at its
// end: by the time the program has ended, nothing holds its output any more.
TEST(TerminalRedirected, NothingHoldsTheOutputOnceTheProgramHasEnded) {
    harness::ScratchDir dir;
    for (int round = 0; round < 5; ++round) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            if (chdir(dir.path().c_str()) != 0) _exit(126);
            execl(self.c_str(), self.c_str(), "--listings", nullptr);
            _exit(127);
        }
        close(out[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        fcntl(out[0], F_SETFL, O_NONBLOCK);
        std::string got;
        char buffer[256];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<std::size_t>(n));
        EXPECT_EQ(n, 0) << "the output is still held open (errno " << errno << ")";
        EXPECT_EQ(got, "done\r\n");
        close(out[0]);
    }
}

TEST(TerminalRedirected, KeysFromStandardInputThenItsEnd) {
    auto result = runProbe("--keys", "x\x1b[A\r\x1b\x7f\xc3\xa9");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "120\r\n-72\r\n13\r\n27\r\n8\r\n130\r\nended\r\nempty\r\n");
    result = runProbe("--keys", "");
    EXPECT_EQ(result.out, "ended\r\nempty\r\n");
}

TEST(TerminalRedirected, KeyWaitingLooksWithoutTakingAndWaitsOnlyAsLongAsAsked) {
    harness::ScratchDir dir;
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        if (chdir(dir.path().c_str()) != 0) _exit(1);
        execl(self.c_str(), self.c_str(), "--look", nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    auto readLine = [&] {
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        return line;
    };
    EXPECT_EQ(readLine(), "none 0\r");   // nothing typed: the look comes back at once
    ASSERT_EQ(write(in[1], "x", 1), 1);
    EXPECT_EQ(readLine(), "came -1 -1 120\r");
    ASSERT_EQ(write(in[1], "\x1b", 1), 1);
    EXPECT_EQ(readLine(), "lone -1 27\r");
    ASSERT_EQ(write(in[1], "\x1bq", 2), 2);
    EXPECT_EQ(readLine(), "pair -1 27 -1 113\r");
    close(in[1]);
    EXPECT_EQ(readLine(), "ended -1 0\r");
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
}

TEST(TerminalRedirected, EditInPlaceOverwritesAndKeepsTheLength) {
    // X at 1; Right; Z at 3; Left, Left, Backspace; Y at 1; Enter.
    auto result = runProbe("--edit", "X\x1b[CZ\x1b[D\x1b[D\bY\r");
    EXPECT_EQ(result.out, "YbZd\r\n");
    result = runProbe("--edit", "123456\r");
    EXPECT_EQ(result.out, "1236\r\n");  // the last place takes every further character
    result = runProbe("--edit", "Q");  // input ends: the editing ends
    EXPECT_EQ(result.out, "Qbcd\r\n");
}

TEST(TerminalRedirected, SleepSecondsEndsAtAKeyOrTheEndOfInput) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runProbe("--sleep", "").out, "woke\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(TerminalTmux, BothOutputPathsOnOneScreenThenTheTerminalIsRestored) {
    harness::ScratchDir dir;
    harness::Tmux tmux({self, "--mixed"}, dir.path());
    ASSERT_TRUE(tmux.wait_for("Printed green"));
    EXPECT_EQ(tmux.row(3).substr(4, 11), "Direct text");
    EXPECT_EQ(tmux.row(3).substr(19, 11), "KEEP colour");
    EXPECT_EQ(tmux.row(5).substr(9, 13), "Printed green");
    EXPECT_EQ(tmux.row(7).substr(0, 12), "cyan on blue");
    EXPECT_EQ(tmux.row(9).substr(0, 9), "\xe2\x86\x91\xe2\x94\x82\xe2\x86\x92");  // ↑│→
    EXPECT_EQ(tmux.attribute(3, 5), 0x4E);
    EXPECT_EQ(tmux.attribute(3, 15), 0x4E);
    EXPECT_TRUE(tmux.shows(3, 16, 0x1F));
    EXPECT_EQ(tmux.attribute(3, 20), 0x4E);
    EXPECT_EQ(tmux.attribute(5, 10), 0x0A);  // printed: the colours its sequences give
    EXPECT_EQ(tmux.attribute(5, 22), 0x0A);
    EXPECT_TRUE(tmux.shows(5, 23, 0x1F));
    EXPECT_EQ(tmux.attribute(7, 1), 0x13);
    EXPECT_EQ(tmux.attribute(9, 1), 0x07);
    EXPECT_TRUE(tmux.shows(1, 1, 0x1F));
    EXPECT_TRUE(tmux.shows(25, 80, 0x1F));
    EXPECT_TRUE(tmux.cursor_visible());
    EXPECT_EQ(tmux.cursor_row(), 11);
    EXPECT_EQ(tmux.cursor_column(), 1);

    tmux.key("Up");
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 0);
    // What it drew stays; the terminal's modes are back.
    EXPECT_EQ(tmux.row(12).substr(0, 7), "key -72");
    EXPECT_EQ(tmux.row(3).substr(4, 11), "Direct text");
    EXPECT_FALSE(tmux.alternate_screen_on());
    EXPECT_TRUE(tmux.cursor_visible());
}

TEST(TerminalTmux, AlternateScreenIsLeftOnASignal) {
    harness::ScratchDir dir;
    harness::Tmux tmux({self, "--alternate"}, dir.path());
    ASSERT_TRUE(tmux.wait_for("Printed green"));
    EXPECT_TRUE(tmux.alternate_screen_on());
    tmux.signal(SIGTERM);
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_FALSE(tmux.alternate_screen_on());
    EXPECT_TRUE(tmux.cursor_visible());
    EXPECT_FALSE(tmux.wait_for("Printed green", 200));
}

// A terminal smaller than 80 x 25 shows the part from the top left, moved just far
// enough to show the cursor.
// Under tmux the program's process group is orphaned, so a stop signal is discarded:
// the terminal, given back for the stop, must be taken again and redrawn.
TEST(TerminalTmux, StopAndResizeSignalsRedraw) {
    harness::ScratchDir dir;
    harness::Tmux tmux({self, "--alternate"}, dir.path());
    ASSERT_TRUE(tmux.wait_for("Printed green"));
    tmux.signal(SIGTSTP);
    tmux.signal(SIGCONT);
    tmux.signal(SIGWINCH);
    ASSERT_TRUE(tmux.wait_for("Printed green"));
    EXPECT_TRUE(tmux.alternate_screen_on());
    EXPECT_EQ(tmux.row(3).substr(4, 11), "Direct text");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 0);
    EXPECT_FALSE(tmux.alternate_screen_on());
}

// The keys as a real terminal sends them.
TEST(TerminalTmux, KeysFromTheTerminal) {
    harness::ScratchDir dir;
    harness::Tmux tmux({self, "--terminal-keys"}, dir.path());
    ASSERT_TRUE(tmux.wait_for("ready"));  // in raw mode from here
    tmux.keys({"Up", "Down", "Left", "Right", "Home", "End", "IC", "DC", "PageUp", "PageDown",
               "F1", "F5", "F12", "M-c", "M-r", "Enter", "BSpace", "Tab", "C-c", "Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // Esc alone, then a
    tmux.key("a");
    tmux.type("\xc3\xa9");  // é
    tmux.key("q");
    ASSERT_TRUE(tmux.wait_for("done"));
    std::string shown = tmux.row(2) + tmux.row(3);
    EXPECT_NE(shown.find("-72 -80 -75 -77 -71 -79 -82 -83 -73 -81 -59 -63 -134 -46 -19 13 8 9 3 27 97 130 done"),
              std::string::npos)
        << shown;
}

// With no Alt key bound, ESC and a letter or digit in one write (as tmux and GNU screen
// hand on an Esc typed just before a key) is Esc and then the key; Alt and a cursor key
// is still the cursor key.
TEST(TerminalTmux, EscAndAKeyAreTwoKeysWhereNoAltKeyIsBound) {
    harness::ScratchDir dir;
    harness::Tmux tmux({self, "--terminal-keys-no-alt"}, dir.path());
    ASSERT_TRUE(tmux.wait_for("ready"));
    tmux.send_bytes("\x1b" "1" "\x1b" "c" "\x1b\x1b[A" "\x1b[1;3B");
    tmux.key("M-x");
    tmux.key("q");
    ASSERT_TRUE(tmux.wait_for("done"));
    std::string shown = tmux.row(2) + tmux.row(3);
    EXPECT_NE(shown.find("27 49 27 99 -72 -80 27 120 done"), std::string::npos) << shown;
}

// A lost connection ends the key input: the program ends its own way, with exit code 0.
TEST(TerminalTmux, HangUpEndsTheInputAndTheTerminalIsGivenBack) {
    harness::ScratchDir dir;
    harness::Tmux tmux({self, "--alternate"}, dir.path());
    ASSERT_TRUE(tmux.wait_for("Printed green"));
    tmux.signal(SIGHUP);
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 0);
    EXPECT_FALSE(tmux.alternate_screen_on());
    EXPECT_TRUE(tmux.cursor_visible());
}

TEST(TerminalTmux, SmallTerminalShowsANoticeUntilItIsLargeEnough) {
    harness::ScratchDir dir;
    harness::Tmux tmux({self, "--mixed"}, dir.path(), {}, 60, 20);
    ASSERT_TRUE(tmux.wait_for("needs 80x25; this terminal is 60x20"));
    EXPECT_EQ(tmux.row(1), "needs 80x25; this terminal is 60x20" + std::string(25, ' '));
    for (int row = 2; row <= 20; ++row) EXPECT_EQ(tmux.row(row), std::string(60, ' ')) << row;
    EXPECT_FALSE(tmux.cursor_visible());
    tmux.resize(70, 30);
    ASSERT_TRUE(tmux.wait_for("this terminal is 70x30"));
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for("Printed green"));
    EXPECT_EQ(tmux.row(3).substr(4, 11), "Direct text");
    EXPECT_EQ(tmux.cursor_row(), 11);
    EXPECT_TRUE(tmux.cursor_visible());
    tmux.key("Down");
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.row(12).substr(0, 7), "key -80");
}

TEST(TerminalTmux, ChildGetsTheTerminalAndTheScreenComesBack) {
    harness::ScratchDir dir;
    harness::Tmux tmux({self, "--child"}, dir.path());
    ASSERT_TRUE(tmux.wait_for("child>"));
    EXPECT_EQ(tmux.row(2).substr(2, 16), "Before the child");  // the child starts on the program's screen
    EXPECT_EQ(tmux.cursor_row(), 5);
    EXPECT_TRUE(tmux.cursor_visible());
    tmux.type("typed");                                    // the child's terminal echoes
    ASSERT_TRUE(tmux.wait_for("child> typed"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("After the child"));
    EXPECT_FALSE(tmux.wait_for("child>", 300));            // redrawn in full
    EXPECT_EQ(tmux.row(2).substr(2, 16), "Before the child");
    EXPECT_TRUE(tmux.shows(1, 1, 0x4E));
    tmux.key("q");
    ASSERT_TRUE(tmux.wait_exit());
}

TEST(TerminalTmux, LinesOnlyStayInTheOrdinaryFlow) {
    harness::ScratchDir dir;
    harness::Tmux tmux({"/bin/sh", "-c", "echo before; exec " + probe("--flow")}, dir.path());
    ASSERT_TRUE(tmux.wait_for("plain"));
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.row(1).substr(0, 6), "before");
    EXPECT_EQ(tmux.row(3).substr(0, 12), "Bright green");
    EXPECT_EQ(tmux.attribute(3, 1), 0x0F);
    EXPECT_EQ(tmux.attribute(3, 8), 0x0A);
    EXPECT_EQ(tmux.row(4).substr(0, 14), "plain \xe2\x94\x82 line");
    EXPECT_EQ(tmux.attribute(4, 1), 0x07);
}

int main(int argc, char** argv) {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    self = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : argv[0];
    if (argc == 2) {
        std::string name = argv[1];
        if (name == "--mixed") return probeMixed(false);
        if (name == "--alternate") return probeMixed(true);
        if (name == "--flow") return probeFlow();
        if (name == "--print") return probePrint();
        if (name == "--keys") return probeKeys();
        if (name == "--look") return probeLook();
        if (name == "--edit") return probeEdit();
        if (name == "--sleep") return probeSleep();
        if (name == "--child") return probeChild();
        if (name == "--terminal-keys") return probeTerminalKeys(true);
        if (name == "--terminal-keys-no-alt") return probeTerminalKeys(false);
        if (name == "--listings") return probeListings();
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

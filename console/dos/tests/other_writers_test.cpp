// Other programs on the same files: a hold that keeps their opens waiting (also across
// the replace that puts a new file in place), the wait until none of them has a file
// open for writing any more, and a take-back of this program's own text that never
// touches theirs. The other programs are processes of their own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Another program that opens a file (flags as open takes them), writes `first`, and keeps
// it open until finish(): then it writes `last`, closes it, and lives on until it goes.
class OtherProgram {
public:
    OtherProgram(const std::string& path, int flags, const std::string& first, const std::string& last = "") {
        if (pipe(ready) != 0 || pipe(go) != 0) return;
        pid = fork();
        if (pid != 0) {
            char byte = 0;
            if (read(ready[0], &byte, 1) != 1) pid = -1;
            return;
        }
        int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
        bool written = fd >= 0 && write(fd, first.data(), first.size()) == static_cast<ssize_t>(first.size());
        char byte = written ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(1);
        if (write(fd, last.data(), last.size()) != static_cast<ssize_t>(last.size())) _exit(1);
        close(fd);
        if (write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(1);
        _exit(0);
    }
    ~OtherProgram() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Writes `last` and closes the file (after `after` milliseconds, without waiting here).
    void finish(int after = 0) {
        closer = std::thread([this, after] {
            pause(after);
            char byte = 1;
            if (write(go[1], &byte, 1) == 1 && read(ready[0], &byte, 1) == 1) closed = true;
        });
    }
    bool finished() {
        if (closer.joinable()) closer.join();
        return closed;
    }

private:
    pid_t pid = -1;
    int ready[2] = {-1, -1}, go[2] = {-1, -1};
    std::thread closer;
    bool closed = false;
};

// A process that opens the file while it is held waits until the hold is let go: what this
// program writes meanwhile comes first, also when the hold was taken on a new file that a
// replace has put in the old one's place.
TEST(OtherWriters, AHoldKeepsOtherProgramsOpensWaitingUntilLetGo) {
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "held across the replace" : "held");
        harness::ScratchDir scratch;
        scratch.write("c/LIST", "OLD\r\n");
        scratch.write("c/LIST.NEW", "NEW\r\n");
        start_console_in(scratch);
        open_file(replaced ? "LIST.NEW" : "LIST", 3, 0, mode_append);
        ASSERT_EQ(hold_others_off(3), -1);
        if (replaced) {
            replace_file("LIST.NEW", "LIST");
            ASSERT_EQ(tool_error_number(), 0);
        }
        const std::string path = scratch.file("c/LIST");
        pid_t node = fork();
        if (node == 0) {
            int fd = open(path.c_str(), O_WRONLY | O_APPEND);
            _exit(fd >= 0 && write(fd, "NODE\r\n", 6) == 6 ? 0 : 1);
        }
        pause(100);   // time for the node to reach its open
        write_bytes(3, "FIRST\r\n");
        let_others_in(3);
        int status = 0;
        waitpid(node, &status, 0);
        close_files({3});
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(scratch.read("c/LIST"), (replaced ? "NEW\r\n" : "OLD\r\n") + std::string("FIRST\r\nNODE\r\n"));
    }
}

// A file another program has open cannot be held; a file open for input cannot either.
TEST(OtherWriters, NoHoldWhileAnotherProgramHasTheFileOpen) {
    harness::ScratchDir scratch;
    scratch.write("c/LIST", "OLD\r\n");
    start_console_in(scratch);
    OtherProgram reader(scratch.file("c/LIST"), O_RDONLY, "");
    open_file("LIST", 3, 0, mode_append);
    EXPECT_EQ(hold_others_off(3), 0);
    open_file("LIST", 4, 0, mode_input);
    EXPECT_EQ(hold_others_off(4), 0);
    close_files({3, 4});
}

// The wait ends once no other program has the file open for writing: a writer that
// closes it (living on), not a reader; a writer that keeps it open outlasts the wait.
TEST(OtherWriters, TheWaitEndsWhenNoOtherProgramHasTheFileOpenForWriting) {
    harness::ScratchDir scratch;
    scratch.write("c/LIST", "OLD\r\n");
    start_console_in(scratch);
    const std::string path = scratch.file("c/LIST");
    open_file("LIST", 2, 0, mode_input);
    {
        OtherProgram writer(path, O_WRONLY | O_APPEND, "EARLY\r\n", "LATE\r\n");
        OtherProgram reader(path, O_RDONLY, "");
        writer.finish(150);
        EXPECT_EQ(wait_for_other_writers(2, 20000), -1);
        EXPECT_TRUE(writer.finished());
        EXPECT_EQ(scratch.read("c/LIST"), "OLD\r\nEARLY\r\nLATE\r\n");
        EXPECT_EQ(wait_for_other_writers(2, 20000), -1) << "a reader is no writer";
    }
    OtherProgram keeper(path, O_RDWR, "");
    EXPECT_EQ(wait_for_other_writers(2, 50), 0);
    close_files({2});
    EXPECT_EQ(wait_for_other_writers(2, 50), 0);
    EXPECT_EQ(file_error_code(), 6);
}

// Text of this program's own taken back: cut off while nobody else has the file open and
// it ends the file; blanked into a line end while another program has the file open, or
// when text follows it, which stays as it is.
TEST(OtherWriters, ATakeBackCutsOnlyWhereNoOtherProgramCanWrite) {
    struct Case {
        const char* what;
        std::string own, after;   // after: what followed the own text
        bool otherOpen;
        std::string result;
    };
    const Case cases[] = {
        {"alone at the end", "OWN.ZIP  half", "", false, "OLD\r\n"},
        {"another program has the file open", "OWN.ZIP  half", "", true, "OLD\r\n" + std::string(11, ' ') + "\r\n"},
        {"another program's line after it", "OWN.ZIP  half", "NODE\r\n", false,
         "OLD\r\n" + std::string(11, ' ') + "\r\nNODE\r\n"},
        {"one byte, another program's line after it", "O", "NODE\r\n", false, "OLD\r\n\rNODE\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness::ScratchDir scratch;
        scratch.write("c/DIR1", "OLD\r\n" + c.own + c.after);
        start_console_in(scratch);
        OtherProgram other(scratch.file(c.otherOpen ? "c/DIR1" : "c/OTHER"), O_WRONLY | O_APPEND | O_CREAT, "");
        open_file("DIR1", 3, 0, mode_append);
        take_back_text(3, 6, static_cast<std::int32_t>(c.own.size()));
        EXPECT_EQ(file_error_code(), 0);
        close_files({3});
        EXPECT_EQ(scratch.read("c/DIR1"), c.result);
    }
    take_back_text(3, 1, 1);
    EXPECT_EQ(file_error_code(), 6);
}

}  // namespace

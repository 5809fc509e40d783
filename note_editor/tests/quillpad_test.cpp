// QUILLPAD in a real terminal (tmux) on small note files, and as a process whose keys
// come from standard input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace {

// Puts a prepared notefile in a scratch directory, sends keys to QUILLPAD and checks the screen
// while it runs and the file after it ends. The Quillpad class holds directory and terminal; tests
// wait for a status such as "2 of 3" before going on, so that keys meet the record they are meant
// for. rec makes an 80-byte record whose last byte can be chosen: the field shows 79 characters
// and the editor writes a space as the 80th, so an X left there marks a record that was not
// written back. SentBytes serves the test that needs the raw output.
std::string rec(const std::string& text, char last = ' ') {
    std::string r = text.substr(0, 79);
    r.resize(79, ' ');
    return r + last;
}

// Records "Record 1" .. "Record n", each with an X in byte 80.
std::string numberedNotes(int count) {
    std::string notes;
    for (int i = 1; i <= count; ++i) notes += rec("Record " + std::to_string(i), 'X');
    return notes;
}

std::string status(const std::string& text) {
    return "Editing " + text;
}

// QUILLPAD under tmux in a scratch directory whose note file holds `notes`.
class Quillpad {
public:
    explicit Quillpad(const std::string& notes, std::vector<std::string> prefix = {})
        : tmux(command(std::move(prefix)), withNotes(dir, notes)) {}
    // Has to stay above tmux: members are built in the order they are declared, and the notefile
    // must be written into dir before the program starts there. They are destroyed in reverse, so
    // the terminal goes before its directory.
    harness::ScratchDir dir;
    harness::Tmux tmux;

    bool showsStatus(const std::string& text) { return tmux.wait_for(status(text)); }
    std::string field() { return tmux.row(10).substr(0, 79); }
    // Esc, and the program ends (false when it does not).
    bool endsOnEsc() {
        tmux.key("Escape");
        return tmux.wait_exit();
    }
    std::string notes() const { return dir.read("notefile"); }

private:
    static std::vector<std::string> command(std::vector<std::string> prefix) {
        // Last, so that a prefix ending in a shell script after -c hands the program's path to it
        // as $0.
        prefix.push_back(harness::bin("QUILLPAD"));
        return prefix;
    }
    static const std::string& withNotes(const harness::ScratchDir& dir, const std::string& notes) {
        dir.write("notefile", notes);
        return dir.path();
    }
};

TEST(Quillpad, WithoutNotefileSaysWhereToRunIt) {
    harness::ScratchDir dir;
    auto result = harness::run({harness::bin("QUILLPAD")}, dir.path());
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "'NOTEFILE' Not found! You must run 'QUILLPAD' from the main bbs directory.\r\n\r\n");
    EXPECT_EQ(result.err, "'NOTEFILE' Not found! You must run 'QUILLPAD' from the main bbs directory.\n");
    EXPECT_FALSE(dir.exists("notefile"));
}

// A program in a tmux terminal of its own, for the bytes the program sends (the cursor
// shape sequences, which tmux does not show): the pane's output is copied to a file.
class SentBytes {
public:
    // The process number in the socket name and the empty configuration keep this server apart
    // from the user's own and from those of other test processes.
    SentBytes(const std::string& program, const std::string& cwd)
        : socket("marshlight-own-" + std::to_string(getpid())), output(cwd + "/.terminal-output") {
        // The short sleep leaves time for the pipe-pane call below to attach before the first
        // output; exec then puts the program in the shell's place.
        tmux("-f /dev/null new-session -d -x 80 -y 25 -s main 'cd " + cwd +
             " && sleep 0.2 && TERM=tmux-256color exec " + program + "'");
        tmux("set-option -g status off");
        tmux("pipe-pane -t main -o 'cat >> " + output + "'");
    }
    ~SentBytes() { tmux("kill-server"); }

    void key(const std::string& name) { tmux("send-keys -t main " + name); }

    // Waits until the program has sent `bytes` since the last call that found its bytes.
    bool waitForOutput(const std::string& bytes) {
        // 250 tries 20 ms apart make at least 5 seconds. The whole output is read afresh and
        // searched from the end of the last match, so a sequence sent earlier cannot satisfy a
        // later call.
        for (int i = 0; i < 250; ++i) {
            std::string sent = readAll(output);
            std::size_t at = sent.find(bytes, seen);
            if (at != std::string::npos) {
                seen = at + bytes.size();
                return true;
            }
            usleep(20000);
        }
        return false;
    }

private:
    std::string tmux(const std::string& arguments) {
        std::string out;
        FILE* p = popen(("tmux -L " + socket + " " + arguments + " 2>/dev/null").c_str(), "r");
        if (!p) return out;
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        // Waits for the command to finish, so calls take effect in the order they are made.
        pclose(p);
        return out;
    }
    static std::string readAll(const std::string& path) {
        std::string out;
        // A file that is not there yet reads as empty, and waitForOutput tries again.
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            std::size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
            std::fclose(f);
        }
        return out;
    }
    std::string socket;
    std::string output;
    std::size_t seen = 0;
};

TEST(Quillpad, PaintsItsScreenAndTheFirstRecord) {
    Quillpad q(numberedNotes(3));
    ASSERT_TRUE(q.showsStatus("1 of 3   "));
    EXPECT_EQ(q.tmux.row(1).substr(26, 28), "Marshlight 'notefile' Editor");
    EXPECT_EQ(q.tmux.row(2).substr(34, 11), "Version 1.0");
    // The editor sends the bytes 0x18 and 0x19, which must appear as arrows. The text takes 64
    // columns from column 8, and 9 blanks fill the row to 80.
    EXPECT_EQ(q.tmux.row(24).substr(7),
              "Press 'ESC' to End. \u2191 \u2193 to move thru file.  PgUp= -10  PgDn= +10"
              "         ");
    EXPECT_EQ(q.tmux.row(12).substr(28, 20), "Editing 1 of 3      ");
    EXPECT_EQ(q.field(), rec("Record 1").substr(0, 79));
    EXPECT_EQ(q.tmux.cursor_row(), 10);
    EXPECT_EQ(q.tmux.cursor_column(), 1);
}

TEST(Quillpad, PaintsItsTextsInTheirColours) {
    Quillpad q(numberedNotes(3));
    ASSERT_TRUE(q.showsStatus("1 of 3"));
    struct Span {
        int row, first, last, attribute;
    };
    // Rows and columns count from 1. The last two spans check that nothing is painted past the
    // field's 79 columns or past the status, whose "1 of 3" and three blanks end at column 45.
    const Span spans[] = {
        {1, 27, 54, 0x36},  {2, 35, 45, 0x3F},  {24, 8, 71, 0x78}, {12, 29, 36, 0x4B},
        {12, 37, 45, 0x4B}, {10, 1, 79, 0x1F},  {10, 80, 80, 0x07}, {12, 46, 80, 0x07},
    };
    for (const auto& span : spans)
        for (int column = span.first; column <= span.last; ++column)
            ASSERT_TRUE(q.tmux.shows(span.row, column, span.attribute))
                << "row " << span.row << " column " << column << ": "
                << q.tmux.attribute(span.row, column);
}

TEST(Quillpad, EditedRecordIsWrittenBackWithASpaceInByte80) {
    // The 4 bytes after the third record are too few for a record: they are not counted and must
    // come through unchanged.
    Quillpad q(numberedNotes(3) + "tail");
    ASSERT_TRUE(q.showsStatus("1 of 3"));
    q.tmux.type("Note");
    q.tmux.key("Down");
    ASSERT_TRUE(q.showsStatus("2 of 3"));
    ASSERT_TRUE(q.endsOnEsc());
    EXPECT_EQ(q.tmux.exit_code(), 0);
    // Typing overwrites, so "Note" replaces "Reco". Record 2 lost its X by being shown and left,
    // though nothing was typed in it; record 3 was never on screen and keeps it.
    EXPECT_EQ(q.notes(), rec("Noterd 1") + rec("Record 2") + rec("Record 3", 'X') + "tail");
}

TEST(Quillpad, ClosingLeavesTitleAndCredit) {
    Quillpad q(numberedNotes(2));
    ASSERT_TRUE(q.showsStatus("1 of 2"));
    ASSERT_TRUE(q.endsOnEsc());
    ASSERT_TRUE(q.tmux.wait_for("Written by Varnell"));
    EXPECT_EQ(q.tmux.row(3).substr(29, 18), "Written by Varnell");
    EXPECT_EQ(q.tmux.attribute(3, 30), 0x24);
    EXPECT_EQ(q.tmux.row(1).substr(26, 28), "Marshlight 'notefile' Editor");
    EXPECT_EQ(q.tmux.row(2).substr(34, 11), "Version 1.0");
    for (int row : {10, 12, 24}) EXPECT_EQ(q.tmux.row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(q.notes(), rec("Record 1") + rec("Record 2", 'X'));
}

TEST(Quillpad, PagesThroughTwentyFiveRecords) {
    Quillpad q(numberedNotes(25));
    ASSERT_TRUE(q.showsStatus("1 of 25"));
    struct Step {
        const char* key;
        const char* status;
    };
    // Paging moves by 10 and stops at the ends: 21 goes to 25, and 5 goes to 1. Back from 25 the
    // step is a full 10, to 15. Tab and F1 leave the record where it is.
    const Step steps[] = {
        {"Up", "1 of 25"},      {"PageUp", "1 of 25"},   {"PageDown", "11 of 25"},
        {"PageDown", "21 of 25"}, {"PageDown", "25 of 25"}, {"Down", "25 of 25"},
        {"Enter", "25 of 25"},  {"PageUp", "15 of 25"},  {"Up", "14 of 25"},
        {"Enter", "15 of 25"},  {"Tab", "15 of 25"},     {"F1", "15 of 25"},
        {"PageUp", "5 of 25"},  {"PageUp", "1 of 25"},
    };
    for (const auto& step : steps) {
        q.tmux.key(step.key);
        ASSERT_TRUE(q.showsStatus(step.status)) << step.key << " -> " << step.status;
        EXPECT_EQ(q.field(), rec("Record " + std::string(step.status).substr(
                                                 0, std::string(step.status).find(' ')))
                                 .substr(0, 79));
    }
    ASSERT_TRUE(q.endsOnEsc());
    // Every record shown has been written back with a space in byte 80.
    std::string notes = q.notes();
    ASSERT_EQ(notes.size(), 25u * 80);
    // Byte 80 of record n is at index n * 80 - 1, so 79 for record 1.
    for (int shown : {1, 5, 11, 14, 15, 21, 25}) EXPECT_EQ(notes[shown * 80 - 1], ' ') << shown;
    for (int unseen : {2, 10, 20, 24}) EXPECT_EQ(notes[unseen * 80 - 1], 'X') << unseen;
}

TEST(Quillpad, ShorterStatusWipesTheLongerOne) {
    Quillpad q(numberedNotes(12));
    ASSERT_TRUE(q.showsStatus("1 of 12"));
    q.tmux.key("PageDown");
    ASSERT_TRUE(q.showsStatus("11 of 12"));
    q.tmux.key("Up");
    ASSERT_TRUE(q.showsStatus("10 of 12"));
    q.tmux.key("Up");
    ASSERT_TRUE(q.showsStatus("9 of 12"));
    // "9 of 12" is one character shorter than "10 of 12"; the three blanks the editor writes after
    // the status wipe the digit left over.
    EXPECT_EQ(q.tmux.row(12).substr(28), "Editing 9 of 12" + std::string(37, ' '));
}

TEST(Quillpad, EmptyNotefileGetsItsFirstRecord) {
    Quillpad q("");
    // The total is counted once at the start, so it stays 0 after the first record is written.
    ASSERT_TRUE(q.showsStatus("1 of 0   "));
    EXPECT_EQ(q.field(), std::string(79, ' '));
    q.tmux.key("PageDown");  // no record -1: stays on record 1
    ASSERT_TRUE(q.showsStatus("1 of 0"));
    q.tmux.type("first");
    // Down stays because just one record lies on disk by then, and PageDown because a count of 0
    // is brought back to index 0, so no second record appears.
    q.tmux.key("Down");
    q.tmux.key("PageDown");
    ASSERT_TRUE(q.endsOnEsc());
    EXPECT_EQ(q.notes(), rec("first"));
}

TEST(Quillpad, InsertModeIsLostOnLeavingTheField) {
    Quillpad q(rec("bcd") + rec("xyz"));
    ASSERT_TRUE(q.showsStatus("1 of 2"));
    q.tmux.key("IC");
    q.tmux.type("A");
    q.tmux.key("Down");
    ASSERT_TRUE(q.showsStatus("2 of 2"));
    q.tmux.type("Z");
    ASSERT_TRUE(q.endsOnEsc());
    // The A was inserted before "bcd"; the Z, typed after the move, replaced the x.
    EXPECT_EQ(q.notes(), rec("Abcd") + rec("Zyz"));
}

TEST(Quillpad, CursorIsABlockWhileInsertingAndAnUnderlineAgainAfterLeaving) {
    harness::ScratchDir dir;
    dir.write("notefile", rec("bcd") + rec("xyz"));
    SentBytes terminal(harness::bin("QUILLPAD"), dir.path());
    ASSERT_TRUE(terminal.waitForOutput("Editing 1 of 2"));
    terminal.key("IC");
    // ESC [ 2 q asks for a steady block, ESC [ 4 q for a steady underline. The underline is sought
    // after the block, so one set at the start does not count.
    EXPECT_TRUE(terminal.waitForOutput("\x1b[2 q"));
    terminal.key("Down");
    EXPECT_TRUE(terminal.waitForOutput("\x1b[4 q"));
}

TEST(Quillpad, ResumesAfterCtrlAAndCtrlB) {
    Quillpad q(rec("......"));
    ASSERT_TRUE(q.showsStatus("1 of 1"));
    q.tmux.key("IC");
    q.tmux.type("ab");
    q.tmux.key("C-a");  // written back; the cursor stays after "ab", still inserting
    ASSERT_TRUE(q.tmux.wait_for("ab......"));
    q.tmux.type("c");
    ASSERT_TRUE(q.tmux.wait_for("abc......"));
    EXPECT_EQ(q.tmux.cursor_column(), 4);
    q.tmux.key("C-b");  // the cursor goes to column 1, still inserting
    q.tmux.type("0");
    ASSERT_TRUE(q.tmux.wait_for("0abc......"));
    EXPECT_EQ(q.tmux.cursor_column(), 2);
    ASSERT_TRUE(q.endsOnEsc());
    EXPECT_EQ(q.notes(), rec("0abc......"));
}

TEST(Quillpad, TypingIntoColumn79StoresItAndStartsAgain) {
    Quillpad q(rec(std::string(78, 'a')));
    ASSERT_TRUE(q.showsStatus("1 of 1"));
    q.tmux.key("End");  // column 79, just after the text
    q.tmux.type("!");
    q.tmux.type("T");
    ASSERT_TRUE(q.endsOnEsc());
    // The ! fills column 79 and the cursor goes back to column 1 of the same record, where T
    // replaces the first a: 1 + 77 + 1 characters.
    EXPECT_EQ(q.notes(), rec("T" + std::string(77, 'a') + "!"));
}

TEST(Quillpad, EndedInputCountsAsEsc) {
    harness::ScratchDir dir;
    dir.write("notefile", rec("old") + rec("two"));
    // The input ends after three letters with no Esc, yet the record on screen is saved.
    auto result = harness::run({harness::bin("QUILLPAD")}, dir.path(), {}, "new");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(dir.read("notefile"), rec("new") + rec("two"));
}

TEST(Quillpad, LostConnectionWritesBackTheRecordOnScreen) {
    Quillpad q(rec("old") + rec("two"));
    ASSERT_TRUE(q.showsStatus("1 of 2"));
    q.tmux.type("new");
    // Without this wait the signal could arrive before the letters have been taken in.
    ASSERT_TRUE(q.tmux.wait_for("new"));
    q.tmux.signal(SIGHUP);
    ASSERT_TRUE(q.tmux.wait_exit());
    EXPECT_EQ(q.notes(), rec("new") + rec("two"));
}

TEST(Quillpad, FailedWriteIsShownAndNothingIsLostSilently) {
    // A limit of 0 makes a write that would extend the file fail, and ignoring SIGXFSZ turns that
    // into an error the editor can show. The test creates the notefile itself, outside the limit.
    Quillpad q("", {"sh", "-c", "trap '' XFSZ; ulimit -f 0; exec \"$0\""});
    ASSERT_TRUE(q.showsStatus("1 of 0"));
    q.tmux.type("kept");
    q.tmux.key("Escape");
    ASSERT_TRUE(q.tmux.wait_for("Record NOT saved"));
    EXPECT_TRUE(q.tmux.wait_for("ESC again ends without saving."));
    // While an edit is unsaved the record is not read again from the file, so the typed text stays
    // in the field. The -1 below stands for a program still running after the first Esc.
    EXPECT_EQ(q.field().substr(0, 4), "kept");
    EXPECT_EQ(q.tmux.exit_code(), -1);
    ASSERT_TRUE(q.endsOnEsc());
    EXPECT_EQ(q.tmux.exit_code(), 1);   // an edit not saved
    EXPECT_EQ(q.notes(), "");
}

TEST(Quillpad, ReadOnlyNotefileIsNotOpened) {
    harness::ScratchDir dir;
    dir.write("notefile", rec("old"));
    chmod(dir.file("notefile").c_str(), 0444);
    // The user may write in the directory, so the refusal comes from the notefile's mode; the
    // input "new" must then go unused.
    chmod(dir.path().c_str(), 0777);
    auto command = harness::as_ordinary_user({harness::bin("QUILLPAD")});
    if (command.empty()) GTEST_SKIP() << "no setpriv";
    auto result = harness::run(command, dir.path(), {}, "new");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.err, "'NOTEFILE' cannot be opened for writing (read-only?): nothing was changed.\n");
    EXPECT_EQ(result.out,
              "'NOTEFILE' cannot be opened for writing (read-only?): nothing was changed.\r\n\r\n");
    EXPECT_EQ(dir.read("notefile"), rec("old"));
}

}  // namespace

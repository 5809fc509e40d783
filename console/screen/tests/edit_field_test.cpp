// The field editor on the screen cells. Each case runs in a child process whose
// standard input holds the keys, as a terminal would send them, and then ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cell_screen.h"
#include "dosfiles.h"
#include "screen.h"

namespace {

// The two attributes differ from each other and from the 0x07 of untouched cells, so a check can
// tell a field that was left from one still being edited or never drawn.
constexpr int fieldRow = 5, leaveAttribute = 0x1B, editAttribute = 0x1F;

// Alt arrives as ESC before the letter. The literal is split because c is a hex digit and would
// join the \x1b.
const std::string kLeft = "\x1b[D", kRight = "\x1b[C", kUp = "\x1b[A", kDel = "\x1b[3~",
                  kHome = "\x1b[H", kEnd = "\x1b[F", kIns = "\x1b[2~", kPgDn = "\x1b[6~",
                  kF1 = "\x1bOP", kAltC = "\x1b" "c", kAltR = "\x1b" "r";

// What the child reports to the parent. The numbers stay -1 when no report arrives.
struct FieldResult {
    std::string text;
    int trimmed = -1;
    int exitCode = -1;
    int cursorColumn = -1;
    int startLine = -1;
    int stopLine = -1;
    std::string row;          // the characters of the field's row
    std::string attributes;   // the attributes of the field's row
};

// The text goes after its length because it may hold spaces; the row and its attributes need no
// length, being one byte for each screen column.
std::string serialise(const FieldResult& r) {
    std::ostringstream out;
    out << r.text.size() << ' ' << r.text << ' ' << r.trimmed << ' ' << r.exitCode << ' '
        << r.cursorColumn << ' ' << r.startLine << ' ' << r.stopLine << ' ' << r.row
        << r.attributes;
    return out.str();
}

// Must mirror serialise. The single get() calls take exactly one separating space, where >> would
// also eat spaces that begin the text or the row.
FieldResult deserialise(const std::string& s) {
    FieldResult r;
    std::istringstream in(s);
    std::size_t size = 0;
    in >> size;
    in.get();
    r.text.resize(size);
    in.read(r.text.data(), static_cast<std::streamsize>(size));
    in >> r.trimmed >> r.exitCode >> r.cursorColumn >> r.startLine >> r.stopLine;
    in.get();
    r.row.resize(screen_columns);
    in.read(r.row.data(), screen_columns);
    r.attributes.resize(screen_columns);
    in.read(r.attributes.data(), screen_columns);
    return r;
}

// Runs `calls` in a child whose keys are `keys`; the child reports the last call.
FieldResult inChild(const std::string& keys, const std::function<FieldResult()>& calls) {
    int keyPipe[2], resultPipe[2];
    if (pipe(keyPipe) != 0 || pipe(resultPipe) != 0) return {};
    // The keys wait in the pipe (they fit its buffer), which then ends.
    if (write(keyPipe[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        ADD_FAILURE() << "keys not sent";
    // Closed before the fork, so the child inherits no writing end; with one open it would wait
    // for more keys instead of seeing the input end.
    close(keyPipe[1]);
    pid_t pid = fork();
    if (pid == 0) {
        // Ends a child that still waits for a key after ten seconds; the parent then sees a signal
        // instead of exit status 0.
        alarm(10);
        dup2(keyPipe[0], 0);
        // Keeps what the console draws out of the test's own output.
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(keyPipe[0]);
        close(resultPipe[0]);
        char name[] = "edit_field_test";
        char* argv[] = {name, nullptr};
        // Comes after the redirections, so the console starts on the pipe and not on the terminal
        // of the test run.
        console_start(1, argv);
        std::string out = serialise(calls());
        if (write(resultPipe[1], out.data(), out.size()) < 0) _exit(2);
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // program.
        _exit(0);
    }
    close(keyPipe[0]);
    // The read loop below ends when no writing end is left open, and this copy would keep it
    // waiting for good.
    close(resultPipe[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(resultPipe[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    close(resultPipe[0]);
    int status = 0;
    // Waits after the pipe is drained, so the child cannot be stuck writing while the parent waits
    // for it.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return deserialise(out);
}

// Runs one edit and notes what it left on the screen. Text and mode are references: mode goes in
// as the way to start and comes out as the code of the ending key, so a second call with the same
// variables can resume.
FieldResult callField(std::string& text, int& mode, int numericOnly = 0, int upperCase = 0,
                      int column = 1, int edit = editAttribute) {
    FieldResult r;
    edit_field(text, r.trimmed, mode, numericOnly, upperCase, leaveAttribute, edit, fieldRow,
               column);
    r.text = text;
    r.exitCode = mode;
    r.cursorColumn = screen_cursor().column;
    r.startLine = screen_cursor().start_line;
    r.stopLine = screen_cursor().stop_line;
    for (int c = 1; c <= screen_columns; ++c) {
        r.row += static_cast<char>(screen_cell(fieldRow, c).character);
        r.attributes += static_cast<char>(screen_cell(fieldRow, c).attribute);
    }
    return r;
}

void startWithBlockCursor() {
    screen_cursor().start_line = 3;
    screen_cursor().stop_line = 7;
}

struct KeyCase {
    const char* name;
    std::string text;
    std::string keys;
    std::string expectText;
    // The character's code for an ordinary or control key, a negative number for a special one,
    // such as -75 for Left.
    int expectExit;
    int expectCursor;
    bool insert = false;     // the cursor found is a block
    int numericOnly = 0;
    int upperCase = 0;
};

// Letters, in spite of the name. Neighbours differ, so a shift by one column shows, and 79 of them
// leave column 80 free for the check right of the field.
const std::string digits79 = [] {
    std::string s;
    for (int i = 0; i < 79; ++i) s += static_cast<char>('A' + i % 26);
    return s;
}();

std::vector<KeyCase> keyCases() {
    // Four Rights lead to column 5, where Backspace takes out the fourth character; the rest moves
    // left and a space fills the end.
    std::string pulled = digits79.substr(0, 3) + digits79.substr(4) + " ";
    // Cases without a final Enter end by their last key or by the end of input. In the numeric
    // case A and x are ignored, 1e+. fills four columns, and the - typed into the fifth ends the
    // edit before Enter is read.
    return {
        {"OverwriteTyping", "hello", "HE\r", "HEllo", 13, 3},
        {"InsertWithFullFieldLosesTheLast", "abcd", "X\r", "Xabc", 13, 2, true},
        {"InsertIntoLastColumnEndsWithTheCode", "abcd", kEnd + "Z", "abcZ", 'Z', 4, true},
        {"TypingIntoLastColumnEnds", "ab", kRight + "q", "aq", 'q', 2},
        {"BackspaceInColumn5Of79", digits79, kRight + kRight + kRight + kRight + "\x7f\r", pulled,
         13, 4},
        {"BackspaceAsCtrlH", "abc", kRight + "\b\r", "bc ", 13, 1},
        {"BackspaceInFirstColumnEnds", "abc", "\x7f", "abc", 8, 1},
        {"LeftInFirstColumnEnds", "abc", kRight + kLeft + kLeft, "abc", -75, 1},
        {"RightInLastColumnEnds", "ab", kRight + kRight, "ab", -77, 2},
        {"DelPullsTheRestLeft", "abcdef", kRight + kDel + "\r", "acdef ", 13, 2},
        {"HomeGoesToTheFirstColumn", "abc", kRight + kRight + kHome + "X\r", "Xbc", 13, 2},
        {"EndGoesJustAfterTheText", "abc   ", kEnd + "X\r", "abcX  ", 13, 5},
        {"EndOnBlankFieldStaysInColumn1", "    ", kRight + kEnd + "X\r", "X   ", 13, 2},
        {"InsTogglesTheMode", "abcd", kIns + "X" + kIns + "Y\r", "XYbc", 13, 3},
        {"AltCBlanksTheField", "abc", kRight + kAltC + "\r", "   ", 13, 1},
        {"AltRBringsBackTheText", "abc", "XY" + kAltC + kAltR + "\r", "abc", 13, 1},
        {"NumericOnlyIgnoresLetters", "     ", "A1e+.x-\r", "1e+.-", '-', 5, false, 1},
        {"UpperCaseWhenTyped", "   ", "ab\r", "AB ", 13, 3, false, 0, 1},
        {"UpperCaseWhenDrawn", "abc", "\r", "ABC", 13, 1, false, 0, 1},
        {"CodePage437Character", "a", "\xc3\xa9", "\x82", 0x82, 1},
        {"TabEnds", "abc", "\t", "abc", 9, 1},
        {"CtrlCIsAPlainControlKey", "abc", "x\x03", "xbc", 3, 2},
        {"CtrlAEnds", "abc", "\x01", "abc", 1, 1},
        {"EscEnds", "abc", "x\x1b", "xbc", 27, 2},
        {"UpEnds", "abc", kUp, "abc", -72, 1},
        {"PgDnEnds", "abc", kPgDn, "abc", -81, 1},
        {"F1Ends", "abc", kF1, "abc", -59, 1},
        {"EndedInputEndsAsEsc", "abc", "xy", "xyc", 27, 3},
    };
}

class FieldKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(FieldKeys, EditsTheCellsAndEnds) {
    const KeyCase& c = GetParam();
    FieldResult r = inChild(c.keys, [&] {
        if (c.insert) startWithBlockCursor();
        std::string text = c.text;
        int mode = 0;
        return callField(text, mode, c.numericOnly, c.upperCase);
    });
    EXPECT_EQ(r.text, c.expectText);
    EXPECT_EQ(r.exitCode, c.expectExit);
    EXPECT_EQ(r.cursorColumn, c.expectCursor);
    // The trimmed length leaves out spaces at the end: "acdef " gives 5, and an all-blank field 0.
    std::size_t last = c.expectText.find_last_not_of(' ');
    EXPECT_EQ(r.trimmed, last == std::string::npos ? 0 : static_cast<int>(last) + 1);
    EXPECT_EQ(r.row.substr(0, c.text.size()), c.expectText);
    EXPECT_EQ(r.attributes.substr(0, c.text.size()), std::string(c.text.size(), leaveAttribute));
    // The index is the first cell after the field, so a case's text may have at most 79
    // characters.
    EXPECT_EQ(r.attributes[c.text.size()], 0x07) << "nothing right of the field changes";
    // The cursor shape found at the start comes back.
    EXPECT_EQ(r.startLine, c.insert ? 3 : 6);
    EXPECT_EQ(r.stopLine, 7);
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, FieldKeys, testing::ValuesIn(keyCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Neither waiting key has the code 0x45, so finding it afterwards shows that no key was taken as
// the ending one.
TEST(EditField, EmptyTextReturnsAtOnceWithTheModeUntouched) {
    FieldResult r = inChild("x\r", [] {
        std::string text;
        int mode = 0x45;
        return callField(text, mode);
    });
    EXPECT_EQ(r.exitCode, 0x45);
    EXPECT_EQ(r.text, "");
}

// After a and b the cursor is in column 3. Ctrl-A ends with code 1, which as the next mode resumes
// there: X lands in column 3 and the cursor moves to 4.
TEST(EditField, ResumeInMode1PutsTheCursorBack) {
    FieldResult r = inChild("ab\x01X\r", [] {
        std::string text = "......";
        int mode = 0;
        callField(text, mode);
        return callField(text, mode);  // mode 1 now
    });
    EXPECT_EQ(r.text, "abX...");
    EXPECT_EQ(r.exitCode, 13);
    EXPECT_EQ(r.cursorColumn, 4);
}

// In mode 2 the column says where the cursor goes, not where the field starts. The field stays in
// columns 10 to 15 from the first call, so 3 is raised to 10, and 40 is lowered to 15, where
// typing Y ends the edit.
TEST(EditField, ResumeInMode2HoldsTheColumnInsideTheField) {
    FieldResult left = inChild("\x02X\r", [] {
        std::string text = "abcdef";
        int mode = 0;
        callField(text, mode, 0, 0, 10);
        mode = 2;
        return callField(text, mode, 0, 0, 3);
    });
    EXPECT_EQ(left.row.substr(9, 6), "Xbcdef");
    EXPECT_EQ(left.cursorColumn, 11);

    FieldResult right = inChild("\x02Y", [] {
        std::string text = "abcdef";
        int mode = 0;
        callField(text, mode, 0, 0, 10);
        mode = 0x202;  // only the low byte counts
        return callField(text, mode, 0, 0, 40);
    });
    EXPECT_EQ(right.text, "abcdeY");
    EXPECT_EQ(right.exitCode, 'Y');
}

// Inserting X makes Xabc, and Y after the resume XYab. Enter leaves 13 in mode, which starts
// afresh in overwrite mode, so Z replaces the X.
TEST(EditField, ResumeKeepsInsertModeAndAFreshStartLosesIt) {
    FieldResult r = inChild(kIns + "X\x01Y\rZ\r", [] {
        std::string text = "abcd";
        int mode = 0;
        callField(text, mode);          // Ins, X, Ctrl-A
        FieldResult resumed = callField(text, mode);  // Y inserted, Enter
        // Hands a wrong middle result to the parent, whose text check then fails and shows it.
        if (resumed.text != "XYab") return resumed;
        return callField(text, mode);   // fresh start: Z overwrites
    });
    EXPECT_EQ(r.text, "ZYab");
    EXPECT_EQ(r.startLine, 6);
}

// The second call passes another text and another edit colour, yet the result comes from the
// cells, and the field ends in the leave attribute.
TEST(EditField, ResumeShowsTheScreenAndRecoloursIt) {
    FieldResult r = inChild("x\x01\r", [] {
        std::string text = "abc";
        int mode = 0;
        callField(text, mode);
        std::string other = "zzz";
        return callField(other, mode, 0, 0, 1, 0x2E);
    });
    EXPECT_EQ(r.text, "xbc");  // not redrawn from the text passed in
    EXPECT_EQ(r.attributes.substr(0, 3), std::string(3, leaveAttribute));
}

// Resuming keeps the cells, but Alt-R restores the text given to the current call: zzz, not the
// abc of the first.
TEST(EditField, AltROnResumeDrawsTheTextOfThisCall) {
    FieldResult r = inChild("x\x01" + kAltR + "\r", [] {
        std::string text = "abc";
        int mode = 0;
        callField(text, mode);
        std::string other = "zzz";
        return callField(other, mode);
    });
    EXPECT_EQ(r.text, "zzz");
}

}  // namespace

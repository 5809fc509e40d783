// SORTDESK and QUILLPAD as the terminals of sysops meet them, under tmux: the keys of
// other terminals (raw bytes through send-keys -H), the bytes a key costs (recorded with
// pipe-pane), the colours and character sets chosen by the environment, Esc and a key
// through a tmux at its default escape-time, keys while the terminal is too small, the
// bytes each TERM gets (those of the terminals with every feature compared with the ones
// kept in tests/terminal_bytes/), and xterm's Alt keys (in a real xterm on Xvfb, when
// xterm, Xvfb and xdotool are installed).
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sortdesk_bbs.h"
#include "harness.h"

namespace {

using namespace sortdesk_test;

const std::string E = "\x1b";

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A program under tmux that starts only once its output is recorded, so that the
// recording holds every byte it sends.
struct Recorded {
    harness::ScratchDir state;
    std::string file = state.file("output");
    harness::Tmux tmux;

    Recorded(std::vector<std::string> argv, const std::string& cwd, const std::vector<std::string>& env,
             int columns = 80, int rows = 25)
        : tmux(gated(state.file("go"), std::move(argv)), cwd, env, columns, rows) {
        state.write("output", "");
        tmux.record_output(file);
        sleepMs(100);  // pipe-pane is in place before the program sends its first byte
        state.write("go", "");
    }

    std::string bytes() const { return state.read("output"); }

    // Waits until the text shows and the recording has taken in everything sent so far
    // (the program then waits for a key: it has drawn all it will draw).
    std::string settled(const std::string& text) {
        EXPECT_TRUE(tmux.wait_for(text)) << "never shown: " << text;
        std::string last = bytes();
        for (int i = 0; i < 50; ++i) {
            sleepMs(40);
            std::string now = bytes();
            if (now == last && !now.empty()) return now;
            last = now;
        }
        return last;
    }

    // The bytes that one key (or byte string) costs, until the text shows.
    std::size_t cost(const std::string& keyName, const std::string& shows, bool raw = false) {
        std::size_t before = settled("").size();
        if (raw) tmux.send_bytes(keyName);
        else tmux.key(keyName);
        std::size_t after = settled(shows).size();
        return after - before;
    }

private:
    static std::vector<std::string> gated(const std::string& go, std::vector<std::string> argv) {
        std::vector<std::string> all{"/bin/sh", "-c", "while [ ! -e '" + go + "' ]; do sleep 0.01; done; exec \"$@\"", "sh"};
        all.insert(all.end(), argv.begin(), argv.end());
        return all;
    }
};

struct Scene {
    Bbs bbs;
    Scene() {
        bbs.listing({"Uploads of node 1", entryLine("AAA.ZIP", "First entry"), continuation("More about it"),
                     entryLine("BBB.ZIP", "Second entry")});
        bbs.upload("AAA.ZIP", "aaa");
        bbs.upload("BBB.ZIP", "bbb");
    }
};

std::string rec(const std::string& text) {
    std::string r = text.substr(0, 79);
    r.resize(79, ' ');
    return r + 'X';
}

std::string notes(int count) {
    std::string all;
    for (int i = 1; i <= count; ++i) all += rec("Record " + std::to_string(i));
    return all;
}

// QUILLPAD on a note file of numbered records, in its own scratch directory.
struct Notes {
    harness::ScratchDir dir;
    explicit Notes(int count) { dir.write("notefile", notes(count)); }
    std::vector<std::string> argv() const { return {harness::bin("QUILLPAD")}; }
    std::string field(harness::Tmux& tmux) const { return tmux.row(10).substr(0, 20); }
};

// Q, Y, and the closing screen's key: SORTDESK ends with nothing moved.
void quit(harness::Tmux& tmux) {
    tmux.keys({"q", "y"});
    ASSERT_TRUE(tmux.wait_for("Thanks for using and supporting SORTDESK"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_exit());
}

}  // namespace

TEST(Terminals, SortdeskFirstScreenAndAKeyCostFewBytes) {
    Scene scene;
    Recorded run(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env());
    std::string first = run.settled("Press <ENTER> to Continue...");
    EXPECT_LE(first.size(), 2500u);
    // Alt sends ESC and the key while the program runs.
    EXPECT_EQ(first.rfind(E + "[?1036s" + E + "[?1036h", 0), 0u);
    run.tmux.key("Enter");
    run.settled("This Utility is provided");
    run.tmux.key("Enter");
    run.settled("Processing 1 of 2 files");
    EXPECT_LE(run.cost("Up", "2: Games"), 50u);
    EXPECT_LE(run.cost("Up", "3: Text"), 50u);
    EXPECT_LE(run.cost("Down", "2: Games"), 50u);
    run.tmux.keys({"q", "y"});
    std::size_t closing = run.settled("Thanks for using and supporting SORTDESK").size();
    run.tmux.key("Enter");
    ASSERT_TRUE(run.tmux.wait_exit());
    // The screen put back in the alternate screen just before it goes is not sent: only
    // the terminal's own settings (Alt keys among them) come back.
    std::string all = run.settled("");
    EXPECT_EQ(all.substr(closing), E + "[?1036r" + E + "[0m" + E + "[0 q" + E + "[?7h" + E + "[?25h" + E + "[?1049l");
}

TEST(Terminals, SortdeskTakesTheCursorKeysOfOtherTerminals) {
    Scene scene;
    harness::Tmux tmux(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env());
    ASSERT_TRUE(tmux.wait_for("Press <ENTER> to Continue..."));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("This Utility is provided"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("1: Utilities"));
    struct Step { std::string bytes, shows; };
    const Step steps[] = {
        {E + "O5A", "2: Games"},        // Ctrl-Up, older VTE
        {E + "[a", "3: Text"},          // rxvt Shift-Up
        {E + "Ob", "2: Games"},         // rxvt Ctrl-Down
        {E + E + "[A", "3: Text"},      // Alt-Up (PuTTY, rxvt): the arrow, not ESC
        {E + "O1;2P" + E + "[b", "2: Games"},  // Shift-F1 is no stray P (a Down)
    };
    for (const Step& step : steps) {
        tmux.send_bytes(step.bytes);
        EXPECT_TRUE(tmux.wait_for(step.shows)) << testing::PrintToString(step.bytes);
    }
    EXPECT_FALSE(tmux.wait_for("Choose DIRxx file", 200));
    quit(tmux);
}

TEST(Terminals, QuillpadDownCostsOneDrawAndModifiedKeysTypeNothing) {
    Notes n(5);
    Recorded run(n.argv(), n.dir.path(), {});
    run.settled("Editing 1 of 5");
    EXPECT_LE(run.cost("Down", "Editing 2 of 5"), 110u);
    EXPECT_EQ(n.field(run.tmux), "Record 2            ");
    run.tmux.send_bytes(E + "O1;2P" + E + "O5B");   // Shift-F1, then Ctrl-Down
    EXPECT_TRUE(run.tmux.wait_for("Editing 3 of 5"));
    run.tmux.send_bytes(E + E + "[A");               // Alt-Up: up, QUILLPAD goes on
    EXPECT_TRUE(run.tmux.wait_for("Editing 2 of 5"));
    run.tmux.send_bytes(E + "[b");                   // rxvt Shift-Down
    EXPECT_TRUE(run.tmux.wait_for("Editing 3 of 5"));
    EXPECT_EQ(run.tmux.exit_code(), -1);
    run.tmux.key("Escape");
    ASSERT_TRUE(run.tmux.wait_exit());
    std::string written = n.dir.read("notefile");   // visited records end in a blank
    ASSERT_EQ(written.size(), 400u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(written.substr(i * 80, 79), rec("Record " + std::to_string(i + 1)).substr(0, 79));
    // The recording may take in the last bytes a moment after the program has ended.
    std::string tail;
    for (int i = 0; i < 50 && !contains(tail, E + "[?1036r"); ++i) {
        if (i > 0) sleepMs(40);
        std::string all = run.bytes();
        tail = all.substr(all.size() > 60 ? all.size() - 60 : 0);
    }
    EXPECT_TRUE(contains(tail, E + "[?1036r"));
}

TEST(Terminals, ColoursFollowTheEnvironment) {
    struct Case { std::vector<std::string> env; std::string blue, notBlue; };
    const Case cases[] = {
        {{"COLORTERM=truecolor"}, "48;2;0;0;170", "[44m"},
        {{"COLORTERM=24bit"}, "48;2;0;0;170", "[44m"},
        {{"COLORTERM=truecolor", "MARSHLIGHT_COLOURS=16"}, "[44m", "48;2"},
        {{"-COLORTERM", "MARSHLIGHT_COLOURS=truecolor"}, "48;2;0;0;170", "[44m"},
        {{"-COLORTERM"}, "[44m", "48;2"},
    };
    for (const Case& c : cases) {
        Notes n(2);
        harness::Tmux tmux(n.argv(), n.dir.path(), c.env);
        ASSERT_TRUE(tmux.wait_for("Editing 1 of 2"));
        std::string screen = tmux.coloured_screen();
        EXPECT_TRUE(contains(screen, c.blue)) << c.env[0] << "\n" << screen;
        EXPECT_FALSE(contains(screen, c.notBlue)) << c.env[0];
        tmux.key("Escape");
        ASSERT_TRUE(tmux.wait_exit());
    }
}

TEST(Terminals, CharacterSetsFollowTheEnvironment) {
    {
        Scene scene;
        Recorded run(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env({"MARSHLIGHT_CHARSET=cp437"}));
        run.settled("Press <ENTER> to Continue...");
        run.tmux.keys({"Enter"});
        run.settled("This Utility is provided");
        run.tmux.keys({"Enter"});
        std::string bytes = run.settled("Processing 1 of 2 files");
        EXPECT_TRUE(contains(bytes, "^v Change DL Dir \xb3 >< Change CTRL Dir \xb3"));
        EXPECT_FALSE(contains(bytes, "\xe2\x94\x82"));
        quit(run.tmux);
    }
    {
        Scene scene;
        harness::Tmux tmux(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env({"MARSHLIGHT_CHARSET=ascii"}));
        ASSERT_TRUE(tmux.wait_for("Press <ENTER> to Continue..."));
        tmux.key("Enter");
        ASSERT_TRUE(tmux.wait_for("This Utility is provided"));
        tmux.key("Enter");
        ASSERT_TRUE(tmux.wait_for("^v Change DL Dir | >< Change CTRL Dir | <-> Back | <ESC> Target Dir | <Q>uit"));
        quit(tmux);
    }
}

TEST(Terminals, QuillpadOnACodePage437TerminalTakesItsBytes) {
    Notes n(2);
    harness::Tmux tmux(n.argv(), n.dir.path(), {"MARSHLIGHT_CHARSET=cp437"});
    ASSERT_TRUE(tmux.wait_for("Editing 1 of 2"));
    tmux.send_bytes("\x82\xb3");   // é and │ as the terminal types them
    tmux.key("Escape");
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(n.dir.read("notefile").substr(0, 10), std::string("\x82\xb3") + "cord 1  ");
}

TEST(Terminals, SortdeskInASmallTerminalShowsTheNoticeThenItsScreen) {
    Scene scene;
    harness::Tmux tmux(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env(), 60, 20);
    ASSERT_TRUE(tmux.wait_for("needs 80x25; this terminal is 60x20"));
    tmux.key("Enter");
    tmux.key("Enter");
    tmux.key("q");                       // the quit question, on row 23
    sleepMs(200);
    EXPECT_FALSE(tmux.wait_for("Quit!", 100));
    tmux.resize(80, 25);
    ASSERT_TRUE(tmux.wait_for("Quit!  No items will be processed. Are you Sure (Y/N)"));
    tmux.key("y");
    ASSERT_TRUE(tmux.wait_for("Thanks for using and supporting SORTDESK"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_exit());
}

// A program under a tmux of its own, inside the test's tmux, at tmux's default settings:
// what the test sends reaches the inner tmux as a keyboard's bytes, and its escape-time
// (500 ms) joins an Esc to the key typed just after it, handing both on in one write.
struct UnderTmux {
    harness::ScratchDir state;
    std::string socket = "marshlight-inner-" + std::to_string(getpid());
    harness::Tmux tmux;

    UnderTmux(const std::vector<std::string>& argv, const std::string& cwd, const std::vector<std::string>& env)
        : tmux(inner(state, socket, argv), cwd, env) {}
    ~UnderTmux() { std::system(("tmux -L " + socket + " kill-server 2>/dev/null").c_str()); }

private:
    static std::vector<std::string> inner(const harness::ScratchDir& state, const std::string& socket,
                                          const std::vector<std::string>& argv) {
        state.write("tmux.conf", "set -g status off\n");
        std::vector<std::string> all{"tmux", "-L", socket, "-f", state.file("tmux.conf"), "new-session"};
        all.insert(all.end(), argv.begin(), argv.end());
        return all;
    }
};

// Esc and then the DIRxx number, typed at once: tmux hands on ESC 1, and SORTDESK, which
// binds no Alt key, takes Esc and then 1.
TEST(TerminalsUnderTmux, SortdeskTakesEscThenTheDirNumber) {
    Scene scene;
    UnderTmux under(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env());
    harness::Tmux& tmux = under.tmux;
    ASSERT_TRUE(tmux.wait_for("Press <ENTER> to Continue..."));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("This Utility is provided"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("Processing 1 of 2 files"));
    tmux.send_bytes(E + "2");                      // one write, within tmux's escape-time
    ASSERT_TRUE(tmux.wait_for("(1-3): 2"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("Dos Directories Available"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("Processing 2 of 2 files"));
    tmux.send_bytes(E + "q");                      // Esc, then q typed in the DIRxx field
    ASSERT_TRUE(tmux.wait_for("(1-3): q"));
    EXPECT_FALSE(tmux.wait_for("Are you Sure", 200));
}

// The field editor binds Alt-C and Alt-R: through tmux they still clear and restore the
// field, and Esc then Down (two keys) ends QUILLPAD.
TEST(TerminalsUnderTmux, QuillpadStillTakesAltCAndAltR) {
    Notes n(3);
    UnderTmux under(n.argv(), n.dir.path(), {});
    harness::Tmux& tmux = under.tmux;
    ASSERT_TRUE(tmux.wait_for("Editing 1 of 3"));
    tmux.send_bytes(E + "c");                      // Alt-C: the field is cleared
    ASSERT_TRUE(tmux.wait_for("Editing 1 of 3"));
    for (int i = 0; i < 50 && n.field(tmux) != std::string(20, ' '); ++i) sleepMs(20);
    EXPECT_EQ(n.field(tmux), std::string(20, ' '));
    tmux.send_bytes(E + "r");                      // Alt-R: back as it was
    ASSERT_TRUE(tmux.wait_for("Record 1"));
    tmux.key("M-c");
    tmux.type("New");
    tmux.key("Down");
    ASSERT_TRUE(tmux.wait_for("Editing 2 of 3"));
    tmux.send_bytes(E + "x");                      // Esc and x: QUILLPAD ends
    ASSERT_TRUE(tmux.wait_exit());
    std::string written = n.dir.read("notefile");
    ASSERT_EQ(written.size(), 240u);
    EXPECT_EQ(written.substr(0, 80), "New" + std::string(77, ' '));
    EXPECT_EQ(written.substr(80, 80), rec("Record 2").substr(0, 79) + " ");
}

// Keys typed while the notice shows wait for the screen: QUILLPAD neither types nor ends
// blind; once the terminal is large enough they act. At the end of the input they are
// dropped: nothing the sysop could not see is written.
TEST(Terminals, QuillpadInASmallTerminalHoldsTheKeysUntilTheScreenShows) {
    {
        Notes n(2);
        harness::Tmux tmux(n.argv(), n.dir.path(), {}, 60, 20);
        ASSERT_TRUE(tmux.wait_for("needs 80x25; this terminal is 60x20"));
        tmux.keys({"Z", "Escape"});
        EXPECT_FALSE(tmux.wait_exit(300));
        EXPECT_EQ(n.dir.read("notefile"), notes(2));
        tmux.resize(80, 25);
        ASSERT_TRUE(tmux.wait_exit());
        EXPECT_EQ(n.dir.read("notefile").substr(0, 10), "Zecord 1  ");
    }
    {
        Notes n(2);
        harness::Tmux tmux(n.argv(), n.dir.path(), {}, 60, 20);
        ASSERT_TRUE(tmux.wait_for("needs 80x25; this terminal is 60x20"));
        tmux.keys({"Z", "Down", "Y"});
        sleepMs(100);
        tmux.signal(SIGHUP);
        ASSERT_TRUE(tmux.wait_exit());
        EXPECT_EQ(tmux.exit_code(), 0);
        std::string written = n.dir.read("notefile");
        EXPECT_EQ(written.substr(0, 79), notes(2).substr(0, 79));
        EXPECT_EQ(written.substr(80, 79), notes(2).substr(80, 79));
    }
}

// xterm as installed sends Alt and a letter as one 8-bit character unless asked for ESC
// and the letter: Alt-C in QUILLPAD blanks the field only when the program asks.
TEST(TerminalsXterm, AltLetterReachesTheProgramInAStockXterm) {
    if (std::system("{ command -v xterm && command -v Xvfb && command -v xdotool; } >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xterm, Xvfb or xdotool is not installed";
    Notes n(3);
    const std::string script =
        "cd '" + n.dir.path() + "' || exit 1\n"
        "Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>display 2>/dev/null & xvfb=$!\n"
        "term=\n"
        "trap 'kill $term $xvfb 2>/dev/null' EXIT\n"
        "trap 'exit 1' INT TERM\n"
        "for i in $(seq 200); do [ -s display ] && break; sleep 0.05; done\n"
        "export DISPLAY=:$(cat display)\n"
        "LANG=C.UTF-8 xterm -geometry 80x25 -e sh -c 'tty > tty; exec \"$0\"' '" + harness::bin("QUILLPAD") + "' & term=$!\n"
        // QUILLPAD reads keys once its terminal is in raw mode.
        "for i in $(seq 200); do [ -s tty ] && stty -F \"$(cat tty)\" -a 2>/dev/null | grep -q -- -icanon && break; sleep 0.05; done\n"
        "sleep 0.2\n"
        "w=$(xdotool search --sync --class xterm | head -n 1)\n"
        "xdotool windowfocus --sync \"$w\"\n"
        "xdotool key --window \"$w\" alt+c\n"
        "xdotool type --window \"$w\" New\n"
        "sleep 0.2\n"
        "xdotool key --window \"$w\" Escape\n"
        "wait $term\n";
    n.dir.write("run.sh", script);
    ASSERT_EQ(std::system(("timeout 60 sh '" + n.dir.file("run.sh") + "' >/dev/null 2>&1").c_str()), 0);
    std::string written = n.dir.read("notefile");
    ASSERT_EQ(written.size(), 240u);
    EXPECT_EQ(written.substr(0, 80), "New" + std::string(77, ' '));
}

// ---- the bytes each terminal gets ----------------------------------------------------------

namespace {

// One session of each kind of screen program, key by key, each key sent once the screen
// has settled: SORTDESK in the alternate screen (colours, blink, cursor shown and hidden,
// erases), QUILLPAD on the terminal's own screen (insert and overwrite cursors, Alt keys)
// and move in the ordinary flow.
std::string sortdeskSession(const std::vector<std::string>& env) {
    Scene scene;
    Recorded run(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env(env));
    run.settled("Press <ENTER> to Continue...");
    run.tmux.key("Enter");
    run.settled("This Utility is provided");
    run.tmux.key("Enter");
    run.settled("Processing 1 of 2 files");
    const std::pair<const char*, const char*> steps[] = {
        {"Up", "2: Games"}, {"Right", "2: TWO.CTL"}, {"Left", "1: ONE.CTL"}, {"Down", "3: Text"},
        {"v", "AAA.ZIP"}, {"Escape", "Processing 1 of 2 files"}, {"q", "Are you Sure"}, {"n", "<Q>uit"},
        {"q", "Are you Sure"}, {"y", "Thanks for using and supporting SORTDESK"},
    };
    for (const auto& [key, shows] : steps) {
        run.tmux.key(key);
        run.settled(shows);
    }
    run.tmux.key("Enter");
    EXPECT_TRUE(run.tmux.wait_exit());
    return run.settled("");
}

std::string quillpadSession(const std::vector<std::string>& env) {
    Notes n(12);
    Recorded run(n.argv(), n.dir.path(), env);
    run.settled("Editing 1 of 12");
    const std::pair<const char*, const char*> steps[] = {
        {"x", "xecord 1"}, {"IC", "xecord 1"}, {"y", "xyecord 1"}, {"Down", "Editing 2 of 12"},
        {"PageDown", "Editing 12 of 12"}, {"M-c", "Editing 12 of 12"}, {"M-r", "Record 12"},
        {"PageUp", "Editing 2 of 12"}, {"End", "Editing 2 of 12"}, {"Up", "Editing 1 of 12"},
    };
    for (const auto& [key, shows] : steps) {
        run.tmux.key(key);
        run.settled(shows);
    }
    run.tmux.key("Escape");
    EXPECT_TRUE(run.tmux.wait_exit());
    return run.settled("Written by");
}

// The usage, then the question whether to replace a file (answered no).
std::string moveSession(const std::vector<std::string>& env) {
    harness::ScratchDir dir;
    dir.write("there.txt", "x");
    dir.write("here.txt", "y");
    const std::string program = harness::bin("move");
    Recorded run({"/bin/sh", "-c", "\"$0\"; exec \"$0\" here.txt there.txt", program}, dir.path(), env);
    run.settled("Overwrite (N,y)?");
    run.tmux.key("n");
    EXPECT_TRUE(run.tmux.wait_exit());
    std::string bytes = run.settled("");
    // The scratch folder's name, as its DOS path shows it, changes from run to run.
    std::string shown = "C:" + dir.path();
    for (char& c : shown) c = c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::size_t at; (at = bytes.find(shown)) != std::string::npos;) bytes.replace(at, shown.size(), "<scratch>");
    return bytes;
}

// The environment of a terminal of the given TERM, with nothing else choosing the bytes.
std::vector<std::string> terminalEnv(const std::string& term, const std::vector<std::string>& more = {}) {
    std::vector<std::string> env{"TERM=" + term, "-COLORTERM", "-MARSHLIGHT_COLOURS", "-MARSHLIGHT_CHARSET"};
    if (term.rfind("screen", 0) == 0) env.push_back("-TMUX");  // GNU screen, not tmux
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// The bytes recorded for each session, kept under tests/terminal_bytes/. With
// MARSHLIGHT_WRITE_TERMINAL_BYTES=1 the run writes them instead, for a deliberate change.
void expectBytes(const std::string& name, const std::string& bytes) {
    const std::string path = harness::source_path("tests/terminal_bytes/" + name);
    if (const char* write = std::getenv("MARSHLIGHT_WRITE_TERMINAL_BYTES"); write && std::string(write) == "1") {
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, kept) << name;
}

}  // namespace

// The terminals that have every feature the console uses get exactly the bytes kept for
// them in tests/terminal_bytes/.
class TerminalBytesAsKept : public testing::TestWithParam<const char*> {};

TEST_P(TerminalBytesAsKept, OnATerminalThatHasEverything) {
    const std::string term = GetParam();
    expectBytes(term + ".sortdesk", sortdeskSession(terminalEnv(term)));
    expectBytes(term + ".quillpad", quillpadSession(terminalEnv(term)));
    expectBytes(term + ".move", moveSession(terminalEnv(term)));
    if (term == "xterm-256color")
        expectBytes(term + ".cp437.sortdesk", sortdeskSession(terminalEnv(term, {"MARSHLIGHT_CHARSET=cp437"})));
    if (term == "xterm")
        expectBytes(term + ".truecolor.quillpad", quillpadSession(terminalEnv(term, {"COLORTERM=truecolor"})));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalBytesAsKept,
                         testing::Values("xterm", "xterm-256color", "tmux", "tmux-256color", "screen"),
                         [](const testing::TestParamInfo<const char*>& term) {
                             std::string name = term.param;
                             for (char& c : name) if (c == '-') c = '_';
                             return name;
                         });

namespace {

// The parameters of every SGR sequence in the bytes.
std::vector<int> sgrParameters(const std::string& bytes) {
    std::vector<int> all;
    for (std::size_t at = bytes.find(E + "["); at != std::string::npos; at = bytes.find(E + "[", at + 1)) {
        std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || bytes[end] != 'm') continue;
        std::string list = bytes.substr(at + 2, end - at - 2);
        for (std::size_t from = 0; from <= list.size();) {
            std::size_t next = std::min(list.find(';', from), list.size());
            all.push_back(std::atoi(list.substr(from, next - from).c_str()));
            from = next + 1;
        }
    }
    return all;
}

bool anyIn(const std::vector<int>& values, int low, int high) {
    for (int v : values)
        if (v >= low && v <= high) return true;
    return false;
}

}  // namespace

// The Linux console: 8 colours with bold for the bright ones, no alternate screen (the
// screen is cleared at the end instead), no cursor shape, no Alt-key mode of xterm; ECH,
// cursor hiding and line wrap as the terminals with every feature get them.
TEST(TerminalBytes, TheLinuxConsoleGetsOnlyWhatItHas) {
    const std::string bytes = sortdeskSession(terminalEnv("linux"));
    for (const std::string absent : {"?1049", "?1036", " q"})
        EXPECT_FALSE(contains(bytes, E + "[" + absent)) << absent;
    EXPECT_FALSE(anyIn(sgrParameters(bytes), 90, 97));
    EXPECT_TRUE(contains(bytes, E + "[0;1;37;44m"));
    EXPECT_TRUE(contains(bytes, E + "[17X"));
    EXPECT_TRUE(contains(bytes, E + "[?25l"));
    EXPECT_EQ(bytes.rfind(E + "[?7l", 0), 0u);
    EXPECT_EQ(bytes.substr(bytes.size() - 22), E + "[0m" + E + "[?7h" + E + "[?25h" + E + "[H" + E + "[2J");
    const std::string flow = moveSession(terminalEnv("linux"));
    EXPECT_TRUE(contains(flow, E + "[0;1;37mUse " + E + "[0;1;32m/B"));
    EXPECT_FALSE(contains(flow, "?1036"));
}

// vt100: no colours (bold, reverse and blink instead), no ECH, no cursor hiding; what
// shows on the screen is the same.
TEST(TerminalBytes, AVt100GetsAttributesForColours) {
    Notes n(3);
    Recorded run(n.argv(), n.dir.path(), terminalEnv("vt100", {"MARSHLIGHT_CHARSET=ascii"}));
    const std::string bytes = run.settled("Editing 1 of 3");
    EXPECT_EQ(run.tmux.row(24).substr(7, 20), "Press 'ESC' to End. ");
    EXPECT_TRUE(contains(bytes, "^ v to move thru file"));
    EXPECT_TRUE(contains(bytes, E + "[0;7mMarshlight 'notefile' Editor"));  // cyan background
    EXPECT_TRUE(contains(bytes, E + "[0;1mRecord 1"));                       // bright white on blue
    EXPECT_FALSE(anyIn(sgrParameters(bytes), 30, 49));
    EXPECT_FALSE(anyIn(sgrParameters(bytes), 90, 107));
    for (const std::string absent : {"?1049", "?1036", " q", "?25", "X"}) EXPECT_FALSE(contains(bytes, absent)) << absent;
    for (char c : bytes) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    run.tmux.key("Escape");
    ASSERT_TRUE(run.tmux.wait_exit());
}

// A terminal that cannot place its cursor gets no control sequence at all: the screen
// goes out row under row at each change, and keys still work.
TEST(TerminalBytes, ADumbTerminalGetsTheScreenRowByRow) {
    const std::string bytes = quillpadSession(terminalEnv("dumb"));
    EXPECT_EQ(bytes.find(E), std::string::npos);
    EXPECT_TRUE(contains(bytes, "\r\n                          Marshlight 'notefile' Editor\r\n"));
    EXPECT_TRUE(contains(bytes, "\r\nxyecord 1\r\n"));
    Scene scene;
    harness::Tmux tmux(scene.bbs.argv(), scene.bbs.cwd(), scene.bbs.env(terminalEnv("dumb")));
    ASSERT_TRUE(tmux.wait_for("Press <ENTER> to Continue..."));
    EXPECT_EQ(tmux.row(25).substr(0, 54), "                          Press <ENTER> to Continue...");
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("This Utility is provided"));
    tmux.key("Enter");
    ASSERT_TRUE(tmux.wait_for("Processing 1 of 2 files"));
    tmux.key("Up");
    ASSERT_TRUE(tmux.wait_for("2: Games"));
    quit(tmux);
}

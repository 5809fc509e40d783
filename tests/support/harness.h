// Test support: the programs run as real processes in scratch directories, and the
// screen programs in a real terminal (tmux), as their users meet them.
#pragma once

#include <string>
#include <vector>

namespace harness {

// Path of a built program (build/bin/NAME) and of a file in the source tree.
std::string bin(const std::string& program);
std::string source_path(const std::string& relative);

// A fresh directory under the system's temporary directory, removed (made writable
// first) when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return root; }
    std::string file(const std::string& relative) const;     // root + "/" + relative
    void write(const std::string& relative, const std::string& bytes) const;  // makes parents
    std::string read(const std::string& relative) const;     // "" when missing
    bool exists(const std::string& relative) const;
    void make_dir(const std::string& relative) const;         // with parents

private:
    std::string root;
};

// A small real file system (tmpfs of the given size, "64k") mounted on a folder for one
// test, unmounted when the object goes. Its root is mode 755, as a folder made by root
// is (not the 1777 of a bare tmpfs, in which every user could make names). Only root may mount: mounted() is false
// elsewhere, and the test then skips.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& folder, const std::string& size);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool mounted() const { return isMounted; }

private:
    std::string where;
    bool isMounted = false;
};

// An environment entry for run and Tmux: the console's clock ticks a hundred times as
// fast, so tones and pauses take a hundredth of their time.
inline const std::string fast_clock = "MARSHLIGHT_CLOCK_SPEED=100";

struct RunResult {
    int exit_code = -1;      // the exit code, or 128 + signal
    std::string out;         // standard output, byte for byte
    std::string err;         // standard error
    int group = 0;           // the process group it ran in, its own (the program's process id)
};

// Runs argv[0] (a path) with the arguments in cwd. env holds "NAME=value" entries that
// are added to (or replace in) the test's own environment; "-NAME" removes one. input goes to standard input, which
// is then closed. file_size_limit > 0 sets RLIMIT_FSIZE in the child (SIGXFSZ at its default).
RunResult run(const std::vector<std::string>& argv, const std::string& cwd,
              const std::vector<std::string>& env = {}, const std::string& input = "",
              long file_size_limit = 0, int timeout_seconds = 30);

// The argv that runs a program as an ordinary user, for whom read-only files are
// read-only: unchanged for one, through setpriv as nobody for root (who may write every
// file). Empty when root has no setpriv; the test then skips. Folders that nobody must
// reach or write need their permissions opened by the test.
std::vector<std::string> as_ordinary_user(const std::vector<std::string>& argv);

// A program in its own tmux server and an 80 x 25 (or given) terminal.
class Tmux {
public:
    Tmux(const std::vector<std::string>& argv, const std::string& cwd,
         const std::vector<std::string>& env = {}, int columns = 80, int rows = 25);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // tmux key names, each sent as one key: "Enter", "Escape", "Up", "Down", "Left",
    // "Right", "PageUp", "PageDown", "Home", "End", "IC" (Ins), "DC" (Del), "BSpace",
    // "Tab", "C-a", "M-c", "F1", or a single character.
    void key(const std::string& name);
    void keys(const std::vector<std::string>& names);
    // Literal text, byte for byte.
    void type(const std::string& text);

    // The screen as UTF-8 text, one string per row (rows 1.. at index 0..), trailing
    // blanks kept to the full width.
    std::vector<std::string> screen();
    std::string row(int row);                    // 1-based
    // The PC attribute byte (foreground, background, blink) of the cell at (row,
    // column), 1-based, read back from the terminal's colours.
    int attribute(int row, int column);
    // Whether the cell looks as a cell of that attribute does: the same attribute, or for
    // a blank, which shows no foreground and no blink, the same background.
    bool shows(int row, int column, int attribute);
    // The cursor: row and column from 1, and whether it is shown.
    int cursor_row();
    int cursor_column();
    bool cursor_visible();

    // Waits until some row contains text (UTF-8); false after timeout_ms.
    bool wait_for(const std::string& text, int timeout_ms = 5000);
    // Waits until the program has ended; false after timeout_ms.
    bool wait_exit(int timeout_ms = 5000);
    int exit_code();                             // -1 while running
    // Whether the terminal was left in the alternate screen, or with the cursor hidden
    // (tmux's own view of its modes, after the program ended).
    bool alternate_screen_on();
    // Any of tmux's formats for the pane ("#{pane_title}", "#{pane_tty}", ...), as tmux
    // prints it, without the line end.
    std::string query(const std::string& format);

    // capture-pane -e as tmux prints it: each row's text with its colour sequences.
    std::string coloured_screen();
    // Gives the terminal another size (the program sees SIGWINCH).
    void resize(int columns, int rows);
    // Raw bytes as typed at the terminal (send-keys -H), byte for byte.
    void send_bytes(const std::string& bytes);
    // From now on every byte the program sends to the terminal is appended to the file.
    void record_output(const std::string& file);

    // Sends a signal to the program.
    void signal(int signal_number);

private:
    std::string tmux(const std::string& arguments);
    std::string socket;
    std::string exit_file;
    std::string pid_file;
    int width = 80;
    std::vector<std::vector<int>> attributes;
};

}  // namespace harness

/*
 * Runs programs as child processes and gives the tests what they printed, drew and returned. run()
 * feeds one program over pipes and collects both outputs until they close. A screen program runs
 * instead in a tmux server of its own, driven by shelling out to the tmux command; its pid and
 * exit code come back through two small files written by the shells around it. Screen captures are
 * decoded row by row into text and PC attribute bytes, and the attributes stay in the object until
 * the next capture. Scratch folders and mounts are undone by destructors, so the order in which a
 * test declares them matters.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace harness {
namespace fs = std::filesystem;

std::string bin(const std::string& program) { return std::string(MARSHLIGHT_BIN_DIR) + "/" + program; }

std::string source_path(const std::string& relative) {
    return std::string(MARSHLIGHT_SOURCE_DIR) + "/" + relative;
}

// ---- scratch directories ---------------------------------------------------------------

ScratchDir::ScratchDir() {
    // An empty TMPDIR counts as unset; otherwise the pattern would start at the root folder.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/marshlight-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own
    // terminating zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    root = buffer.data();
}

// Uses the error_code overloads throughout, because an exception leaving a destructor would end
// the test program.
ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Tests make files and folders read-only; give the owner write access back first.
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Changing permissions follows symbolic links, so links are skipped to leave targets
        // outside the directory alone. A folder gets its access back here before the increment
        // descends into it.
        if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The iterator visits only what lies below root, so root needs its own change before its
    // entries can be removed.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

std::string ScratchDir::file(const std::string& relative) const { return root + "/" + relative; }

// Replaces the whole content of an existing file. The stream closes on return, so a program
// started afterwards reads the new bytes.
void ScratchDir::write(const std::string& relative, const std::string& bytes) const {
    fs::path p = file(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// An empty file gives the same result as a missing one; exists() tells them apart.
std::string ScratchDir::read(const std::string& relative) const {
    std::ifstream in(file(relative), std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ScratchDir::exists(const std::string& relative) const {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(file(relative), ec));
}

void ScratchDir::make_dir(const std::string& relative) const { fs::create_directories(file(relative)); }

// Declare this after the ScratchDir that holds the folder: it is then destroyed first, and the
// folder is no longer a busy mount point when the directory is removed.
SmallFileSystem::SmallFileSystem(const std::string& folder, const std::string& size) : where(folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    isMounted = geteuid() == 0 && mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0755").c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree at once, even if a process still has a file open
    // on it.
    if (isMounted) umount2(where.c_str(), MNT_DETACH);
}

// ---- processes ---------------------------------------------------------------------------

namespace {

// Starts from the test's own environment and applies the changes in order, so the last entry for a
// name wins.
std::vector<std::string> merged_environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const auto& change : changes) {
        bool remove = !change.empty() && change[0] == '-';
        std::string name = remove ? change.substr(1) : change.substr(0, change.find('='));
        std::erase_if(env, [&](const std::string& entry) {
            // The "=" belongs to the comparison: a change to TERM must not also drop TERMINFO=...
            return entry.compare(0, name.size() + 1, name + "=") == 0;
        });
        if (!remove) env.push_back(change);
    }
    return env;
}

// The pointers lead into the given strings, which must outlive the result and stay unchanged. The
// closing null is what execve takes as the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Inside single quotes the shell treats every character but the quote itself as plain. A quote
// therefore closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Returns standard output only; the command's exit status is dropped, and a failed popen gives an
// empty string.
std::string command_output(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

RunResult run(const std::vector<std::string>& argv, const std::string& cwd,
              const std::vector<std::string>& env, const std::string& input,
              long file_size_limit, int timeout_seconds) {
    RunResult result;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) return result;
    std::vector<std::string> args = argv;
    std::vector<std::string> environment = merged_environment(env);
    // Both arrays are built before the fork, so the child has nothing left to allocate between
    // fork and execve.
    auto c_args = c_strings(args);
    auto c_env = c_strings(environment);

    pid_t pid = fork();
    if (pid == 0) {
        // A group of its own lets the timeout kill the program together with the children it
        // started, and makes the group number equal to pid.
        setpgid(0, 0);
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // The child must not keep the write end of its own input pipe, or it would never see end
        // of file there.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
        if (file_size_limit > 0) {
            signal(SIGXFSZ, SIG_DFL);   // the program itself must cope with the limit
            struct rlimit limit {};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(file_size_limit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // 126 stands for a folder that could not be entered and 127 for a program that could not
        // be started. _exit leaves the test's copied stdio buffers unflushed.
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(c_args[0], c_args.data(), c_env.data());
        _exit(127);
    }
    // With the parent's copies of the child's ends closed, the output pipes report end of file
    // once the last process holding them has gone.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    // A program may exit without reading its input. With SIGPIPE ignored the write below returns
    // -1 and the pipe is closed, instead of the signal ending the test.
    signal(SIGPIPE, SIG_IGN);

    size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        // A blocking write of a large input could deadlock: the program waits for its output to be
        // read while the test waits for its input to be taken.
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int open_outputs = 2;
    bool killed = false;
    while (open_outputs > 0) {
        std::vector<pollfd> fds = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
        if (in_fd >= 0) fds.push_back({in_fd, POLLOUT, 0});
        // Wakes at least every 100 ms, so the deadline is checked even when the program is silent.
        int ready = poll(fds.data(), fds.size(), 100);
        if (std::chrono::steady_clock::now() > deadline && !killed) {
            // The negative number addresses the whole process group. The loop then goes on to
            // collect what is still in the pipes.
            kill(-pid, SIGKILL);
            killed = true;
        }
        if (ready <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            // POLLHUP can arrive with data still waiting, so the pipe is closed only when a read
            // returns nothing more.
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else {
                // The descriptor is set to -1 afterwards; poll skips negative entries, which keeps
                // the outputs at indexes 0 and 1 and the input at 2.
                close(fds[i].fd);
                (i == 0 ? out_pipe[0] : err_pipe[0]) = -1;
                --open_outputs;
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n < 0 || written == input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
        if (out_pipe[0] < 0 && err_pipe[0] < 0) break;
    }
    if (in_fd >= 0) close(in_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed at the deadline by SIGKILL, signal 9, gives 137.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.group = pid;
    return result;
}

std::vector<std::string> as_ordinary_user(const std::vector<std::string>& argv) {
    if (geteuid() != 0) return argv;
    const std::string setpriv = "/usr/bin/setpriv";
    if (access(setpriv.c_str(), X_OK) != 0) return {};
    std::vector<std::string> command{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// ---- tmux --------------------------------------------------------------------------------

namespace {

std::atomic<int> session_counter{0};

// PC colour number of an ANSI colour number (0..7).
int pc_colour(int ansi) {
    // ANSI has red in bit 0 and blue in bit 2, the PC the other way round, so the map swaps these
    // bits: ANSI red 1 becomes 4, and yellow 3 becomes 6.
    static const int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return map[ansi & 7];
}

// The colour state of `capture-pane -e` output, which carries on from row to row.
struct CaptureColours {
    int fg = 7, bg = 0;
    bool bright = false, blink = false;
};

// Splits one row of `capture-pane -e` output into its text (UTF-8, blank-padded to the
// width) and the attribute of each column.
std::vector<int> parse_row(const std::string& line, int columns, CaptureColours& state, std::string& text) {
    std::vector<int> attrs;
    text.clear();
    int& fg = state.fg;
    int& bg = state.bg;
    bool& bright = state.bright;
    bool& blink = state.blink;
    size_t i = 0;
    // Blink is bit 7, the background bits 4 to 6, the foreground bits 0 to 3. The sequence 1;33;44
    // gives foreground 6 with 8 added and background 1, so 0x1E; with blink it is 0x9E.
    auto current = [&] { return (blink ? 0x80 : 0) | (bg << 4) | (fg | (bright ? 8 : 0)); };
    while (i < line.size() && static_cast<int>(attrs.size()) < columns) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
            // Looks for the letter that ends the sequence. Only "m" changes colours; others are
            // stepped over without taking up a column.
            size_t end = line.find_first_of("ABCDEFGHJKSTfmsu", i + 2);
            if (end == std::string::npos) break;
            if (line[end] == 'm') {
                std::string params = line.substr(i + 2, end - i - 2);
                std::vector<int> ps;
                std::stringstream ss(params);
                std::string p;
                while (std::getline(ss, p, ';')) ps.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
                // A sequence without parameters is a full reset, the same as 0.
                if (ps.empty()) ps.push_back(0);
                for (size_t k = 0; k < ps.size(); ++k) {
                    int v = ps[k];
                    if (v == 0) { fg = 7; bg = 0; bright = false; blink = false; }
                    else if (v == 1) bright = true;
                    else if (v == 22) bright = false;
                    else if (v == 5) blink = true;
                    else if (v == 25) blink = false;
                    else if (v >= 30 && v <= 37) fg = pc_colour(v - 30);
                    else if (v == 39) fg = 7;
                    else if (v >= 40 && v <= 47) bg = pc_colour(v - 40);
                    else if (v == 49) bg = 0;
                    else if (v >= 90 && v <= 97) { fg = pc_colour(v - 90) | 8; }
                    else if (v >= 100 && v <= 107) bg = pc_colour(v - 100);
                    else if ((v == 38 || v == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
                        // Indexed form, 38;5;n or 48;5;n: n = 12 gives pc_colour(4) with 8 added,
                        // so 9. Indexes from 16 up read as 7, and a background loses its bright
                        // bit, whose place in the attribute belongs to blink.
                        int n = ps[k + 2];
                        int colour = n < 8 ? pc_colour(n) : n < 16 ? (pc_colour(n - 8) | 8) : 7;
                        if (v == 38) fg = colour; else bg = colour & 7;
                        // Steps over the two operands; otherwise the 5 would be taken for blink.
                        k += 2;
                    }
                }
                // A bright foreground given as 90-97 keeps its brightness in fg itself.
                if (fg & 8) { bright = false; }
            }
            i = end + 1;
            continue;
        }
        // One UTF-8 character is one cell.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        attrs.push_back(current());
        text.append(line, i, len);
        i += len;
    }
    // tmux leaves out the trailing cells that hold default blanks.
    while (static_cast<int>(attrs.size()) < columns) {
        attrs.push_back(0x07);
        text += ' ';
    }
    return attrs;
}

}  // namespace

// Returns when the pid file appears or after about half a second. The program may not have drawn
// yet, so a test should wait_for() some text before reading the screen.
Tmux::Tmux(const std::vector<std::string>& argv, const std::string& cwd,
           const std::vector<std::string>& env, int columns, int rows) {
    // The process id and the counter keep servers apart, both between test processes and within
    // one.
    socket = "marshlight-" + std::to_string(getpid()) + "-" + std::to_string(session_counter++);
    char dir_template[] = "/tmp/marshlight-tmux-XXXXXX";
    std::string state_dir = mkdtemp(dir_template) ? dir_template : "/tmp";
    exit_file = state_dir + "/exit";
    pid_file = state_dir + "/pid";

    std::string command;
    // The changes run in the inner shell, after TERM has been set, so an entry in env can override
    // TERM.
    for (const auto& change : env) {
        if (!change.empty() && change[0] == '-') command += "unset " + change.substr(1) + "; ";
        else command += "export " + shell_quote(change) + "; ";
    }
    command += "cd " + shell_quote(cwd) + " || exit 126; echo $$ > " + shell_quote(pid_file) + "; ";
    std::string program;
    for (const auto& a : argv) program += shell_quote(a) + " ";
    // exec keeps the pid written above; the exit code is kept by a waiting parent shell.
    std::string wrapper = "sh -c " + shell_quote(command + "exec " + program) + "; echo $? > " +
                          shell_quote(exit_file) + "; exec sleep 100000";
    // The command is quoted once for each shell that reads it: the one popen starts, the pane's
    // and the inner sh. The final sleep keeps the pane open, so its screen and modes can still be
    // read after the program ends.
    std::string start = "new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
                        " -s main " + shell_quote("TERM=tmux-256color; export TERM; " + wrapper);
    // The empty configuration keeps the user's own tmux settings out of the tests.
    tmux("-f /dev/null " + start);
    tmux("set-option -g status off");
    // The status line takes up a row, so the size is set again once it is off.
    tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    width = columns;
    // Give the program its first draw.
    for (int i = 0; i < 50 && !fs::exists(pid_file); ++i) sleep_ms(10);
}

Tmux::~Tmux() {
    tmux("kill-server");
    std::error_code ec;
    fs::remove_all(fs::path(exit_file).parent_path(), ec);
}

std::string Tmux::tmux(const std::string& arguments) {
    return command_output("tmux -L " + socket + " " + arguments + " 2>/dev/null");
}

void Tmux::key(const std::string& name) { tmux("send-keys -t main " + shell_quote(name)); }

void Tmux::keys(const std::vector<std::string>& names) {
    for (const auto& n : names) {
        key(n);
        // The pause keeps keys apart: Escape followed at once by a letter would look to the
        // program like Alt with that letter.
        sleep_ms(30);
    }
}

// With -l tmux does not look up key names, so "Enter" is typed as five letters.
void Tmux::type(const std::string& text) { tmux("send-keys -t main -l " + shell_quote(text)); }

// Each call takes a new capture and replaces attributes, one entry for each row returned.
std::vector<std::string> Tmux::screen() {
    // One capture gives both the text and the colours.
    std::string coloured = tmux("capture-pane -p -e -N -t main");
    std::stringstream cs(coloured);
    std::vector<std::string> rows;
    attributes.clear();
    CaptureColours colours;
    std::string line, text;
    while (std::getline(cs, line)) {
        attributes.push_back(parse_row(line, width, colours, text));
        rows.push_back(text);
    }
    return rows;
}

std::string Tmux::row(int r) {
    auto rows = screen();
    return r >= 1 && r <= static_cast<int>(rows.size()) ? rows[r - 1] : std::string();
}

int Tmux::attribute(int row, int column) {
    // Called for its effect on attributes; the returned text is not needed. A position off the
    // screen gives -1.
    screen();
    if (row < 1 || row > static_cast<int>(attributes.size())) return -1;
    const auto& line = attributes[row - 1];
    return column >= 1 && column <= static_cast<int>(line.size()) ? line[column - 1] : -1;
}

std::string Tmux::coloured_screen() { return tmux("capture-pane -p -e -N -t main"); }

void Tmux::resize(int columns, int rows) {
    // width must follow the new size, since screen() cuts and pads the attributes and text of each
    // row to it.
    tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    width = columns;
}

void Tmux::send_bytes(const std::string& bytes) {
    std::string hex;
    char code[4];
    // The unsigned type matters: a negative char would be widened to a negative int and print as
    // eight digits, too long for code.
    for (unsigned char c : bytes) {
        std::snprintf(code, sizeof code, "%02x", c);
        hex += std::string(" ") + code;
    }
    tmux("send-keys -t main -H" + hex);
}

void Tmux::record_output(const std::string& file) {
    // Quoted twice, for the shell that runs cat and for the one that runs tmux. Because of -o, a
    // second call closes the pipe and ends the recording.
    tmux("pipe-pane -t main -o " + shell_quote("cat >> " + shell_quote(file)));
}

// Text and attribute come from two captures, so the screen should have settled first.
bool Tmux::shows(int row, int column, int expected) {
    int actual = attribute(row, column);
    std::string line = this->row(row);
    int cell = 1;
    // Walks characters, not bytes, to find the column, taking each length from the lead byte.
    for (std::size_t i = 0; i < line.size(); ++cell) {
        std::size_t length = 1;
        auto c = static_cast<unsigned char>(line[i]);
        if (c >= 0xF0) length = 4; else if (c >= 0xE0) length = 3; else if (c >= 0xC0) length = 2;
        if (cell == column) {
            // 0x70 keeps the background alone: a blank read as 0x17 passes for an expected 0x1E,
            // while a letter would not.
            if (line.compare(i, length, " ") == 0) return (actual & 0x70) == (expected & 0x70);
            break;
        }
        i += length;
    }
    return actual == expected;
}

// tmux counts the cursor position from 0, the harness from 1.
int Tmux::cursor_row() { return std::atoi(tmux("display -p -t main '#{cursor_y}'").c_str()) + 1; }
int Tmux::cursor_column() { return std::atoi(tmux("display -p -t main '#{cursor_x}'").c_str()) + 1; }
bool Tmux::cursor_visible() { return tmux("display -p -t main '#{cursor_flag}'").rfind("1", 0) == 0; }
bool Tmux::alternate_screen_on() { return query("#{alternate_on}") == "1"; }

std::string Tmux::query(const std::string& format) {
    std::string out = tmux("display -p -t main " + shell_quote(format));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// Looks at least once, even with a timeout of 0. The text must lie within one row; a phrase
// wrapped onto the next is not found.
bool Tmux::wait_for(const std::string& text, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        for (const auto& r : screen())
            if (r.find(text) != std::string::npos) return true;
        sleep_ms(20);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool Tmux::wait_exit(int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    do {
        if (exit_code() >= 0) return true;
        sleep_ms(20);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The outer shell writes the file after the program ends. While it is missing or still empty the
// result stays -1, which wait_exit() takes as running.
int Tmux::exit_code() {
    std::ifstream in(exit_file);
    int code = -1;
    if (in >> code) return code;
    return -1;
}

void Tmux::signal(int signal_number) {
    std::ifstream in(pid_file);
    int pid = 0;
    // The number is the program's own, since the shell that wrote it was replaced by exec. Zero or
    // less is refused because kill would then address a group of processes.
    if (in >> pid && pid > 0) kill(pid, signal_number);
}

}  // namespace harness

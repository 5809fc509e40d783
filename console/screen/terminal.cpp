#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ansi_interpreter.h"
#include "cell_screen.h"
#include "flow_text.h"
#include "renderer.h"
#include "screen.h"
#include "terminal_style.h"

namespace {

struct Terminal {
    bool engaged = false;
    bool attached = false;       // standard output is a terminal we draw on
    bool rawWanted = false;      // standard input is a terminal
    bool raw = false;
    termios saved{};
    bool fullScreen = false;
    bool wantAlternate = false;
    bool released = false;       // handed to a child process
    bool restored = false;
    bool altKeys = false;        // the terminal was asked to send Alt as ESC and the key
    bool changePending = false;  // cells changed since the last draw
    std::chrono::steady_clock::time_point firstChange{};
};

Terminal t;
FlowText flowText;  // printed text for the ordinary flow, written out at the next draw
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t needRedraw = 0;
volatile sig_atomic_t hungUp = 0;

// What the signal handlers write to put the terminal back: kept ready after every draw,
// in one of two buffers so that a handler never sees one half written.
char exitBytes[2][192];
volatile sig_atomic_t exitLength[2] = {0, 0};
volatile sig_atomic_t exitIndex = 0;
char enterBytes[64];
volatile sig_atomic_t enterLength = 0;

constexpr auto changeDrawInterval = std::chrono::milliseconds(40);

// Plain write calls only, so that the signal handlers can use it too; false when a
// write fails.
bool writeRaw(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{STDOUT_FILENO, POLLOUT, 0};
            ::poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes everything, with SIGPIPE held off so that a closed pipe is a failed write, not
// the end of the program. The signal is held from the first write on for the rest of
// the run (one mask change, not two a write); commands started later begin with no
// signal held (command_runner.cpp), and a SIGPIPE left pending is taken away here.
bool writeAll(std::string_view bytes) {
    static const sigset_t pipeSignal = [] {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        return set;
    }();
    bool ok = writeRaw(bytes.data(), bytes.size());
    if (!ok && errno == EPIPE) {
        timespec zero{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &zero);
    }
    return ok;
}

// Printed bytes for a standard output that is no terminal, held while the program does
// nothing but screen work, and written before anything else can meet them or their order:
// the next file or tool operation (commands included), a wait (for a key, a tick, a
// child), the end. A run killed meanwhile leaves what it would have left just before
// those prints.
std::string heldOutput;
constexpr std::size_t heldOutputLimit = 16384;

bool writeHeldOutput() {
    if (heldOutput.empty()) return true;
    bool ok = writeAll(heldOutput);
    heldOutput.clear();
    return ok;
}

void terminalWrite(std::string_view bytes) {
    if (hungUp || bytes.empty()) return;
    writeAll(bytes);
}

// Raw mode on top of the given settings: bytes as typed, eight bits, no echo, no
// signals from keys, no output processing. Only calls a signal handler may make.
bool setRaw(termios raw) {
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

void enterRaw() {
    if (!t.rawWanted || t.raw) return;
    if (setRaw(t.saved)) t.raw = true;
}

void leaveRaw() {
    if (!t.raw) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &t.saved);
    t.raw = false;
}

// xterm sends Alt and a key as an 8-bit character unless asked for ESC and the key
// (metaSendsEscape, private mode 1036): asked while the program runs, the terminal's
// own setting saved before and put back at every end.
constexpr const char* altKeysOn = "\x1b[?1036s\x1b[?1036h";
constexpr const char* altKeysBack = "\x1b[?1036r";

// The terminal's own modes back, as far as the terminal has them: colours, cursor shape
// and visibility, line wrap.
std::string modesBack() {
    const TerminalStyle& style = terminal_style();
    std::string out = t.altKeys ? altKeysBack : "";
    if (style.attributes) out += "\x1b[0m";
    if (!t.fullScreen || !style.cursor_addressing) return out;
    if (style.cursor_shape) out += "\x1b[0 q";
    if (style.wrap_mode) out += "\x1b[?7h";
    if (style.cursor_visibility) out += "\x1b[?25h";
    return out;
}

// Sequences that give the terminal back: its modes, the alternate screen (cleared where
// the terminal has none), and the cursor left below the program's cursor (a terminal that
// cannot place it is on the row under the screen already).
std::string exitSequence() {
    const TerminalStyle& style = terminal_style();
    std::string out = modesBack();
    if (!t.fullScreen) return out;
    if (!style.cursor_addressing) return out + "\r\n";
    if (t.wantAlternate)
        return out + (style.leave_alternate.empty() ? "\x1b[H\x1b[2J" : style.leave_alternate);
    const CursorState& cursor = screen_cursor();
    out += "\x1b[" + std::to_string(renderer_terminal_row(cursor.row)) + "H";
    if (cursor.column > 1) out += "\r\n";
    return out;
}

std::string enterSequence() {
    const TerminalStyle& style = terminal_style();
    std::string out;
    if (t.wantAlternate) out += style.enter_alternate;
    if (style.wrap_mode) out += "\x1b[?7l";
    return out;
}

void prepareSignalBytes() {
    std::string bytes = exitSequence();
    int next = 1 - exitIndex;
    std::size_t n = std::min(bytes.size(), sizeof exitBytes[0]);
    std::memcpy(exitBytes[next], bytes.data(), n);
    exitLength[next] = static_cast<sig_atomic_t>(n);
    exitIndex = next;
    std::string enter = t.altKeys ? altKeysOn : "";
    if (t.fullScreen) enter += enterSequence();
    std::size_t m = std::min(enter.size(), sizeof enterBytes);
    std::memcpy(enterBytes, enter.data(), m);
    enterLength = static_cast<sig_atomic_t>(m);
}

void wake() {
    if (wakePipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = ::write(wakePipe[1], &byte, 1);
        (void)ignored;
    }
}

void restoreFromSignal() {
    int i = exitIndex;
    writeRaw(exitBytes[i], static_cast<std::size_t>(exitLength[i]));
    if (t.raw) tcsetattr(STDIN_FILENO, TCSANOW, &t.saved);
}

void onFatalSignal(int number) {
    if (!t.restored && !t.released) restoreFromSignal();
    signal(number, SIG_DFL);
    raise(number);
}

void onHangUp(int) {
    // The connection is gone: no more keys and no more drawing. The program then ends
    // as it does when its input ends, finishing the file work it is in the middle of
    // (a move phase may take long; stopping it part-way would leave half-moved files).
    if (!hungUp && !t.restored && !t.released) restoreFromSignal();
    hungUp = 1;
    wake();
}

// A crash (a fault, an abort) gives the terminal back too, then goes on to the action
// that was there before (the default, or a sanitizer's report).
struct sigaction previousCrashAction[NSIG];

void onCrash(int number, siginfo_t* info, void*) {
    if (!t.restored && !t.released) restoreFromSignal();
    sigaction(number, &previousCrashAction[number], nullptr);
    // A fault happens again when the handler returns; a signal sent by a process is
    // sent once more.
    if (info == nullptr || info->si_code <= 0) raise(number);
}

void handleCrash(int number) {
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    sigaction(number, &action, &previousCrashAction[number]);
}

void installStop();
void onContinue(int);

void onStop(int) {
    int savedErrno = errno;
    if (!t.restored && !t.released) restoreFromSignal();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Continued (or never stopped: a stop is discarded in an orphaned process group).
    installStop();
    errno = savedErrno;
    onContinue(SIGCONT);
}

void onContinue(int) {
    int savedErrno = errno;
    if (!t.restored && !t.released) {
        termios now{};
        if (t.raw && tcgetattr(STDIN_FILENO, &now) == 0) setRaw(now);
        writeRaw(enterBytes, static_cast<std::size_t>(enterLength));
        needRedraw = 1;
        resized = 1;
    }
    wake();
    errno = savedErrno;
}

void onResize(int) {
    resized = 1;
    wake();
}

void handle(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

void installStop() { handle(SIGTSTP, onStop); }

void atExit() { terminal_end(); }

void writeHeldAtExit() { writeHeldOutput(); }

void readSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        renderer_resize(size.ws_row, size.ws_col);
}

void drawNow() {
    if (resized) {
        resized = 0;
        readSize();
    }
    if (needRedraw) {
        needRedraw = 0;
        renderer_invalidate();
    }
    std::string out;
    renderer_compose(out);
    terminalWrite(out);
    t.changePending = false;
    prepareSignalBytes();
}

bool drawing() { return t.attached && t.fullScreen && !t.released && !t.restored && !hungUp; }

void writeFlow() {
    if (t.attached && !t.restored) terminalWrite(flowText.bytes);
    flowText.bytes.clear();
}

// What printed text does besides the cells: repeated in the flow until the screen is
// taken over.
void printedStep(const FlowStep& step) {
    if (!t.fullScreen) flow_compose(flowText, step);
}

void printedBell() {
    if (t.fullScreen) terminal_bell();
    else flowText.bytes += '\a';
}

void printedTakeOver() {
    writeFlow();
    terminal_full_screen();
}

const AnsiSink printedSink{printedStep, printedBell, printedTakeOver};

}  // namespace

void terminal_engage() {
    if (t.engaged) return;
    t.engaged = true;
    t.attached = isatty(STDOUT_FILENO) == 1;
    t.rawWanted = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &t.saved) == 0;
    if (!t.attached && !t.rawWanted) return;
    if (pipe(wakePipe) == 0) {
        for (int fd : wakePipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    enterRaw();
    if (t.attached && t.raw && terminal_style().alt_sends_escape) {
        t.altKeys = true;
        terminalWrite(altKeysOn);
    }
    readSize();
    prepareSignalBytes();
    for (int number : {SIGINT, SIGTERM, SIGQUIT}) handle(number, onFatalSignal);
    for (int number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) handleCrash(number);
    handle(SIGHUP, onHangUp);
    installStop();
    handle(SIGCONT, onContinue);
    handle(SIGWINCH, onResize);
    std::atexit(atExit);
}

bool terminal_attached() {
    terminal_engage();
    return t.attached;
}

bool output_is_terminal() { return terminal_attached(); }

bool terminal_screen_stays() { return t.engaged && t.attached && !hungUp && !(t.wantAlternate && t.fullScreen); }

void use_alternate_screen() {
    if (t.wantAlternate) return;
    t.wantAlternate = true;
    if (drawing()) {  // asked for late: the screen moves there now
        terminalWrite(terminal_style().enter_alternate);
        renderer_invalidate();
        prepareSignalBytes();
    }
}

void terminal_full_screen() {
    terminal_engage();
    if (t.fullScreen) return;
    t.fullScreen = true;
    if (!t.attached) return;
    terminalWrite(enterSequence());
    renderer_invalidate();
    prepareSignalBytes();
}

const AnsiSink* terminal_print_sink() { return &printedSink; }

void terminal_draw() {
    terminal_engage();
    writeHeldOutput();
    if (!flowText.bytes.empty()) writeFlow();
    if (drawing()) drawNow();
}

void terminal_changed() {
    if (!drawing()) return;
    if (!t.changePending) {
        t.changePending = true;
        t.firstChange = std::chrono::steady_clock::now();
    }
    terminal_working();
}

void terminal_working() {
    writeHeldOutput();
    if (t.changePending && drawing() &&
        std::chrono::steady_clock::now() - t.firstChange >= changeDrawInterval)
        drawNow();
}

void terminal_printed() {
    if (!flowText.bytes.empty()) writeFlow();
    terminal_changed();
}

void terminal_bell() {
    terminal_engage();
    if (t.attached && !t.released && !t.restored) terminalWrite("\a");
}

bool write_standard_output(std::string_view bytes) {
    // A child made by fork leaves the parent's held bytes to the parent.
    static const bool endRegistered = [] {
        pthread_atfork(nullptr, nullptr, [] { heldOutput.clear(); });
        return std::atexit(writeHeldAtExit) == 0;
    }();
    (void)endRegistered;
    heldOutput += bytes;
    return heldOutput.size() < heldOutputLimit || writeHeldOutput();
}

int terminal_wake_fd() {
    terminal_engage();
    return wakePipe[0];
}

void terminal_drain_wake() {
    char buffer[64];
    if (wakePipe[0] >= 0)
        while (::read(wakePipe[0], buffer, sizeof buffer) > 0) {
        }
}

bool terminal_hung_up() { return hungUp != 0; }

bool terminal_hides_screen() {
    return t.attached && t.fullScreen && !t.released && !t.restored && renderer_too_small();
}

void terminal_release() {
    terminal_engage();
    if (t.released || t.restored) return;
    terminal_draw();
    if (t.attached && !hungUp) {
        std::string out = modesBack();
        if (t.fullScreen && terminal_style().cursor_addressing) {
            // The child starts at the program's cursor, on the program's screen.
            const CursorState& cursor = screen_cursor();
            out += "\x1b[" + std::to_string(renderer_terminal_row(cursor.row)) + ";" +
                   std::to_string(std::min(cursor.column, screen_columns)) + "H";
        } else if (t.fullScreen) {
            out += "\r\n";
        }
        terminalWrite(out);
    }
    leaveRaw();
    t.released = true;
}

void terminal_reclaim() {
    if (!t.released) return;
    t.released = false;
    enterRaw();
    if (t.altKeys) terminalWrite(altKeysOn);
    if (t.attached && t.fullScreen) {
        terminalWrite(enterSequence());
        resized = 1;
        renderer_invalidate();
        terminal_draw();
    }
}

void terminal_end() {
    // The alternate screen goes away at once: what is left to draw there is not sent.
    if (!(t.wantAlternate && t.fullScreen)) terminal_draw();
    terminal_restore();
}

void terminal_restore() {
    if (!t.engaged || t.restored) return;
    if (t.attached && !hungUp && !t.released) terminalWrite(exitSequence());
    leaveRaw();
    t.restored = true;
}

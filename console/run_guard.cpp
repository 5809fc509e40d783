// Runs that rebuild a file beside the old one (lock_for_run, guard_work_file): one run at
// a time per file, and a run stopped by a signal takes its half-built work file with it.
#include "run_guard.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "terminal.h"

namespace {

// Kept open (close-on-exec) until the program ends: the kernel lets a lock go with its
// program, however it ends, so a lock is never stale.
std::vector<int> heldLocks;

char workPath[PATH_MAX];
volatile sig_atomic_t workGuarded = 0;
struct sigaction previousAction[NSIG];
bool handlersInstalled = false;

std::string folderOf(const std::string& path) {
    std::size_t cut = path.rfind('/');
    return cut == 0 || cut == std::string::npos ? "/" : path.substr(0, cut);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// SIGINT or SIGTERM: the work file goes, then the signal takes its course (the
// terminal's own handler, which gives the terminal back, or the default).
void onStopSignal(int number) {
    if (workGuarded) unlink(workPath);
    sigaction(number, &previousAction[number], nullptr);
    raise(number);
}

void installHandlers() {
    if (handlersInstalled) return;
    handlersInstalled = true;
    for (int number : {SIGINT, SIGTERM}) {
        sigaction(number, nullptr, &previousAction[number]);
        if (previousAction[number].sa_handler == SIG_IGN) continue;   // ignored by whoever started it
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigfillset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
    // A hang-up lets the run go on to its end. On a terminal its own handler does that
    // (and gives the terminal back); without one nothing else would.
    struct sigaction hangUp {};
    sigaction(SIGHUP, nullptr, &hangUp);
    if (hangUp.sa_handler == SIG_DFL) signal(SIGHUP, SIG_IGN);
}

// Opens a file or folder and locks it without waiting; -1 when it cannot, with taken 0
// when another program holds it, -1 when there is nothing to hold (the run's own steps
// then meet the cause).
int lockedOpen(const std::string& path, int how, int& taken) {
    taken = -1;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (flock(fd, how | LOCK_NB) == 0) return fd;
    if (errno == EWOULDBLOCK) taken = 0;
    close(fd);
    return -1;
}

}  // namespace

void hold_stop_signals(sigset_t& previous) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int number : {SIGINT, SIGTERM, SIGQUIT, SIGHUP}) sigaddset(&stops, number);
    sigprocmask(SIG_BLOCK, &stops, &previous);
}

void release_stop_signals(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }

void forget_work_file(const std::string& host_path) {
    if (workGuarded && host_path == workPath) workGuarded = 0;
}

int lock_for_run(std::string_view name) {
    begin_tool_operation();
    if (!tool_name_usable(name)) return -1;
    ResolvedName resolved;
    int dosError = resolve_name(name, resolved);
    if (dosError != 0 || resolved.parts.empty()) {
        fail_tool_with_dos_error(dosError != 0 ? dosError : 5);
        return -1;
    }
    // The file a link leads to is what a run rebuilds, so that is what is held, and its
    // folder is held shared. A file not made yet is held through its folder alone,
    // exclusively, so that no run can take the file its holder is about to make (nor,
    // meanwhile, any other file of that folder). Between the open and the lock the name
    // may have come to mean another file (a run that just ended installed its new one):
    // then that one is held instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat named {};
        bool exists = stat(resolved.path.c_str(), &named) == 0;
        if ((exists && !S_ISREG(named.st_mode)) || (!exists && errno != ENOENT)) return -1;
        int taken = 0;
        int folder = lockedOpen(folderOf(resolved.path), exists ? LOCK_SH : LOCK_EX, taken);
        if (folder < 0) return taken;
        int file = exists ? lockedOpen(resolved.path, LOCK_EX, taken) : -1;
        if (exists && file < 0) {
            close(folder);
            return taken;
        }
        struct stat locked {}, now {};
        bool stillNamed = stat(resolved.path.c_str(), &now) == 0;
        bool same = exists ? stillNamed && fstat(file, &locked) == 0 && sameFile(now, locked) : !stillNamed;
        if (same) {
            heldLocks.push_back(folder);
            if (file >= 0) heldLocks.push_back(file);
            return -1;
        }
        close(folder);
        if (file >= 0) close(file);
    }
    return -1;
}

void guard_work_file(std::string_view name) {
    begin_tool_operation();
    if (!tool_name_usable(name)) return;
    ResolvedName resolved;
    int dosError = resolve_name(name, resolved);
    if (dosError == 0 && (resolved.parts.empty() || resolved.path.size() >= sizeof workPath)) dosError = 5;
    if (dosError != 0) return fail_tool_with_dos_error(dosError);
    terminal_engage();   // the terminal's handlers first, so that ours hand on to them
    sigset_t previous;
    hold_stop_signals(previous);
    std::memcpy(workPath, resolved.path.c_str(), resolved.path.size() + 1);
    workGuarded = 1;
    installHandlers();
    release_stop_signals(previous);
}

// Runs that rebuild a file beside the old one (lock_for_run, guard_work_file): one run at
// a time per file, and a run stopped by a signal takes its half-built work file with it.
#include "run_guard.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "numbered_files.h"
#include "screen/terminal.h"

namespace {

// Kept open (close-on-exec) until the program ends: the kernel lets a lock go with its
// program, however it ends, so a lock is never stale. Each held name with its address
// and the lock on the file it names (-1 for none yet).
struct HeldName {
    std::string key;
    int name;
    int file;
};
std::vector<HeldName> heldNames;
pid_t namesHolder = 0;   // the process that holds them (a child made by fork holds none)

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

// A second descriptor of the program's own numbered open of the file, or -1: locking
// through it opens nothing, so a hold on the file (hold_others_off) stays.
int ownOpenOf(const std::string& path) {
    struct stat file {};
    if (stat(path.c_str(), &file) != 0) return -1;
    for (int number = 1; number <= file_slots; ++number) {
        struct stat info {};
        int fd = numbered_descriptor(number);
        if (fd >= 0 && fstat(fd, &info) == 0 && sameFile(info, file)) return fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    return -1;
}

// Opens a file (or folder) and locks it without waiting; -1 when it cannot, with taken 0 when
// another program holds it, -1 when there is nothing to hold (the run's own steps then
// meet the cause).
int lockedOpen(const std::string& path, int& taken) {
    taken = -1;
    int fd = ownOpenOf(path);
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno == EWOULDBLOCK) taken = 0;
    close(fd);
    return -1;
}

// Holds a name of a folder, whether a file has it yet or not, without making anything
// in the folder: a socket bound to an abstract address (no file anywhere) made of the
// folder's device and inode and a hash of the name in capitals, as DOS names compare.
// The kernel frees the address with its program. Programs in another network
// namespace do not see it; they still meet the lock on the file itself once it exists.
// The name's address goes to key; a name this program holds already gives -2.
int nameLock(const std::string& folder, const std::string& name, int& taken, std::string& key) {
    taken = -1;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return -1;
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) hash = (hash ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)) * 1099511628211ull;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "marshlight-run/%llx/%llx/%016llx",
                               static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                               static_cast<unsigned long long>(hash));
    key.assign(address.sun_path + 1, static_cast<std::size_t>(length));
    if (namesHolder != getpid()) heldNames.clear();
    namesHolder = getpid();
    if (std::any_of(heldNames.begin(), heldNames.end(), [&](const HeldName& h) { return h.key == key; })) return -2;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(length));
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) return fd;
    bool inUse = fd >= 0 && errno == EADDRINUSE;
    if (fd >= 0) close(fd);
    if (inUse) {
        taken = 0;
        return -1;
    }
    // Where sockets are barred (a confined service), the whole folder is held instead.
    return lockedOpen(folder, taken);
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
    // The file a link leads to is what a run rebuilds, so that is what is held: its name
    // (also before the file exists, and after a run installed a new file under it) and,
    // when it exists, the file itself (which its other names, hard links, lead to).
    // Between the open and the lock the name may have come to mean another file (a run
    // that just ended installed its new one): then that one is held instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat named {};
        bool exists = stat(resolved.path.c_str(), &named) == 0;
        if ((exists && !S_ISREG(named.st_mode)) || (!exists && errno != ENOENT)) return -1;
        std::string path = resolved.path;
        char real[PATH_MAX];
        if (exists && realpath(resolved.path.c_str(), real) != nullptr) path = real;
        int taken = 0;
        std::string key;
        int held = nameLock(folderOf(path), path.substr(path.rfind('/') + 1), taken, key);
        if (held == -1) return taken;
        int file = exists ? lockedOpen(path, taken) : -1;
        if (exists && file < 0) {
            if (held >= 0) close(held);
            return taken;
        }
        struct stat locked {}, now {};
        bool stillNamed = stat(resolved.path.c_str(), &now) == 0;
        bool same = exists ? stillNamed && fstat(file, &locked) == 0 && sameFile(now, locked) : !stillNamed;
        if (same) {
            if (held >= 0) heldNames.push_back({key, held, file});
            // Held again: the file the name led to before is no longer this run's.
            for (HeldName& again : heldNames)
                if (held == -2 && again.key == key) {
                    if (again.file >= 0) close(again.file);
                    again.file = file;
                }
            return -1;
        }
        if (held >= 0) close(held);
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

void finish_when_stopped() {
    terminal_engage();   // the terminal's hang-up handler, when there is a terminal
    struct sigaction hangUp {};
    sigaction(SIGHUP, nullptr, &hangUp);
    if (hangUp.sa_handler == SIG_DFL) {
        hangUp.sa_handler = SIG_IGN;
        sigaction(SIGHUP, &hangUp, nullptr);
    }
    for (int number : {SIGINT, SIGTERM}) {
        struct sigaction previous {};
        sigaction(number, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) sigaction(number, &hangUp, nullptr);
    }
}

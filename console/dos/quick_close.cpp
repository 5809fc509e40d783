#include "quick_close.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fcntl.h>

namespace {

// _Fork: no fork handlers run (the directory listings' handler would close the very
// descriptor in the child), and the child makes only async-signal-safe calls.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
pid_t startCloser() { return _Fork(); }
#else
pid_t startCloser() { return -1; }
#endif

// Closes every descriptor but the two, with async-signal-safe calls only.
void closeAllBut(int first, int second) {
    const unsigned low = static_cast<unsigned>(first < second ? first : second);
    const unsigned high = static_cast<unsigned>(first < second ? second : first);
    if (low > 0) syscall(SYS_close_range, 0U, low - 1, 0U);
    if (high > low + 1) syscall(SYS_close_range, low + 1, high - 1, 0U);
    syscall(SYS_close_range, high + 1, UINT_MAX, 0U);
}

}  // namespace

void close_without_waiting(int fd) {
    if (fd < 0) return;
    // The child's end of this pipe goes with every other descriptor it was given: once
    // it has, the child holds nothing of the program's but fd (no lock, no output).
    int gone[2];
    if (pipe2(gone, O_CLOEXEC) != 0) {
        close(fd);
        return;
    }
    // The child takes no signal: a ^C to the process group is the program's own.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    const pid_t closer = startCloser();
    if (closer == 0) {
        // No working directory either, that would keep its file system from being unmounted.
        if (chdir("/") != 0) _exit(0);
        // Every other descriptor goes before the pipe's end, which tells the program that
        // the child holds nothing of it any more (a run lock let go of at the end is free
        // for the next run as soon as the program has ended).
        closeAllBut(fd, gone[1]);
        close(gone[1]);
        _exit(0);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(gone[1]);
    char byte;
    if (closer > 0)
        while (read(gone[0], &byte, 1) < 0 && errno == EINTR) {
        }
    close(gone[0]);
    close(fd);
}

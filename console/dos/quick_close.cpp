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
        if (fd > 0) syscall(SYS_close_range, 0U, static_cast<unsigned>(fd - 1), 0U);
        syscall(SYS_close_range, static_cast<unsigned>(fd + 1), UINT_MAX, 0U);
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

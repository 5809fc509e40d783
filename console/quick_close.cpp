#include "quick_close.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace {

// _Fork: no fork handlers run (the directory listings' handler would close the very
// descriptor in the child), and the child may make system calls only.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
pid_t startCloser() { return _Fork(); }
#else
pid_t startCloser() { return -1; }
#endif

}  // namespace

void close_without_waiting(int fd) {
    if (fd < 0) return;
    // The child takes no signal: a ^C to the process group is the program's own.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &before);
    const pid_t closer = startCloser();
    if (closer == 0) {
        if (fd > 0) syscall(SYS_close_range, 0U, static_cast<unsigned>(fd - 1), 0U);
        syscall(SYS_close_range, static_cast<unsigned>(fd + 1), UINT_MAX, 0U);
        _exit(0);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    close(fd);
}

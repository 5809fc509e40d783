#include "quick_close.h"

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace {

alignas(64) char helperStack[16384];
int helperKeeps = -1;

// Runs in the helper on its own stack, sharing the program's memory: system calls only,
// none that can fail and set errno under the program's feet.
int closeTheRest(void*) {
    if (helperKeeps > 0) syscall(SYS_close_range, 0U, static_cast<unsigned>(helperKeeps - 1), 0U);
    syscall(SYS_close_range, static_cast<unsigned>(helperKeeps + 1), UINT_MAX, 0U);
    return 0;   // the last descriptor goes as the helper ends
}

}  // namespace

void close_without_waiting(int fd) {
    if (fd < 0) return;
    helperKeeps = fd;
    // The helper takes no signal (a ^C to the process group is the program's own), and
    // tells no one when it ends: the program's parent sees one process end, as before.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const int helper = clone(closeTheRest, helperStack + sizeof helperStack, CLONE_VM, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    (void)helper;   // with or without it, this copy goes
    close(fd);
}

// guard_work_file and finish_when_stopped: how the stop signals meet a run that must be
// finishable. The terminal (screen/terminal.h) sets up its own handlers first, so that
// those set here hand on to them.
#include <csignal>
#include <string>

#include "dos/operation_start.h"
#include "dos/run_guard.h"
#include "dosfiles.h"
#include "screen/terminal.h"

void guard_work_file(std::string_view name) {
    begin_tool_operation();
    std::string path;
    if (!resolve_work_file(name, path)) return;
    terminal_engage();
    remove_on_stop(path);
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

// Runs that rebuild a file beside the old one (guard_work_file): a run stopped by a signal
// takes its half-built work file with it (process/stop_signals.cpp sets the terminal's
// handlers up first). One run at a time per file is run_lock.cpp's.
#include "run_guard.h"

#include <climits>
#include <cstring>
#include <unistd.h>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "host_paths.h"
#include "operation_start.h"

namespace {

char workPath[PATH_MAX];
volatile sig_atomic_t workGuarded = 0;
struct sigaction previousAction[NSIG];
bool handlersInstalled = false;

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

bool resolve_work_file(std::string_view name, std::string& host_path) {
    if (!tool_name_usable(name)) return false;
    ResolvedName resolved;
    int dosError = resolve_name(name, resolved);
    if (dosError == 0 && (resolved.parts.empty() || resolved.path.size() >= sizeof workPath)) dosError = 5;
    if (dosError != 0) {
        fail_tool_with_dos_error(dosError);
        return false;
    }
    host_path = resolved.path;
    return true;
}

void remove_on_stop(const std::string& host_path) {
    sigset_t previous;
    hold_stop_signals(previous);
    std::memcpy(workPath, host_path.c_str(), host_path.size() + 1);
    workGuarded = 1;
    installHandlers();
    release_stop_signals(previous);
}

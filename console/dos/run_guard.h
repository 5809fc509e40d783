// Inside the console library: the stop signals held off around a step that must not be
// cut in two, and the work file that a stop signal removes.
#pragma once

#include <signal.h>
#include <string>

// Holds SIGINT, SIGTERM, SIGQUIT and SIGHUP until release_stop_signals: a signal that
// comes meanwhile acts once the step is done.
void hold_stop_signals(sigset_t& previous);
void release_stop_signals(const sigset_t& previous);

// The work file of guard_work_file is about to take another name (host path): a stop
// signal no longer removes anything. Call with the stop signals held.
void forget_work_file(const std::string& host_path);

// Inside the console library: the stop signals held off around a step that must not be
// cut in two, and the work file that a stop signal removes.
#pragma once

#include <signal.h>
#include <string>
#include <string_view>

// Holds SIGINT, SIGTERM, SIGQUIT and SIGHUP until release_stop_signals: a signal that
// comes meanwhile acts once the step is done.
void hold_stop_signals(sigset_t& previous);
void release_stop_signals(const sigset_t& previous);

// guard_work_file in its two steps (process/stop_signals.cpp engages the terminal between
// them, so that its handlers come first and ours hand on to them): the work file's name
// resolved to its host path (false with the tool error set), then SIGTERM and SIGINT made
// to remove that file before they end the program, and a hang-up to let the run go on
// where nothing else does.
bool resolve_work_file(std::string_view name, std::string& host_path);
void remove_on_stop(const std::string& host_path);

// The work file of guard_work_file is about to take another name (host path): a stop
// signal no longer removes anything. Call with the stop signals held.
void forget_work_file(const std::string& host_path);

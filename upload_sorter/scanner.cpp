/*
 * Runs the scanner as a separate program and turns its exit code and first output line into a
 * ScanResult. startScan launches it, and scanEnded is then polled until it returns true. The run
 * number, the path and the start time sit in one shared record that is cleared once the result is
 * known, so a finished scan gives its result once.
 */
#include "scanner.h"

#include <chrono>
#include <string_view>
#include <vector>

#include "command_words.h"
#include "dosfiles.h"
#include "host_files.h"
#include "screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int defaultTimeout = 30;

struct RunningScan {
    int run = 0;
    std::string hostPath;
    Clock::time_point started{};
};

RunningScan scan;

int timeoutSeconds() {
    // Read anew at each use; zero or a negative number gives the default.
    const std::int32_t seconds = number_value(environment_value("SORTDESK_SCAN_TIMEOUT"));
    return seconds > 0 ? seconds : defaultTimeout;
}

// The first line of the output, without the upload's path the scanner puts before its
// finding ("/srv/bbs/UP/GAME.ZIP: Eicar-Signature FOUND").
std::string firstLine(const std::string& output) {
    std::string line = output.substr(0, output.find_first_of("\r\n"));
    const std::string prefix = scan.hostPath + ": ";
    if (line.rfind(prefix, 0) == 0) line.erase(0, prefix.size());
    return line;
}

std::string exitWords(int code) {
    // A code above 128 is taken as 128 plus a signal number: 137 reads as signal 9, 128 itself as
    // an exit code.
    return code > 128 ? "ended by signal " + std::to_string(code - 128) : "exit code " + std::to_string(code);
}

}  // namespace

bool scannerSet() { return !command_words(environment_value("SORTDESK_SCAN")).empty(); }

bool startScan(const std::string& upload, ScanResult& result) {
    // An earlier scan is ended even when this one then cannot start.
    stopScan();
    std::vector<std::string> command = command_words(environment_value("SORTDESK_SCAN"));
    std::string hostPath;
    if (command.empty() || !existing_host_path(upload, hostPath)) {
        result = {ScanOutcome::failed, "the upload cannot be found"};
        return false;
    }
    // Added after the split, so a path with blanks stays one argument.
    command.push_back(hostPath);
    const int run = start_program(command);
    if (run == 0) {
        result = {ScanOutcome::failed, command[0] + " cannot be started: " + tool_error_words(tool_error_number())};
        return false;
    }
    scan = {run, hostPath, Clock::now()};
    return true;
}

bool scanEnded(ScanResult& result) {
    if (scan.run == 0) return false;
    int code = 0;
    if (program_ended(scan.run, code) == 0) {
        if (Clock::now() - scan.started < std::chrono::seconds(timeoutSeconds())) return false;
        stopScan();
        const int seconds = timeoutSeconds();
        result = {ScanOutcome::stopped,
                  "stopped after " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds")};
        return true;
    }
    // Taken before stopScan, which clears the run number and the path that firstLine strips.
    const std::string line = firstLine(program_output(scan.run));
    stopScan();
    if (code == 0) result = {ScanOutcome::clean, "clean"};
    else if (code == 1) result = {ScanOutcome::found, line.empty() ? "found something, without saying what" : line};
    else result = {ScanOutcome::failed, exitWords(code) + (line.empty() ? "" : ": " + line)};
    return true;
}

void stopScan() {
    if (scan.run != 0) stop_program(scan.run);
    scan = RunningScan{};
}

// Program start and end, the environment and the command tail.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos/dir_cache.h"
#include "dos/dos_names.h"
#include "dos/operation_start.h"
#include "dosfiles.h"
#include "host_paths.h"
#include "process_state.h"
#include "program_runs.h"
#include "screen/terminal.h"

extern char** environ;

namespace {

std::vector<std::string> arguments;
std::vector<std::string> environmentCopy;
int exitCode = 0;
bool environmentTaken = false;
std::vector<std::string> endReports;   // written on standard error at the program's end

void takeEnvironment() {
    environmentCopy.clear();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        environmentCopy.emplace_back(*entry);
    environmentTaken = true;
}

// The environment as the program started (taken at once if console_start was not called).
const std::vector<std::string>& environmentEntries() {
    if (!environmentTaken) takeEnvironment();
    return environmentCopy;
}

// "NAME=value" for that name.
bool isEntryOf(const std::string& entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

}  // namespace

void console_start(int argc, char** argv) {
    arguments.assign(argv, argv + argc);
    // A write past the file size limit (ulimit -f) then fails like a full disk, with the
    // program's own clean-up, instead of killing it with its work files left behind.
    signal(SIGXFSZ, SIG_IGN);
    // Each file and tool operation first lets the screen catch up: during long work its
    // changes are drawn once the first is 40 ms old, and printed bytes held for a
    // standard output that is no terminal go out before the operation can meet them.
    set_operation_step(terminal_working);
    takeEnvironment();
    std::string problem;
    std::vector<char> cwd(4096);
    bool haveCwd = getcwd(cwd.data(), cwd.size()) != nullptr;
    const char* table = std::getenv("DOS_DRIVES");
    if (!haveCwd) problem = "the working directory cannot be found";
    if (!haveCwd || !start_drives(table, cwd.data(), problem)) {
        std::string name = host_base_name(argc > 0 ? argv[0] : "program");
        std::fprintf(stderr, "%s: %s\n", name.c_str(), problem.c_str());
        std::exit(1);
    }
}

const std::vector<std::string>& program_environment() { return environmentEntries(); }

void set_environment_value(std::string_view name, std::string_view value) {
    environmentEntries();
    const std::string entry = std::string(name) + "=" + std::string(value);
    for (std::string& existing : environmentCopy)
        if (isEntryOf(existing, name)) {
            existing = entry;
            return;
        }
    environmentCopy.push_back(entry);
}

const std::vector<std::string>& program_arguments() { return arguments; }

std::string environment_value(std::string_view name) {
    for (const std::string& entry : environmentEntries())
        if (isEntryOf(entry, name)) return entry.substr(name.size() + 1);
    return {};
}

std::string command_tail() {
    std::string tail;
    for (std::size_t k = 1; k < arguments.size(); ++k) {
        if (k > 1) tail += ' ';
        tail += arguments[k];
    }
    std::size_t start = tail.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : tail.substr(start);
}

void report_at_end(std::string_view text) { endReports.emplace_back(text); }

namespace {

// The reports outlive the screen on standard error, unless that is the very terminal on
// which the program's screen stays, showing them already.
bool reportsStayOnScreen() {
    if (!terminal_screen_stays()) return false;
    struct stat out {}, err {};
    return fstat(STDOUT_FILENO, &out) == 0 && fstat(STDERR_FILENO, &err) == 0 && S_ISCHR(out.st_mode) &&
           S_ISCHR(err.st_mode) && out.st_rdev == err.st_rdev;
}

}  // namespace

void end_program() {
    stop_started_programs();
    close_files();
    const bool reportsShown = reportsStayOnScreen();
    terminal_end();
    let_go_of_listings();
    std::fflush(stdout);
    if (!reportsShown)
        for (const std::string& report : endReports) std::fprintf(stderr, "%s\n", report.c_str());
    std::exit(exitCode);
}

void end_with_code(int exit_code) {
    exitCode = exit_code & 0xFF;
    end_program();
}

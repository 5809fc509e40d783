// Host programs run beside the program, which goes on meanwhile: started without a
// shell, each in a process group of its own with no input and its output into a pipe,
// watched for their end and stopped, with everything they started, on request, when
// they have ended and when the program ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "dos/dos_names.h"
#include "dos/error_state.h"
#include "dos/operation_start.h"
#include "dosfiles.h"
#include "host_paths.h"
#include "process_state.h"
#include "program_runs.h"
#include "program_search.h"

namespace {

constexpr std::size_t outputKept = 4096;

struct ProgramRun {
    pid_t pid = 0;      // 0: a free slot; also the process group
    int output = -1;    // read end of its output pipe, non-blocking
    bool ended = false;
    int exitCode = 0;
    std::string bytes;  // the first outputKept bytes of its output
};

std::vector<ProgramRun> runs(1);   // by run number; slot 0 unused

ProgramRun* runOf(int run) {
    if (run < 1 || run >= static_cast<int>(runs.size()) || runs[static_cast<std::size_t>(run)].pid == 0)
        return nullptr;
    return &runs[static_cast<std::size_t>(run)];
}

// Takes in what the pipe holds now.
void drain(ProgramRun& run) {
    char buffer[4096];
    while (run.output >= 0) {
        const ssize_t got = read(run.output, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) {
                close(run.output);
                run.output = -1;
            }
            return;
        }
        const std::size_t room = outputKept - std::min(outputKept, run.bytes.size());
        run.bytes.append(buffer, std::min(room, static_cast<std::size_t>(got)));
    }
}

int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

// The leader is reaped only after its group was stopped: while it is not, no other
// process can take its number, so the signal reaches nothing else.
int reap(const ProgramRun& run) {
    kill(-run.pid, SIGKILL);
    int status = 0;
    while (waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return exitCodeOf(status);
}

void forget(ProgramRun& run) {
    if (run.output >= 0) close(run.output);
    run = ProgramRun{};
}

// The program a command names, as a host shell finds it: as it stands when it holds a
// slash, else the first runnable file of that name in a PATH directory; "" when none.
std::string programPath(const std::string& command) {
    if (command.find('/') != std::string::npos) return command;
    for (const std::string& directory : path_directories()) {
        std::string path = host_join(directory, command);
        if (is_executable_file(path)) return path;
    }
    return {};
}

[[noreturn]] void startInChild(const std::string& program, const std::vector<std::string>& arguments, pid_t parent,
                               int output, int status, const std::string& directory) {
    // Killed with this program, however it ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);
    for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) dup2(nothing, 0);
    dup2(output, 1);
    dup2(output, 2);
    syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
    if (chdir(directory.c_str()) != 0) {
        // it runs where this program runs
    }
    std::vector<std::string> environment = program_environment();
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    const int error = errno;
    ssize_t ignored = write(status, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

}  // namespace

int start_program(const std::vector<std::string>& arguments) {
    begin_tool_operation();
    if (arguments.empty() || arguments[0].empty()) {
        fail_tool_with_dos_error(2);
        return 0;
    }
    const std::string program = programPath(arguments[0]);
    if (program.empty()) {
        fail_tool_with_dos_error(2);
        return 0;
    }
    int output[2], status[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        fail_tool_with_dos_error(dos_error_from_errno(errno));
        return 0;
    }
    if (pipe2(status, O_CLOEXEC) != 0) {
        fail_tool_with_dos_error(dos_error_from_errno(errno));
        close(output[0]);
        close(output[1]);
        return 0;
    }
    const std::string directory = drive_host_directory(current_drive_letter());
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) startInChild(program, arguments, parent, output[1], status[1], directory);
    close(output[1]);
    close(status[1]);
    if (pid < 0) {
        fail_tool_with_dos_error(dos_error_from_errno(errno));
        close(output[0]);
        close(status[0]);
        return 0;
    }
    setpgid(pid, pid);
    int error = 0;
    ssize_t got;
    while ((got = read(status[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    close(status[0]);
    ProgramRun run;
    run.pid = pid;
    run.output = output[0];
    if (got > 0) {
        reap(run);
        forget(run);
        fail_tool_with_dos_error(error == ENOENT ? 2 : dos_error_from_errno(error));
        return 0;
    }
    fcntl(run.output, F_SETFL, fcntl(run.output, F_GETFL) | O_NONBLOCK);
    std::size_t slot = 1;
    while (slot < runs.size() && runs[slot].pid != 0) ++slot;
    if (slot == runs.size()) runs.emplace_back();
    runs[slot] = run;
    return static_cast<int>(slot);
}

std::string program_output(int number) {
    ProgramRun* run = runOf(number);
    if (run == nullptr) return {};
    drain(*run);
    return run->bytes;
}

int program_ended(int number, int& exit_code) {
    ProgramRun* run = runOf(number);
    if (run == nullptr) return 0;
    drain(*run);
    if (!run->ended) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(run->pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
            return 0;
        run->exitCode = reap(*run);
        run->ended = true;
        drain(*run);   // what it wrote before it ended
    }
    exit_code = run->exitCode;
    return -1;
}

void stop_program(int number) {
    ProgramRun* run = runOf(number);
    if (run == nullptr) return;
    if (!run->ended) reap(*run);
    forget(*run);
}

void stop_started_programs() {
    for (std::size_t k = 1; k < runs.size(); ++k) stop_program(static_cast<int>(k));
}

// Starting the console library inside a scratch directory for the files-side tests:
// drive C is the scratch folder "c", drive D the folder "d", and the program starts in
// the given folder below the scratch root.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dosfiles.h"
#include "harness.h"
#include "terminal.h"

inline void start_console_in(const harness::ScratchDir& scratch, const std::string& folder = "c",
                             const std::string& drives = "") {
    scratch.make_dir("c");
    scratch.make_dir("d");
    if (!folder.empty()) scratch.make_dir(folder);
    std::string table =
        drives.empty() ? "C=" + scratch.file("c") + ";D=" + scratch.file("d") : drives;
    setenv("DOS_DRIVES", table.c_str(), 1);
    if (chdir(scratch.file(folder).c_str()) != 0) std::abort();
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    close_files();
    end_input();
    end_output();
    console_start(1, argv);
}

// Runs job in a child process, its files limited to file_size_limit bytes when that is
// above 0 (writes past it then fail instead of raising SIGXFSZ); the child's exit code,
// or 128 + the signal that ended it.
inline int exit_code_of_child(const std::function<int()>& job, rlim_t file_size_limit = 0) {
    pid_t child = fork();
    if (child == 0) {
        if (file_size_limit > 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{file_size_limit, file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        _exit(job());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Everything the code under test writes to standard output while fn runs.
template <typename Fn>
std::string captured_stdout(Fn fn) {
    char path[] = "/tmp/captureXXXXXX";
    int fd = mkstemp(path);
    int saved = dup(1);
    dup2(fd, 1);
    fn();
    terminal_draw();   // as when the program waits: what it printed is out
    dup2(saved, 1);
    close(saved);
    std::string bytes;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    close(fd);
    unlink(path);
    return bytes;
}

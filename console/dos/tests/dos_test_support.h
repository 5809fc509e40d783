// For the tests of the file services (and of the process room, which start the console
// the same way): the console started inside a scratch directory, where drive C is the
// scratch folder "c", drive D the folder "d", and the program starts in the given folder
// below the scratch root; a job run in a child process; what a host file is like.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dosfiles.h"
#include "harness.h"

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

// The size of a host file, -1 when there is none.
inline off_t host_file_size(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// The permission bits of a host file, 0 when there is none.
inline mode_t host_file_mode(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// size bytes of letters in a pattern that no shifted or cut copy of it matches.
inline std::string patterned_bytes(std::size_t size) {
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + i / 91) % 26);
    return bytes;
}

#include "other_writers.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "append_files.h"
#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "numbered_files.h"
#include "operation_start.h"
#include "read_ahead.h"

namespace {

// A lease that another program's open breaks is told by SIGIO, whose own action ends the
// program: while a hold is on, SIGIO is ignored (and then put back, so that programs this
// one starts get it as it was).
int holdsOn = 0;
struct sigaction sigioBefore {};

// The access flags of descriptor fd of process pid, from /proc/<pid>/fdinfo/<fd>.
bool openForWriting(const std::string& pid, const char* fd) {
    const std::string path = "/proc/" + pid + "/fdinfo/" + fd;
    std::FILE* info = std::fopen(path.c_str(), "re");
    if (info == nullptr) return true;   // gone meanwhile, or unreadable: counted, to be looked at again
    char line[128];
    bool writing = true;
    while (std::fgets(line, sizeof line, info) != nullptr) {
        unsigned long flags = 0;
        if (std::sscanf(line, "flags: %lo", &flags) == 1) {
            writing = (flags & O_ACCMODE) != O_RDONLY;
            break;
        }
    }
    std::fclose(info);
    return writing;
}

// Whether process pid (a name in /proc) has the file open for writing.
bool processWrites(const std::string& pid, const struct stat& file) {
    int folder = open(("/proc/" + pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return false;   // another user's program, or one that just ended
    DIR* fds = fdopendir(folder);
    if (fds == nullptr) {
        close(folder);
        return false;
    }
    bool writes = false;
    while (!writes) {
        const dirent* entry = readdir(fds);
        if (entry == nullptr) break;
        if (entry->d_name[0] == '.') continue;
        struct stat open {};
        if (fstatat(folder, entry->d_name, &open, 0) != 0) continue;
        if (open.st_dev == file.st_dev && open.st_ino == file.st_ino) writes = openForWriting(pid, entry->d_name);
    }
    closedir(fds);
    return writes;
}

}  // namespace

bool hold_opens_off(int descriptor) {
    if (holdsOn == 0) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGIO, &ignore, &sigioBefore);
    }
    ++holdsOn;
    if (fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0) return true;
    if (--holdsOn == 0) sigaction(SIGIO, &sigioBefore, nullptr);
    return false;
}

void let_opens_in(int descriptor) {
    fcntl(descriptor, F_SETLEASE, F_UNLCK);
    if (holdsOn > 0 && --holdsOn == 0) sigaction(SIGIO, &sigioBefore, nullptr);
}

bool others_writing(int descriptor) {
    struct stat file {};
    if (fstat(descriptor, &file) != 0) return false;
    const std::string self = std::to_string(getpid());
    DIR* processes = opendir("/proc");
    if (processes == nullptr) return false;
    bool writing = false;
    while (!writing) {
        const dirent* entry = readdir(processes);
        if (entry == nullptr) break;
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        if (self == entry->d_name) continue;
        writing = processWrites(entry->d_name, file);
    }
    closedir(processes);
    return writing;
}

int hold_others_off(int file_number) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) {
        fail_file_operation(6);
        return 0;
    }
    return hold_off_appends(fd) ? -1 : 0;
}

void let_others_in(int file_number) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) return fail_file_operation(6);
    let_in_appends(fd);
}

int wait_for_other_writers(int file_number, int milliseconds) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) {
        fail_file_operation(6);
        return 0;
    }
    // Two looks a millisecond apart find none: an open that had found the file before the
    // first look but was not open yet then is by the second. A look is a moment's hold
    // where the host grants one (then no other program has the file open at all), else a
    // walk through the processes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int looksWithout = 0;
    for (;;) {
        const bool held = hold_opens_off(fd);
        if (held) let_opens_in(fd);
        if (held || !others_writing(fd)) {
            if (++looksWithout == 2) return -1;
        } else {
            looksWithout = 0;
            if (std::chrono::steady_clock::now() >= deadline) return 0;
        }
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

void take_back_text(int file_number, std::int32_t position, std::int32_t count) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0 || !is_append(fd) || position < 1) return fail_file_operation(6);
    give_back_read_ahead(file_number);
    give_back_same_file(file_number);
    if (!take_back_append(fd, static_cast<off_t>(position) - 1, count))
        fail_file_operation(dos_error_from_errno(errno));
}

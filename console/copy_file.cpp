// copy_file: block by block through the caller's buffer, the source's date and time
// kept; an incomplete target is never left behind.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "numbered_files.h"

namespace {

// Opens the source for reading; -1 with the tool error set.
int openSource(std::string_view name, struct stat& info) {
    ResolvedName resolved;
    int dosError = resolve_name(name, resolved);
    if (dosError == 0 && !resolved.exists) dosError = resolved.parent_exists ? 2 : 3;
    if (dosError == 0 && resolved.parts.empty()) dosError = 5;
    int fd = -1;
    if (dosError == 0) {
        fd = resolved.is_device_nul ? open("/dev/null", O_RDONLY | O_CLOEXEC)
                                    : open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) dosError = dos_error_from_errno(errno);
    }
    if (fd >= 0 && (fstat(fd, &info) != 0 ||
                    (!S_ISREG(info.st_mode) && !resolved.is_device_nul))) {
        close(fd);
        fd = -1;
        dosError = 5;
    }
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fail_tool_with_dos_error(dosError);
    return fd;
}

// Creates (or truncates) the target; -1 with the tool error set. A target that is the
// source itself is refused before anything is truncated.
int createTarget(std::string_view name, const struct stat& source, ResolvedName& resolved) {
    int dosError = resolve_name(name, resolved);
    if (dosError == 2) dosError = 3;
    if (dosError == 0 && resolved.parts.empty()) dosError = 5;
    if (dosError == 0 && !resolved.parent_exists) dosError = 3;
    if (dosError != 0) {
        fail_tool_with_dos_error(dosError);
        return -1;
    }
    if (resolved.is_device_nul) return open("/dev/null", O_WRONLY | O_CLOEXEC);
    struct stat info {};
    bool exists = stat(resolved.path.c_str(), &info) == 0;
    if (exists) {
        if (info.st_dev == source.st_dev && info.st_ino == source.st_ino) {
            fail_tool_operation(75);
            return -1;
        }
        if (is_read_only(resolved.path, info)) {
            fail_tool_operation(87);
            return -1;
        }
        if (!S_ISREG(info.st_mode)) {
            fail_tool_operation(75);
            return -1;
        }
    }
    int fd = open(resolved.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    int error = dos_error_from_errno(errno, !resolved.parent_exists);
    if (error == 5) fail_tool_operation(exists ? 75 : 67);
    else fail_tool_with_dos_error(error);
    return -1;
}

}  // namespace

void copy_file(std::string_view source, std::string_view target, std::string& buffer,
               int& stage) {
    begin_tool_operation();
    stage = 0;
    if (buffer.size() <= 64) return fail_tool_operation(83);
    if (!tool_name_usable(source) || !tool_name_usable(target)) return;
    stage = 1;
    struct stat sourceInfo {};
    int in = openSource(source, sourceInfo);
    if (in < 0) return;
    stage = 2;
    ResolvedName to;
    int out = createTarget(target, sourceInfo, to);
    if (out < 0) {
        close(in);
        return;
    }
    bool complete = true;
    for (;;) {
        long got = read_some(in, buffer.data(), buffer.size());
        if (got < 0) {
            fail_tool_with_dos_error(dos_error_from_errno(errno));
            complete = false;
            break;
        }
        if (got == 0) break;
        int hostErrno = 0;
        std::size_t put = write_all(out, buffer.data(), static_cast<std::size_t>(got), hostErrno);
        if (put < static_cast<std::size_t>(got)) {
            bool full = hostErrno == 0 || hostErrno == ENOSPC || hostErrno == EDQUOT ||
                        hostErrno == EFBIG;
            fail_tool_with_dos_error(full ? 0 : dos_error_from_errno(hostErrno));
            if (full) fail_tool_operation(61);
            complete = false;
            break;
        }
    }
    if (complete && !to.is_device_nul) {
        struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        futimens(out, times);
    }
    close(in);
    if (close(out) != 0 && complete) {
        fail_tool_operation(61);
        complete = false;
    }
    if (!complete && !to.is_device_nul) unlink(to.path.c_str());
}

// copy_file: block by block through the caller's buffer, the source's date and time
// kept; an incomplete copy is never left behind, and an existing target is replaced only
// by a complete copy.
#include <cerrno>
#include <climits>
#include <cstdlib>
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
        fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) dosError = dos_error_from_errno(errno);
    }
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        fd = -1;
        dosError = 5;
    }
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fail_tool_with_dos_error(dosError);
    return fd;
}

// Where the copy goes: the copy is written to a new file beside the target and renamed
// over it once complete, so an existing target stays whole until then (a full disk
// leaves it as it was). A target that is a link is replaced where the link points.
struct Target {
    ResolvedName name;
    std::string finalPath;   // the target itself (the link's destination for a link)
    std::string workPath;    // the new file being written
    bool existed = false;
    struct stat old {};
};

std::string directoryOf(const std::string& path) {
    std::size_t cut = path.rfind('/');
    return cut == 0 || cut == std::string::npos ? "/" : path.substr(0, cut);
}

// Creates the new file for the target; -1 with the tool error set. A target that is the
// source itself is refused before anything is written.
int createTarget(std::string_view name, const struct stat& source, Target& target) {
    int dosError = resolve_name(name, target.name);
    if (dosError == 2) dosError = 3;
    if (dosError == 0 && target.name.parts.empty()) dosError = 5;
    if (dosError == 0 && !target.name.parent_exists) dosError = 3;
    if (dosError != 0) {
        fail_tool_with_dos_error(dosError);
        return -1;
    }
    target.finalPath = target.name.path;
    struct stat link {};
    if (lstat(target.finalPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char real[PATH_MAX];
        if (realpath(target.finalPath.c_str(), real) != nullptr) target.finalPath = real;
    }
    target.existed = stat(target.finalPath.c_str(), &target.old) == 0;
    if (target.existed) {
        if (target.old.st_dev == source.st_dev && target.old.st_ino == source.st_ino) {
            fail_tool_operation(75);
            return -1;
        }
        if (is_read_only(target.finalPath, target.old)) {
            fail_tool_operation(87);
            return -1;
        }
        if (!S_ISREG(target.old.st_mode)) {
            fail_tool_operation(75);
            return -1;
        }
    }
    std::string directory = directoryOf(target.finalPath);
    std::string work = directory + (directory == "/" ? "" : "/") + ".copy-XXXXXX";
    int fd = mkostemp(work.data(), O_CLOEXEC);
    if (fd < 0) {
        int error = dos_error_from_errno(errno, !target.name.parent_exists);
        if (error == 5) fail_tool_operation(target.existed ? 75 : 67);
        else fail_tool_with_dos_error(error);
        return -1;
    }
    target.workPath = work;
    if (target.existed) {
        fchmod(fd, target.old.st_mode & 07777);
        if (fchown(fd, target.old.st_uid, target.old.st_gid) != 0) { /* not ours to give */ }
    } else {
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    return fd;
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
    Target to;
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
            if (full) fail_tool_operation(61);
            else fail_tool_with_dos_error(dos_error_from_errno(hostErrno));
            complete = false;
            break;
        }
    }
    if (complete) {
        struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        futimens(out, times);
    }
    close(in);
    if (close(out) != 0 && complete) {
        fail_tool_operation(61);
        complete = false;
    }
    if (complete && rename(to.workPath.c_str(), to.finalPath.c_str()) != 0) {
        fail_tool_with_dos_error(dos_error_from_errno(errno));
        complete = false;
    }
    if (!complete) unlink(to.workPath.c_str());
}

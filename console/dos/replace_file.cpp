// replace_file: a complete new file takes the place of the old one in one step. A target
// that is a link is replaced where the link leads: a symbolic link's file is replaced
// (the link stays), and a file of several names (hard links) is rewritten in place, so
// that every name shows the new contents.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "copy_bytes.h"
#include "copy_work_files.h"
#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "flushes.h"
#include "host_files.h"
#include "host_paths.h"
#include "numbered_files.h"
#include "operation_start.h"
#include "run_guard.h"

namespace {

// Set on the new file while it is rewritten into a file of several names: the file then
// holds the only whole copy, also after a power loss, and the next run finishes the job.
constexpr const char* rewriteMark = "user.marshlight.rewrite";

// A symbolic link's file lies in another folder, maybe on another file system: the new
// file is copied into a copy's work file beside it (so that remove_copy_leftovers takes
// what a killed run leaves), which is renamed over it. 0 or the errno.
int replaceAcrossFileSystems(int source, const std::string& target, const struct stat& old) {
    std::string work;
    int fd = create_copy_work_file(target, work);
    if (fd < 0) return errno;
    if (fchown(fd, old.st_uid, old.st_gid) != 0) { /* not ours to give away */ }
    fchmod(fd, old.st_mode & 07777);
    char buffer[65536];
    bool readFailed = false;
    int error = copy_bytes(source, fd, buffer, sizeof buffer, readFailed);
    if (error == 0 && flush_failed(fsync(fd))) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(work.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) unlink(work.c_str());
    return error;
}

// A file of several names: the new contents are written into it, once the new file is
// on disk, with room for all of it taken first (holes of a sparse file too); only then
// does the new file go. A power loss or a failure during the rewrite leaves the complete
// new file under its own name; began tells the caller the old contents are gone.
int rewriteInPlace(int source, const std::string& target, off_t newSize, bool& began) {
    began = false;
    // Read too: where the file system has no fallocate, the C library takes the room by
    // reading and writing a byte of each block.
    int fd = open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EACCES) fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat old {};
    int error = fstat(fd, &old) == 0 ? 0 : errno;
    if (error == 0 && newSize > 0) {
        error = posix_fallocate(fd, 0, newSize);
        if (error != 0 && newSize > old.st_size && ftruncate(fd, old.st_size) != 0) { /* as it was, as far as it goes */ }
    }
    char buffer[65536];
    bool readFailed = false;
    began = error == 0;
    if (error == 0) error = copy_bytes(source, fd, buffer, sizeof buffer, readFailed);
    if (error == 0 && ftruncate(fd, newSize) != 0) error = errno;
    if (error == 0 && flush_failed(fsync(fd))) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace

void replace_file(std::string_view source, std::string_view target) {
    begin_tool_operation();
    ResolvedName from, to;
    struct stat fromInfo {}, toInfo {};
    if (!tool_name_usable(source) || !tool_name_usable(target)) return;
    int dosError = resolve_existing(source, from, 2);
    if (dosError == 0 && (stat(from.path.c_str(), &fromInfo) != 0 || !S_ISREG(fromInfo.st_mode))) dosError = 2;
    if (dosError == 0 && (dosError = resolve_name(target, to)) == 2) dosError = 3;
    if (dosError == 0 && to.parts.empty()) dosError = 5;
    if (dosError == 0 && from.drive != to.drive) dosError = 17;
    if (dosError == 0 && !to.parent_exists) dosError = 3;
    std::string finalPath = to.path;
    if (dosError == 0 && to.exists && stat(to.path.c_str(), &toInfo) == 0) {
        if (!S_ISREG(toInfo.st_mode) || is_read_only(to.path, toInfo)) dosError = 5;
        finalPath = followed_host_path(to.path);
    }
    if (dosError != 0) return fail_tool_with_dos_error(dosError);
    bool manyNames = to.exists && toInfo.st_nlink > 1 && !same_host_file(toInfo, fromInfo);

    // Not cut in two by a stop signal: it acts once the file is in place (or not).
    sigset_t held;
    hold_stop_signals(held);
    forget_work_file(from.path);
    // Through the program's own open of the source, when it has one (a hold on it stays).
    int fd = own_open_of(fromInfo);
    if (fd < 0) fd = open(from.path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = fd >= 0 ? 0 : errno;
    bool rewriteBegan = false;
    if (error == 0 && manyNames && fsetxattr(fd, rewriteMark, "1", 1, 0) != 0) { /* no such marks here */ }
    if (error == 0 && !manyNames && fremovexattr(fd, rewriteMark) != 0) { /* none: the usual case */ }
    if (error == 0 && flush_failed(fsync(fd))) error = errno;
    if (error == 0 && to.exists && !manyNames) {
        // The replacement keeps the old file's permissions (and owner where allowed).
        fchmod(fd, toInfo.st_mode & 07777);
        if (fchown(fd, toInfo.st_uid, toInfo.st_gid) != 0) { /* not ours to give away */ }
    }
    if (error == 0 && manyNames) {
        flush_folder(host_parent(from.path));   // the complete new file findable after a power loss
        error = rewriteInPlace(fd, finalPath, fromInfo.st_size, rewriteBegan);
        if (error == 0) unlink(from.path.c_str());
    } else if (error == 0 && rename(from.path.c_str(), finalPath.c_str()) != 0) {
        error = errno;
        if (error == EXDEV && finalPath != to.path) {
            error = replaceAcrossFileSystems(fd, finalPath, toInfo);
            if (error == 0) unlink(from.path.c_str());
        }
    }
    if (fd >= 0) close(fd);
    if (error == 0) flush_folder(host_parent(finalPath));
    release_stop_signals(held);
    if (error != 0 && rewriteBegan) return fail_tool_operation(tool_target_unfinished);
    if (disk_full(error)) return fail_tool_operation(61);
    fail_tool_with_dos_error(dos_error_from_errno(error));
}

int unfinished_replace(std::string_view name) {
    std::string path;
    if (plain_file(name) == 0 || !existing_host_path(name, path)) return 0;
    char mark = 0;
    return getxattr(path.c_str(), rewriteMark, &mark, 1) > 0 ? -1 : 0;
}

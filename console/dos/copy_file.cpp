// copy_file: the source's bytes (copied in the kernel where it can), date, time and
// permissions (and its owner when run as root); an incomplete copy is never left behind,
// an existing target is replaced only by a complete copy, and the copy is on disk (data
// and directory entry) before copy_file returns, so its source may go at once. Copies
// held (hold_copies) are written first and flushed together by place_held_copies: one
// wait for the disk for all of them, and one flush of each folder.
#include <cerrno>
#include <climits>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "copy_bytes.h"
#include "copy_work_files.h"
#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "flushes.h"
#include "host_paths.h"
#include "no_replace_rename.h"
#include "numbered_files.h"
#include "operation_start.h"

namespace {

// A copy written whole, its descriptor still open (and its work file locked), waiting to
// be put in place.
struct HeldCopy {
    int fd = -1;
    std::string workPath, finalPath;
    bool replaces = false;   // its target existed when the copy was made
};

bool holding = false;
std::vector<HeldCopy> held;

// Opens the source for reading; -1 with the tool error set.
int openSource(std::string_view name, struct stat& info) {
    ResolvedName resolved;
    int dosError = resolve_existing(name, resolved, 5);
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

// A new target gets the source's permission bits, as cp and mv give them (a private
// upload stays private), and when run as root its owner and group too, so the user who
// owned it still does; otherwise its group where the user belongs to it. Set-id bits
// only with the owner.
void giveOwnerAndMode(int fd, const struct stat& source) {
    bool ownerKept = geteuid() == 0 && fchown(fd, source.st_uid, source.st_gid) == 0;
    if (!ownerKept && fchown(fd, static_cast<uid_t>(-1), source.st_gid) != 0) { /* not a group of ours */ }
    fchmod(fd, source.st_mode & (ownerKept ? 07777 : 0777));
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
    // A name the lookup found absent is neither a link nor a file to replace.
    if (target.name.exists && lstat(target.finalPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        target.finalPath = followed_host_path(target.finalPath);
    target.existed = target.name.exists && stat(target.finalPath.c_str(), &target.old) == 0;
    if (target.existed) {
        if (same_host_file(target.old, source)) {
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
    std::string work;
    int fd = create_copy_work_file(target.finalPath, work, holding ? held.size() : 0);
    if (fd < 0) {
        int error = dos_error_from_errno(errno, !target.name.parent_exists);
        if (error == 5) fail_tool_operation(target.existed ? 75 : 67);
        else fail_tool_with_dos_error(error);
        return -1;
    }
    target.workPath = work;
    if (target.existed) {
        // The file replaced keeps its owner and permissions, never wider than the source's.
        if (fchown(fd, target.old.st_uid, target.old.st_gid) != 0) { /* not ours to give */ }
        fchmod(fd, target.old.st_mode & source.st_mode & 07777);
    } else {
        giveOwnerAndMode(fd, source);
    }
    return fd;
}

// The complete copy takes its target's place: over the target that was there when the copy
// began, else only where no file has come meanwhile. The tool error number, 0 when done.
int putInPlace(const HeldCopy& copy) {
    if (copy.replaces) return rename(copy.workPath.c_str(), copy.finalPath.c_str()) == 0
                                  ? 0 : tool_error_from_dos(dos_error_from_errno(errno));
    const int error = rename_without_replacing(AT_FDCWD, copy.workPath.c_str(), AT_FDCWD, copy.finalPath.c_str());
    if (error == EEXIST) return tool_file_exists;
    return tool_error_from_dos(dos_error_from_errno(error));
}

// The tool error number of a failed flush of a copy.
int writeFailure(int host_errno) {
    return disk_full(host_errno) ? 61 : tool_error_from_dos(dos_error_from_errno(host_errno));
}

}  // namespace

void hold_copies() { holding = true; }

std::vector<int> place_held_copies() {
    begin_tool_operation();
    holding = false;
    std::vector<HeldCopy> copies;
    copies.swap(held);
    std::vector<int> failures(copies.size(), 0);
    // Their writes are under way since each was made: the waits overlap.
    for (std::size_t k = 0; k < copies.size(); ++k)
        if (flush_failed(fdatasync(copies[k].fd))) failures[k] = writeFailure(errno);
    std::vector<std::string> folders;
    for (std::size_t k = 0; k < copies.size(); ++k) {
        HeldCopy& copy = copies[k];
        if (close(copy.fd) != 0 && failures[k] == 0) failures[k] = 61;
        if (failures[k] == 0) failures[k] = putInPlace(copy);
        if (failures[k] != 0) {
            unlink(copy.workPath.c_str());
            continue;
        }
        const std::string folder = host_parent(copy.finalPath);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    // The new names on disk too, each folder once: only then may the sources go.
    for (const std::string& folder : folders) {
        if (flush_folder(folder)) continue;
        const int failure = tool_error_from_dos(dos_error_from_errno(errno));
        for (std::size_t k = 0; k < copies.size(); ++k)
            if (failures[k] == 0 && host_parent(copies[k].finalPath) == folder) failures[k] = failure;
    }
    for (int failure : failures)
        if (failure != 0) {
            fail_tool_operation(failure);
            break;
        }
    return failures;
}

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
    bool readFailed = false;
    int hostErrno = copy_bytes(in, out, buffer.data(), buffer.size(), readFailed);
    // The data reaches the disk before the name does (fdatasync), so a power loss never
    // leaves a complete-looking name over missing data. A held copy only starts its
    // writes now; place_held_copies waits for them.
    if (hostErrno == 0 && holding) sync_file_range(out, 0, 0, SYNC_FILE_RANGE_WRITE);
    else if (hostErrno == 0 && flush_failed(fdatasync(out))) hostErrno = errno;
    bool complete = hostErrno == 0;
    if (!complete && !readFailed && disk_full(hostErrno))
        fail_tool_operation(61);
    else if (!complete)
        fail_tool_with_dos_error(dos_error_from_errno(hostErrno));
    if (complete) {
        struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
        futimens(out, times);
    }
    close(in);
    if (complete && holding) {
        held.push_back({out, to.workPath, to.finalPath, to.existed});
        return;
    }
    if (close(out) != 0 && complete) {
        fail_tool_operation(61);
        complete = false;
    }
    if (complete) {
        const int failure = putInPlace({-1, to.workPath, to.finalPath, to.existed});
        if (failure != 0) fail_tool_operation(failure);
        complete = failure == 0;
    }
    if (!complete) {
        unlink(to.workPath.c_str());
        return;
    }
    // The new name on disk too: only then may the caller delete the source.
    if (!flush_folder(host_parent(to.finalPath))) fail_tool_with_dos_error(dos_error_from_errno(errno));
}

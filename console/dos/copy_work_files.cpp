// remove_copy_leftovers and the work files it removes (copy_work_files.h).
#include "copy_work_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_names.h"
#include "dosfiles.h"
#include "host_files.h"
#include "host_paths.h"
#include "error_state.h"
#include "operation_start.h"

namespace {

// The hidden name of a work file: this prefix and six more characters, the mark the
// program gave (mark_copy_work_files) where that name is free (and for a held copy after
// the first its number), else six random ones.
constexpr const char* workPrefix = ".copy-";
constexpr std::size_t markLength = 6;

std::string workMark;

bool usableMark(std::string_view mark) {
    return mark.size() == markLength &&
           std::all_of(mark.begin(), mark.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the work file of that name (in the folder at, or a path from the working
// directory) when it is a plain file that no copy holds: the leftover of a copy whose
// program ended. Never a link of that name, nor what one leads to.
void removeUnheldWorkFile(int at, const std::string& name) {
    int fd = openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // A copy that still runs holds its lock; one whose program ended holds none. (A copy
    // between its last write and its rename holds none either: it then reports a failed
    // copy and keeps its source.)
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
        unlinkat(at, name.c_str(), 0);
    close(fd);
}

// The mark, and for a held copy after the first its place among the held copies: the
// names a later run removes for that mark.
std::string markedName(const std::string& mark, std::size_t held) {
    return held == 0 ? mark : mark + "-" + std::to_string(held);
}

}  // namespace

int create_copy_work_file(const std::string& final_path, std::string& work_path, std::size_t held) {
    std::string work = host_join(host_parent(final_path), workPrefix);
    int fd = -1;
    if (!workMark.empty() && held < copy_batch_limit) {
        const std::string marked = markedName(workMark, held);
        fd = open((work + marked).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) work += marked;
    }
    if (fd < 0 && (workMark.empty() || errno == EEXIST)) {
        work += "XXXXXX";
        fd = mkostemp(work.data(), O_CLOEXEC);
    }
    if (fd < 0) return -1;
    // Locked while the copy runs: remove_copy_leftovers takes only unlocked work files.
    flock(fd, LOCK_EX);
    work_path = work;
    return fd;
}

void mark_copy_work_files(std::string_view mark) { workMark = usableMark(mark) ? std::string(mark) : std::string(); }

void remove_copy_leftovers(std::string_view folder, std::string_view mark) {
    begin_tool_operation();
    if (!tool_name_usable(folder)) return;
    if (!usableMark(mark)) return fail_tool_operation(5);
    ResolvedName resolved;
    int dosError = resolve_name(folder, resolved);
    if (dosError != 0) return fail_tool_with_dos_error(dosError);
    int at = open(resolved.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return fail_tool_with_dos_error(dos_error_from_errno(errno, true));
    for (std::size_t held = 0; held < copy_batch_limit; ++held)
        removeUnheldWorkFile(at, workPrefix + markedName(std::string(mark), held));
    close(at);
}

void remove_replace_leftovers(std::string_view target, std::string_view mark) {
    begin_tool_operation();
    if (!tool_name_usable(target)) return;
    if (!usableMark(mark)) return fail_tool_operation(5);
    ResolvedName resolved;
    int dosError = resolve_name(target, resolved);
    if (dosError != 0) return fail_tool_with_dos_error(dosError);
    int at = open(host_parent(followed_host_path(resolved.path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return fail_tool_with_dos_error(dos_error_from_errno(errno, true));
    removeUnheldWorkFile(at, workPrefix + std::string(mark));
    close(at);
}

// remove_copy_leftovers and the work files it removes (copy_work_files.h).
#include "copy_work_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos_names.h"
#include "dosfiles.h"
#include "host_paths.h"
#include "operation_start.h"

namespace {

// The hidden name of a work file: this prefix and six more characters.
constexpr const char* workPrefix = ".copy-";

}  // namespace

int create_copy_work_file(const std::string& final_path, std::string& work_path) {
    std::string work = host_join(host_parent(final_path), std::string(workPrefix) + "XXXXXX");
    int fd = mkostemp(work.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    flock(fd, LOCK_EX);
    work_path = work;
    return fd;
}

namespace {

// Removes the unlocked work files of one folder; the folders that its symbolic links to
// files lead to are added to others (a copy onto such a link grows beside its file).
void removeLeftoversIn(const std::string& path, std::vector<std::string>* others) {
    DIR* listing = opendir(path.c_str());
    if (listing == nullptr) return;
    const int at = dirfd(listing);
    const std::size_t prefixLength = std::strlen(workPrefix);
    while (const dirent* entry = readdir(listing)) {
        if (others != nullptr && (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)) {
            char real[PATH_MAX];
            struct stat info {};
            std::string named = host_join(path, entry->d_name);
            if (realpath(named.c_str(), real) != nullptr && stat(real, &info) == 0 && S_ISREG(info.st_mode) &&
                host_parent(real) != path)
                others->push_back(host_parent(real));
        }
        if (std::strlen(entry->d_name) != prefixLength + 6 || std::strncmp(entry->d_name, workPrefix, prefixLength) != 0)
            continue;
        int fd = openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // A copy that still runs holds its lock; one whose program ended holds none. (A copy
        // between its last write and its rename holds none either: it then reports a failed
        // copy and keeps its source.)
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(at, entry->d_name, 0);
        close(fd);
    }
    closedir(listing);
}

}  // namespace

void remove_copy_leftovers(std::string_view folder) {
    begin_tool_operation();
    if (!tool_name_usable(folder)) return;
    ResolvedName resolved;
    int dosError = resolve_name(folder, resolved);
    if (dosError != 0) return fail_tool_with_dos_error(dosError);
    char real[PATH_MAX];
    if (realpath(resolved.path.c_str(), real) == nullptr) return fail_tool_with_dos_error(dos_error_from_errno(errno, true));
    DIR* probe = opendir(real);
    if (probe == nullptr) return fail_tool_with_dos_error(dos_error_from_errno(errno, true));
    closedir(probe);
    std::vector<std::string> linked;
    removeLeftoversIn(real, &linked);
    std::sort(linked.begin(), linked.end());
    linked.erase(std::unique(linked.begin(), linked.end()), linked.end());
    for (const std::string& other : linked) removeLeftoversIn(other, nullptr);
}

#include "no_replace_rename.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fs_features.h"

int rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to) {
    auto refused = [](int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; };
    if (!fs_lacks(FsFeature::rename_noreplace)) {
        if (renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
        if (!refused(errno)) return errno;
    }
    if (!fs_lacks(FsFeature::hard_links)) {
        if (linkat(from_dir, from, to_dir, to, 0) == 0) {
            if (unlinkat(from_dir, from, 0) == 0) return 0;
            // Still under its old name too (a folder that lets us add but not remove, a
            // sticky one): a move that left both would be taken for a file not moved yet.
            int error = errno;
            unlinkat(to_dir, to, 0);
            return error;
        }
        if (!refused(errno) && errno != EPERM && errno != EMLINK) return errno;
    }
    struct stat existing {};
    if (fstatat(to_dir, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(from_dir, from, to_dir, to) == 0 ? 0 : errno;
}

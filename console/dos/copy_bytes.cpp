#include "copy_bytes.h"

#include <algorithm>
#include <cerrno>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fs_features.h"
#include "numbered_files.h"

namespace {

// What the kernel refused between two file systems (by device): once refused for every
// file, the call is not tried again for that pair.
struct KernelRefusals {
    dev_t from = 0, to = 0;
    bool clone = false, range = false;
};
std::vector<KernelRefusals> refusals;

KernelRefusals& refusalsBetween(dev_t from, dev_t to) {
    for (KernelRefusals& pair : refusals)
        if (pair.from == from && pair.to == to) return pair;
    return refusals.emplace_back(KernelRefusals{from, to});
}

// Refusals that hold for any file between the two file systems.
bool refusedForAll(int error) {
    return error == EXDEV || error == EOPNOTSUPP || error == ENOSYS || error == ENOTTY;
}

// A whole file shared by reference (Btrfs, XFS): only from the start of both files into
// an empty one. Both positions end at the end of what was shared.
bool cloned(int from, int to, off_t at, const struct stat& target, off_t size, KernelRefusals& pair) {
    if (pair.clone || at != 0 || target.st_size != 0 || lseek(to, 0, SEEK_CUR) != 0) return false;
    if (ioctl(to, FICLONE, from) != 0) {
        if (refusedForAll(errno)) pair.clone = true;
        return false;
    }
    lseek(from, size, SEEK_SET);
    lseek(to, size, SEEK_SET);
    return true;
}

// copy_file_range (else sendfile) for the bytes the source holds now; stops quietly
// where the kernel refuses (EXDEV, EINVAL, ENOSYS, EOPNOTSUPP, EFBIG and the rest): whatever it could
// not do is done by the buffer loop, which also gives a real failure its true cause.
void kernelCopy(int from, int to, off_t size, KernelRefusals& pair) {
    constexpr off_t chunk = off_t{1} << 30;
    off_t left = size;
    while (left > 0 && !pair.range) {
        ssize_t done = copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(std::min(left, chunk)), 0);
        if (done > 0) {
            left -= done;
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        if (done < 0 && left == size && refusedForAll(errno)) pair.range = true;
        break;
    }
    // Between file systems copy_file_range gives EXDEV: sendfile still copies in the
    // kernel, without the round trip through a buffer of ours.
    while (left > 0) {
        ssize_t done = sendfile(to, from, nullptr, static_cast<std::size_t>(std::min(left, chunk)));
        if (done > 0) {
            left -= done;
            continue;
        }
        if (done < 0 && errno == EINTR) continue;
        return;
    }
}

}  // namespace

int copy_bytes(int from, int to, char* buffer, std::size_t size, bool& read_failed) {
    read_failed = false;
    struct stat source {}, target {};
    off_t at = lseek(from, 0, SEEK_CUR);
    // A file whose size says nothing (/proc and the like gives 0) goes through the buffer.
    if (!fs_lacks(FsFeature::kernel_copy) && fstat(from, &source) == 0 && at >= 0 && at < source.st_size &&
        fstat(to, &target) == 0) {
        KernelRefusals& pair = refusalsBetween(source.st_dev, target.st_dev);
        if (!cloned(from, to, at, target, source.st_size, pair)) kernelCopy(from, to, source.st_size - at, pair);
    }
    // The rest (all of it without a kernel copy; else nothing, or what the file grew by).
    for (;;) {
        long got = read_some(from, buffer, size);
        if (got < 0) {
            read_failed = true;
            return errno;
        }
        if (got == 0) return 0;
        int hostErrno = 0;
        if (write_all(to, buffer, static_cast<std::size_t>(got), hostErrno) < static_cast<std::size_t>(got))
            return hostErrno != 0 ? hostErrno : ENOSPC;
    }
}

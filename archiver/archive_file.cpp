#include "archive_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "host_files.h"

namespace {

constexpr std::size_t copyBlock = 1 << 20;   // for file systems without a kernel copy
constexpr std::uint64_t flushStep = 16 << 20;

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool writeWhole(int fd, const char* bytes, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t put = write(fd, bytes + done, length - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            if (put == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// The first `length` bytes of `from` into `to` at their current end: in the kernel where
// it can, else through one block. A source that ends early is an error.
bool copyPrefix(int from, int to, std::uint64_t length) {
    off_t in = 0, out = 0;
    while (static_cast<std::uint64_t>(in) < length) {
        std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(length - static_cast<std::uint64_t>(in), flushStep));
        off_t start = out;
        ssize_t copied = copy_file_range(from, &in, to, &out, want, 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied > 0) {
            // The disk starts writing while the next piece is copied; the flush at the
            // end then waits for less.
            sync_file_range(to, start, copied, SYNC_FILE_RANGE_WRITE);
            continue;
        }
        if (copied == 0) {
            errno = EIO;   // the archive shrank meanwhile
            return false;
        }
        break;   // the kernel refuses (file system, size limit): the block copy says why
    }
    std::vector<char> block;
    if (lseek(to, in, SEEK_SET) != in) return false;
    while (static_cast<std::uint64_t>(in) < length) {
        if (block.empty()) block.resize(copyBlock);
        std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>(length - static_cast<std::uint64_t>(in), block.size()));
        ssize_t got = pread(from, block.data(), want, in);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        if (!writeWhole(to, block.data(), static_cast<std::size_t>(got))) return false;
        in += got;
    }
    return lseek(to, static_cast<off_t>(length), SEEK_SET) == static_cast<off_t>(length);
}

}  // namespace

bool openArchive(std::string_view name, ArchiveFile& file, std::string& problem) {
    if (name.empty()) {
        problem = "no archive name";
        return false;
    }
    std::string hostPath;
    if (!existing_host_path(name, hostPath)) {
        problem = "not found";
        return false;
    }
    char real[PATH_MAX];
    if (realpath(hostPath.c_str(), real) == nullptr) {
        problem = systemError("cannot be found");
        return false;
    }
    file.path = real;
    file.fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0) {
        problem = systemError("cannot be opened");
        return false;
    }
    if (fstat(file.fd, &file.status) != 0) problem = systemError("cannot be read");
    else if (!S_ISREG(file.status.st_mode)) problem = "not a file";
    else if (is_read_only(file.path, file.status)) problem = "read-only, left unchanged";
    else return true;
    close(file.fd);
    file.fd = -1;
    return false;
}

bool replaceArchive(const ArchiveFile& file, std::uint64_t kept, const std::string& tail,
                    bool keepDateTime, std::string& problem) {
    std::string directory = file.path.substr(0, file.path.rfind('/') + 1);
    std::vector<char> temporary(directory.begin(), directory.end());
    for (char c : std::string_view(".pkzip-XXXXXX")) temporary.push_back(c);
    temporary.push_back('\0');

    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = systemError("no new file can be made beside it");
        return false;
    }
    const struct timespec times[2] = {file.status.st_atim, file.status.st_mtim};
    // Keeps the owner when the user may (root stamping a sysop's archives); else it is
    // the user's own file anyway.
    if (fchown(fd, file.status.st_uid, file.status.st_gid) != 0) {
    }
    bool written = copyPrefix(file.fd, fd, kept) && writeWhole(fd, tail.data(), tail.size()) &&
                   fchmod(fd, file.status.st_mode & 07777) == 0 &&
                   (!keepDateTime || futimens(fd, times) == 0) && fdatasync(fd) == 0;
    if (!written) problem = systemError("the new archive cannot be written");
    if (close(fd) != 0 && written) {
        written = false;
        problem = systemError("the new archive cannot be written");
    }
    if (written && rename(temporary.data(), file.path.c_str()) != 0) {
        written = false;
        problem = systemError("the archive cannot be replaced");
    }
    if (!written) {
        unlink(temporary.data());
        return false;
    }
    return true;
}

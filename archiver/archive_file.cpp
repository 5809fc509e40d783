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

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool readWhole(int fd, std::string& bytes, std::size_t size) {
    bytes.resize(size);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = read(fd, bytes.data() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool writeWhole(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

bool readArchive(std::string_view name, ArchiveFile& file, std::string& bytes,
                 std::string& problem) {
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
    int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = systemError("cannot be opened");
        return false;
    }
    bool read = fstat(fd, &file.status) == 0;
    if (read && !S_ISREG(file.status.st_mode)) {
        problem = "not a file";
    } else if (read && is_read_only(file.path, file.status)) {
        problem = "read-only, left unchanged";
    } else if (!read || !readWhole(fd, bytes, static_cast<std::size_t>(file.status.st_size))) {
        problem = systemError("cannot be read");
    } else {
        close(fd);
        return true;
    }
    close(fd);
    return false;
}

bool replaceArchive(const ArchiveFile& file, const std::string& bytes, bool keepDateTime,
                    std::string& problem) {
    std::string directory = file.path.substr(0, file.path.rfind('/') + 1);
    std::vector<char> temporary(directory.begin(), directory.end());
    for (char c : std::string_view(".pkzip-XXXXXX")) temporary.push_back(c);
    temporary.push_back('\0');

    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        problem = systemError("no new file can be made beside it");
        return false;
    }
    const struct timespec times[2] = {file.status.st_atim, file.status.st_mtim};
    // Keeps the owner when the user may (root stamping a sysop's archives); else it is
    // the user's own file anyway.
    if (fchown(fd, file.status.st_uid, file.status.st_gid) != 0) {
    }
    bool written = writeWhole(fd, bytes) && fchmod(fd, file.status.st_mode & 07777) == 0 &&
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

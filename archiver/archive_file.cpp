#include "archive_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace {

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// One part of a name inside `directory`: an exact match first, then one that differs only
// in letter case; a part with no match stays as written.
std::string findPart(const std::string& directory, const std::string& part) {
    struct stat status;
    if (part == "." || part == ".." || lstat((directory + "/" + part).c_str(), &status) == 0)
        return part;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return part;
    std::string found = part;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, part.c_str()) == 0) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string hostPath(std::string_view name) {
    std::string path = (!name.empty() && (name[0] == '/' || name[0] == '\\')) ? "" : ".";
    std::string part;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/' || name[i] == '\\') {
            if (!part.empty()) path += "/" + findPart(path.empty() ? "/" : path, part);
            part.clear();
        } else {
            part += name[i];
        }
    }
    return path;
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
    char real[PATH_MAX];
    if (realpath(hostPath(name).c_str(), real) == nullptr) {
        problem = errno == ENOENT ? "not found" : systemError("cannot be found");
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
    } else if (read && (access(file.path.c_str(), W_OK) != 0 ||
                        (file.status.st_mode & S_IWUSR) == 0)) {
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
    bool written = writeWhole(fd, bytes) && fchmod(fd, file.status.st_mode & 07777) == 0 &&
                   (!keepDateTime || futimens(fd, times) == 0) && fsync(fd) == 0;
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
    int dirFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

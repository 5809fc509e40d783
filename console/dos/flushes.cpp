#include "flushes.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

bool flush_failed(int result) { return result != 0 && errno != EINVAL && errno != EROFS; }

bool flush_folder(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;   // nothing to flush through
    bool flushed = !flush_failed(fsync(fd));
    close(fd);
    return flushed;
}

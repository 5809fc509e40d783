#include "append_files.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char dosEndMark = 0x1A;

struct Append {
    int descriptor;
    dev_t device;
    ino_t inode;
    off_t length;     // at the open, or where the file was cut since
    off_t markAt;     // where the marks it ended with began (length when none)
    bool failed;
};

std::vector<Append> appends;   // one for each file open for append

Append* find(int descriptor) {
    auto found = std::find_if(appends.begin(), appends.end(), [&](const Append& a) { return a.descriptor == descriptor; });
    return found == appends.end() ? nullptr : &*found;
}

}  // namespace

off_t end_marks_start(int descriptor, off_t length) {
    char block[512];
    off_t at = length;
    while (at > 0) {
        off_t from = std::max<off_t>(0, at - static_cast<off_t>(sizeof block));
        ssize_t got = pread(descriptor, block, static_cast<std::size_t>(at - from), from);
        if (got != at - from) return -1;
        for (ssize_t k = got; k > 0; --k, --at)
            if (block[k - 1] != dosEndMark) return at;
    }
    return 0;
}

bool start_append(int descriptor) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0) return false;
    off_t markAt = end_marks_start(descriptor, info.st_size);
    if (markAt < 0 || lseek(descriptor, markAt, SEEK_SET) < 0) return false;
    end_append(descriptor);
    appends.push_back({descriptor, info.st_dev, info.st_ino, info.st_size, markAt, false});
    return true;
}

bool append_writable(int descriptor) {
    const Append* append = find(descriptor);
    return append == nullptr || !append->failed;
}

void cut_back_append(int descriptor) {
    Append* append = find(descriptor);
    if (append == nullptr || append->failed) return;
    append->failed = true;
    // The blocks that held the marks are still the file's, so putting them back needs
    // no new room on a full disk.
    if (ftruncate(descriptor, append->length) != 0) return;
    const std::vector<char> marks(static_cast<std::size_t>(append->length - append->markAt), dosEndMark);
    if (!marks.empty() && pwrite(descriptor, marks.data(), marks.size(), append->markAt) < 0) { /* cut back as far as it goes */ }
    lseek(descriptor, append->length, SEEK_SET);
}

void append_cut(int descriptor, off_t length) {
    struct stat info {};
    if (appends.empty() || fstat(descriptor, &info) != 0) return;
    for (Append& append : appends) {
        if (append.device != info.st_dev || append.inode != info.st_ino) continue;
        append.length = std::min(append.length, length);
        append.markAt = std::min(append.markAt, length);
    }
}

void end_append(int descriptor) {
    std::erase_if(appends, [&](const Append& a) { return a.descriptor == descriptor; });
}

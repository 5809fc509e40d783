// One record appended to a file through O_APPEND: the kernel puts it at the end as the
// end is at the moment of the write, whoever else appends to the file.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "numbered_files.h"

void append_record(std::string_view name, std::string_view text) {
    begin_file_operation();
    ResolvedName resolved;
    int dosError = resolve_name(name, resolved);
    if (dosError == 2) dosError = 3;   // no file is created with a wildcard
    if (dosError == 0 && resolved.parts.empty()) dosError = 5;   // a drive's root
    if (dosError == 0 && !resolved.exists && !resolved.parent_exists) dosError = 3;
    if (dosError != 0) return fail_file_operation(dosError);
    struct stat info {};
    if (resolved.exists && stat(resolved.path.c_str(), &info) == 0 &&
        (!S_ISREG(info.st_mode) || is_read_only(resolved.path, info)))
        return fail_file_operation(5);
    const int fd = open(resolved.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) return fail_file_operation(dos_error_from_errno(errno, !resolved.parent_exists));
    // Something not a regular file may have taken the name's place meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return fail_file_operation(5);
    }
    const off_t before = info.st_size;
    int hostErrno = 0;
    const std::size_t done = write_all(fd, text.data(), text.size(), hostErrno);
    if (done != text.size()) {
        // Cut off again, unless another program appended behind the part meanwhile.
        if (fstat(fd, &info) == 0 && info.st_size == before + static_cast<off_t>(done) && ftruncate(fd, before) != 0) {
            // left as far as it goes
        }
        fail_file_operation(hostErrno == 0 || hostErrno == ENOSPC || hostErrno == EDQUOT || hostErrno == EFBIG
                                ? 61
                                : dos_error_from_errno(hostErrno));
    }
    if (close(fd) != 0 && errno != EINTR && done == text.size()) fail_file_operation(dos_error_from_errno(errno));
}

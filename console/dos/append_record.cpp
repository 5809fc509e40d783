// One record appended to a file through O_APPEND: the kernel puts it at the end as the
// end is at the moment of the write, whoever else appends to the file.
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "numbered_files.h"
#include "operation_start.h"

void append_record(std::string_view name, std::string_view text) {
    begin_file_operation();
    ResolvedName resolved;
    int dosError = resolve_name(name, resolved);
    if (dosError == 2) dosError = 3;   // no file is created with a wildcard
    if (dosError == 0 && resolved.parts.empty()) dosError = 5;   // a drive's root
    const int fd = dosError == 0 ? open_resolved(resolved, mode_append, dosError, true) : -1;
    if (fd < 0) return fail_file_operation(dosError);
    struct stat info {};
    const off_t before = fstat(fd, &info) == 0 ? info.st_size : -1;
    int hostErrno = 0;
    const std::size_t done = write_all(fd, text.data(), text.size(), hostErrno);
    if (done != text.size()) {
        // Cut off again, unless another program appended behind the part meanwhile.
        if (before >= 0 && fstat(fd, &info) == 0 && info.st_size == before + static_cast<off_t>(done) &&
            ftruncate(fd, before) != 0) {
            // left as far as it goes
        }
        fail_file_operation(hostErrno == 0 || disk_full(hostErrno) ? 61 : dos_error_from_errno(hostErrno));
    }
    if (close(fd) != 0 && errno != EINTR && done == text.size()) fail_file_operation(dos_error_from_errno(errno));
}

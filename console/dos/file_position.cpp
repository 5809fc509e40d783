// Where an open numbered file stands, cutting it there, and committing its data to disk.
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "flushes.h"
#include "numbered_files.h"
#include "operation_start.h"
#include "read_ahead.h"

namespace {

// The descriptor of an open file and its position (0 = the first byte); -1 with the file
// error code set.
int positioned(int file_number, off_t& position) {
    int fd = numbered_descriptor(file_number);
    if (fd < 0) {
        fail_file_operation(6);
        return -1;
    }
    // The host position stands ahead of the file's by the bytes read ahead.
    position = lseek(fd, 0, SEEK_CUR);
    if (position < 0) {
        fail_file_operation(dos_error_from_errno(errno));
        return -1;
    }
    position -= static_cast<off_t>(read_ahead(file_number).count);
    return fd;
}

}  // namespace

std::int32_t file_position(int file_number) {
    begin_file_operation();
    off_t position = 0;
    if (positioned(file_number, position) < 0) return 0;
    return position >= INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(position + 1);
}

void truncate_file(int file_number) {
    begin_file_operation();
    off_t position = 0;
    int fd = positioned(file_number, position);
    if (fd < 0) return;
    give_back_read_ahead(file_number);
    give_back_same_file(file_number);
    if (ftruncate(fd, position) != 0) fail_file_operation(dos_error_from_errno(errno));
}

void commit_file(int file_number) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) return fail_file_operation(6);
    if (flush_failed(fdatasync(fd))) fail_file_operation(dos_error_from_errno(errno));
}

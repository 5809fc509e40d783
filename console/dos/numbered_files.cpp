#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "append_files.h"
#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "host_files.h"
#include "numbered_files.h"
#include "operation_start.h"
#include "output_route.h"
#include "read_ahead.h"

namespace {

std::array<int, file_slots + 1> slots = [] {
    std::array<int, file_slots + 1> table{};
    table.fill(-1);
    return table;
}();

bool validNumber(int file_number) { return file_number >= 1 && file_number <= file_slots; }

}  // namespace

int open_resolved(const ResolvedName& name, int mode, int& dosError) {
    if (name.is_device_nul && !name.exists) {
        int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0) dosError = dos_error_from_errno(errno);
        return fd;
    }
    struct stat info {};
    // A plain file as the kept listings know it needs no look before it is read: the
    // look after the open still refuses anything else that took its place.
    const bool knownPlain = mode == mode_input && name.known_kind == DT_REG;
    const bool exists = knownPlain || stat(name.path.c_str(), &info) == 0;
    if (exists && !knownPlain && !S_ISREG(info.st_mode)) {
        dosError = 5;   // directories and devices are not files
        return -1;
    }
    if (!exists && mode == mode_input) {
        dosError = name.parent_exists ? 2 : 3;
        return -1;
    }
    if (!exists && !name.parent_exists) {
        dosError = 3;
        return -1;
    }
    if (exists && mode != mode_input && is_read_only(name.path, info)) {
        dosError = 5;
        return -1;
    }
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode == mode_input) flags |= O_RDONLY;
    else if (mode == mode_output) flags |= O_RDWR | O_CREAT | O_TRUNC;
    else if (mode == mode_append) flags |= O_RDWR | O_CREAT | O_APPEND;
    else flags |= O_RDWR | O_CREAT;
    int fd = open(name.path.c_str(), flags, 0666);
    if (fd < 0) {
        dosError = dos_error_from_errno(errno, !name.parent_exists);
        return -1;
    }
    // Something not a regular file may have taken the name's place meanwhile.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        dosError = 5;
        return -1;
    }
    // The status flags are those of the open: no need to read them back.
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (mode == mode_append && !start_append(fd)) {
        dosError = dos_error_from_errno(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int numbered_descriptor(int file_number) {
    return validNumber(file_number) ? slots[static_cast<std::size_t>(file_number)] : -1;
}

int own_open_of(const struct stat& file) {
    for (int number = 1; number <= file_slots; ++number) {
        struct stat info {};
        int fd = numbered_descriptor(number);
        if (fd >= 0 && fstat(fd, &info) == 0 && same_host_file(info, file)) return fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    return -1;
}

long read_some(int descriptor, char* buffer, std::size_t count) {
    for (;;) {
        ssize_t got = read(descriptor, buffer, count);
        if (got >= 0 || errno != EINTR) return static_cast<long>(got);
    }
}

std::size_t write_all(int descriptor, const char* bytes, std::size_t count, int& host_errno) {
    std::size_t done = 0;
    host_errno = 0;
    while (done < count) {
        ssize_t put = write(descriptor, bytes + done, count - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            host_errno = put < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

void open_file(std::string_view name, int file_number, int /*record_length*/, int mode) {
    begin_file_operation();
    if (!validNumber(file_number)) return fail_file_operation(6);
    if (slots[static_cast<std::size_t>(file_number)] >= 0) return fail_file_operation(55);
    mode &= 0xFF;
    if (mode != mode_input && mode != mode_output && mode != mode_append && mode != mode_binary)
        return fail_file_operation(1);
    ResolvedName resolved;
    int dosError = resolve_name(name, resolved);
    if (dosError == 2 && mode != mode_input) dosError = 3;   // no file is created with a wildcard
    if (dosError != 0) return fail_file_operation(dosError);
    if (resolved.parts.empty()) return fail_file_operation(5);   // a drive's root
    int fd = open_resolved(resolved, mode, dosError);
    if (fd < 0) return fail_file_operation(dosError);
    slots[static_cast<std::size_t>(file_number)] = fd;
    read_ahead_opened(file_number);
}

void close_files(std::initializer_list<int> file_numbers) {
    begin_file_operation();
    auto closeOne = [](int number) {
        int fd = numbered_descriptor(number);
        if (fd < 0) {
            fail_file_operation(6);
            return false;
        }
        slots[static_cast<std::size_t>(number)] = -1;
        forget_read_ahead(number);
        if (current_output_file() == number) set_current_output_file(0);
        end_append(fd);
        if (close(fd) != 0 && errno != EINTR) {
            fail_file_operation(dos_error_from_errno(errno));
            return false;
        }
        return true;
    };
    if (file_numbers.size() == 0) {
        for (int number = file_slots; number >= 1; --number)
            if (numbered_descriptor(number) >= 0) closeOne(number);
        return;
    }
    for (int number : file_numbers)
        if (!closeOne(number)) return;
}

void read_bytes(int file_number, std::string& text, int count) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) return fail_file_operation(6);
    std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : text.size();
    if (wanted > text.size()) text.resize(wanted, ' ');
    std::size_t done = std::min(wanted, read_ahead(file_number).count);
    if (done > 0) {
        std::memcpy(text.data(), read_ahead(file_number).bytes, done);
        consume_read_ahead(file_number, done);
    }
    while (done < wanted) {
        long got = read_some(fd, text.data() + done, wanted - done);
        if (got < 0) return fail_file_operation(dos_error_from_errno(errno));
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    if (done < wanted) fail_file_operation(62);
}

void write_bytes(int file_number, std::string_view text, int count) {
    begin_file_operation();
    std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : text.size();
    if (wanted > text.size()) wanted = text.size();
    write_numbered_file(file_number, text.substr(0, wanted));
}

bool write_numbered_file(int file_number, std::string_view bytes) {
    int fd = numbered_descriptor(file_number);
    if (fd < 0) {
        fail_file_operation(6);
        return false;
    }
    if (!append_writable(fd)) {
        fail_file_operation(61);
        return false;
    }
    give_back_read_ahead(file_number);
    give_back_same_file(file_number);
    int hostErrno = 0;
    std::size_t done = is_append(fd) ? write_append(fd, bytes.data(), bytes.size(), hostErrno)
                                     : write_all(fd, bytes.data(), bytes.size(), hostErrno);
    if (done == bytes.size()) return true;
    fail_file_operation(hostErrno == 0 || disk_full(hostErrno) ? 61 : dos_error_from_errno(hostErrno));
    return false;
}

void seek_file(int file_number, std::uint32_t position) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) return fail_file_operation(6);
    if (position == 0) return fail_file_operation(1);
    if (lseek(fd, static_cast<off_t>(position) - 1, SEEK_SET) < 0)
        return fail_file_operation(dos_error_from_errno(errno));
    forget_read_ahead(file_number);
}

std::int32_t file_length(int file_number) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) {
        fail_file_operation(6);
        return 0;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        fail_file_operation(dos_error_from_errno(errno));
        return 0;
    }
    return info.st_size > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(info.st_size);
}

std::int32_t text_length(int file_number) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) {
        fail_file_operation(6);
        return 0;
    }
    struct stat info {};
    errno = 0;
    off_t length = fstat(fd, &info) == 0 ? end_marks_start(fd, info.st_size) : -1;
    if (length < 0) {
        fail_file_operation(errno != 0 ? dos_error_from_errno(errno) : 62);
        return 0;
    }
    return length > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(length);
}

int at_end_of_file(int file_number) {
    begin_file_operation();
    int fd = numbered_descriptor(file_number);
    if (fd < 0) {
        fail_file_operation(6);
        return -1;
    }
    if (read_ahead(file_number).count == 0) {
        long got = fill_read_ahead(file_number);
        if (got < 0) {
            fail_file_operation(dos_error_from_errno(errno));
            return -1;
        }
        if (got == 0) return -1;
    }
    // A Ctrl-Z stays where it is, so it goes on ending the data for every later read.
    return read_ahead(file_number).bytes[0] == 0x1A ? -1 : 0;
}

void select_output(int file_number) {
    begin_file_operation();
    if (numbered_descriptor(file_number) < 0) fail_file_operation(6);
    set_current_output_file(file_number);
}

void end_output() { set_current_output_file(0); }

// The date and time of day, and the date and time of a file, in local time as DOS keeps
// them.
#include <ctime>
#include <sys/stat.h>

#include "dosfiles.h"
#include "error_state.h"
#include "numbered_files.h"
#include "operation_start.h"

namespace {

DosTime dosTimeOf(std::time_t when) {
    DosTime moment;
    std::tm local {};
    if (localtime_r(&when, &local) == nullptr) return moment;
    moment.year = local.tm_year + 1900;
    moment.month = local.tm_mon + 1;
    moment.day = local.tm_mday;
    moment.hour = local.tm_hour;
    moment.minute = local.tm_min;
    moment.second = local.tm_sec;
    moment.seconds = static_cast<std::int64_t>(when);
    return moment;
}

}  // namespace

DosTime clock_time() { return dosTimeOf(std::time(nullptr)); }

DosTime file_time(int file_number) {
    begin_file_operation();
    const int fd = numbered_descriptor(file_number);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) {
        fail_file_operation(6);
        return {};
    }
    return dosTimeOf(info.st_mtime);
}

// clock_time and file_time: the moment now and a file's last change, in local time as
// DOS gives them, with the seconds since 1970 to compare them by.
#include <gtest/gtest.h>

#include <ctime>
#include <sys/time.h>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// Compares the DOS view of time with the host's. A file is given a known change time, opened under
// a number and read back through file_time, and the clock is held between two host readings.
// Calendar fields are local time, while the seconds field is the host's own count.
TEST(DosTime, AFilesLastChangeInLocalTime) {
    harness::ScratchDir scratch;
    scratch.write("c/dated.txt", "x");
    std::tm local {};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 21;
    local.tm_hour = 21;
    local.tm_min = 14;
    local.tm_sec = 9;
    // Lets mktime find out whether summer time applies, so that 21:14:09 comes back unchanged in
    // the local zone.
    local.tm_isdst = -1;
    const std::time_t when = std::mktime(&local);
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimes(scratch.file("c/dated.txt").c_str(), times), 0);
    start_console_in(scratch);
    open_file("DATED.TXT", 3, 0, mode_input);
    const DosTime changed = file_time(3);
    EXPECT_EQ(file_error_code(), 0);
    close_files({3});
    EXPECT_EQ(changed.year, 2026);
    EXPECT_EQ(changed.month, 12);
    EXPECT_EQ(changed.day, 21);
    EXPECT_EQ(changed.hour, 21);
    EXPECT_EQ(changed.minute, 14);
    EXPECT_EQ(changed.second, 9);
    EXPECT_EQ(changed.seconds, static_cast<std::int64_t>(when));
    // Number 3 is closed by now, so the result is all zeros with error 6.
    const DosTime none = file_time(3);
    EXPECT_EQ(file_error_code(), 6);
    EXPECT_EQ(none.year, 0);
    EXPECT_EQ(none.seconds, 0);
}

TEST(DosTime, TheClockIsNow) {
    // Taken on both sides of the call, so a second that passes in between does no harm.
    const std::time_t before = std::time(nullptr);
    const DosTime now = clock_time();
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(now.seconds, static_cast<std::int64_t>(before));
    EXPECT_LE(now.seconds, static_cast<std::int64_t>(after));
    std::tm local {};
    // The expected fields are worked out from the returned seconds, not from another clock
    // reading, so the two cannot be a second apart.
    const std::time_t at = static_cast<std::time_t>(now.seconds);
    localtime_r(&at, &local);
    EXPECT_EQ(now.year, local.tm_year + 1900);
    EXPECT_EQ(now.month, local.tm_mon + 1);
    EXPECT_EQ(now.day, local.tm_mday);
    EXPECT_EQ(now.hour * 3600 + now.minute * 60 + now.second, local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

}  // namespace

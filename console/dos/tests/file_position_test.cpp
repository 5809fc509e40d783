// Where a numbered file stands, cutting it there and committing it.
#include <gtest/gtest.h>

#include <string>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

TEST(FilePosition, FollowsLinesAndBytesAndCutsThere) {
    harness::ScratchDir scratch;
    scratch.write("c/list.txt", std::string("AB\r\nCD\rEF\r\n\x1A") + "JUNK");
    start_console_in(scratch);
    open_file("list.txt", 2, 0, mode_input);
    EXPECT_EQ(file_position(2), 1);
    std::string line;
    const std::int32_t after[] = {5, 8, 12};   // CR LF, CR alone, CR LF before the Ctrl-Z
    for (std::int32_t expected : after) {
        select_input(2);
        read_line(line);
        EXPECT_EQ(file_position(2), expected) << line;
    }
    EXPECT_EQ(at_end_of_file(2), -1);
    EXPECT_EQ(file_position(2), 12);   // the Ctrl-Z is not taken
    close_files({2});
    EXPECT_EQ(file_position(2), 0);
    EXPECT_EQ(file_error_code(), 6);

    open_file("list.txt", 2, 0, mode_binary);
    seek_file(2, 5);
    truncate_file(2);
    commit_file(2);
    EXPECT_EQ(file_error_code(), 0);
    close_files({2});
    EXPECT_EQ(scratch.read("c/list.txt"), "AB\r\n");
}

}  // namespace

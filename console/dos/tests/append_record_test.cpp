// append_record: one record appended whole at the file's end, the file made when missing;
// what cannot be written whole is cut off again; folders and read-only files refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

TEST(AppendRecord, AppendsAtTheEndAndMakesTheFile) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    append_record("C:\\LOG\\RUN.LOG", "lost\r\n");
    EXPECT_EQ(file_error_code(), 3);   // no such folder
    append_record("Run.Log", "first\r\n");
    EXPECT_EQ(file_error_code(), 0);
    // Another program appends meanwhile (and leaves a DOS end mark): the next record goes
    // after whatever the file ends with then.
    const int other = open(scratch.file("c/Run.Log").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(other, 0);
    ASSERT_EQ(write(other, "other\r\n\x1a", 8), 8);
    close(other);
    append_record("RUN.LOG", "second\r\n");
    EXPECT_EQ(file_error_code(), 0);
    EXPECT_EQ(scratch.read("c/Run.Log"), "first\r\nother\r\n\x1asecond\r\n");
}

TEST(AppendRecord, RefusesFoldersAndReadOnlyFiles) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/FOLDER");
    scratch.write("c/locked.log", "kept");
    chmod(scratch.file("c/locked.log").c_str(), 0444);
    start_console_in(scratch);
    append_record("FOLDER", "x");
    EXPECT_EQ(file_error_code(), 5);
    append_record("LOCKED.LOG", "x");
    EXPECT_EQ(file_error_code(), 5);
    EXPECT_EQ(scratch.read("c/locked.log"), "kept");
}

// Past the file size limit the part written goes again: the file is as it was.
TEST(AppendRecord, ARecordThatCannotBeWrittenWholeIsCutOff) {
    harness::ScratchDir scratch;
    scratch.write("c/run.log", std::string(100, 'a'));
    start_console_in(scratch);
    const int code = exit_code_of_child(
        [] {
            append_record("RUN.LOG", std::string(500, 'b'));
            return file_error_code();
        },
        300);
    EXPECT_EQ(code, 61);
    EXPECT_EQ(scratch.read("c/run.log"), std::string(100, 'a'));
}

}  // namespace

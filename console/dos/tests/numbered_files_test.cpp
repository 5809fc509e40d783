// The numbered files: opening in each mode and its failures, names as written, reads,
// writes, seeks, lengths and the end of a file.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// Drives the numbered-file calls against a scratch directory and judges them by file_error_code
// and by what is then on the host disk. A table of opens comes first, with a new directory and
// console start for each row, so no row sees another's files. Then come unusual names, and last
// one binary file whose steps build on the position and bytes the earlier ones left.
TEST(OpenFile, ModesNumbersAndFailures) {
    struct Case {
        const char* name;
        int number;
        int mode;
        int error;
        off_t lengthAfter;   // of c/<name> on the host; -1 missing
    };
    const Case cases[] = {
        {"missing.txt", 1, mode_input, 2, -1},
        {"nodir\\x.txt", 1, mode_input, 3, -1},
        {"nodir\\x.txt", 1, mode_output, 3, -1},
        {"old.txt", 1, mode_output, 0, 0},
        {"old.txt", 1, mode_append, 0, 3},
        {"new.bin", 1, mode_binary, 0, 0},
        {"new.bin", 1, 0x1220, 0, 0},          // the high byte is ignored
        {"old.txt", 1, 3, 1, 3},
        {"old.txt", 0, mode_input, 6, 3},
        {"old.txt", 16, mode_input, 6, 3},
        {"locked.txt", 1, mode_binary, 5, 3},
        {"locked.txt", 1, mode_output, 5, 3},
        {"locked.txt", 1, mode_input, 0, 3},
        {"*.txt", 1, mode_output, 3, -1},
        {"sub", 1, mode_input, 5, 4096},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        scratch.write("c/Old.TXT", "abc");
        scratch.write("c/locked.txt", "abc");
        scratch.make_dir("c/sub");
        // Without write permission the binary and output opens must give 5, while input still
        // succeeds.
        chmod(scratch.file("c/locked.txt").c_str(), 0444);
        start_console_in(scratch);
        open_file(c.name, c.number, 0, c.mode);
        EXPECT_EQ(file_error_code(), c.error) << c.name << " mode " << c.mode;
        // The host tells upper from lower case, so the size is looked up under the spelling on
        // disk. Length 0 after an output open thus shows that Old.TXT itself was emptied.
        std::string host = std::string(c.name) == "old.txt" ? "c/Old.TXT" : std::string("c/") + c.name;
        // A directory's size depends on the host file system, so the 4096 in its row is not
        // compared.
        if (std::string(c.name) != "sub") {
            EXPECT_EQ(host_file_size(scratch.file(host)), c.lengthAfter) << c.name << " mode " << c.mode;
        }
        // A failed open leaves the slot free.
        open_file("other", 1, 0, mode_output);
        // 55 means number 1 is still taken by the row's own open. Rows that failed, or used number
        // 0 or 16, must leave it free and give 0.
        EXPECT_EQ(file_error_code(), c.error == 0 && c.number == 1 ? 55 : 0) << c.name;
    }
}

TEST(OpenFile, NewNamesAsWrittenAndLongNamesNeverCut) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    open_file("NewFile.Txt", 1, 0, mode_output);
    write_bytes(1, "hello");
    close_files();
    EXPECT_EQ(scratch.read("c/NewFile.Txt"), "hello");
    std::string longName(70, 'n');
    open_file(longName, 2, 0, mode_output);
    EXPECT_EQ(file_error_code(), 0);
    close_files({2});
    EXPECT_TRUE(scratch.exists("c/" + longName));
    EXPECT_FALSE(scratch.exists("c/" + longName.substr(0, 64)));
    // The explicit length 8 carries the NUL and "here" along; without it the view would stop at
    // "cut".
    open_file(std::string_view("cut\0here", 8), 4, 0, mode_output);
    EXPECT_NE(file_error_code(), 0);   // never cut at the NUL into "cut"
    EXPECT_FALSE(scratch.exists("c/cut"));
    open_file("NUL", 3, 0, mode_output);
    write_bytes(3, "gone");
    EXPECT_EQ(file_error_code(), 0);
    close_files({3});
    EXPECT_FALSE(scratch.exists("c/NUL"));
    // A real host file with the device's name is that file.
    scratch.write("c/Nul.txt", "kept");
    open_file("NUL.TXT", 3, 0, mode_input);
    std::string text(4, ' ');
    read_bytes(3, text);
    close_files({3});
    EXPECT_EQ(text, "kept");
}

TEST(NumberedFiles, ReadWriteSeekLengthAndEnd) {
    harness::ScratchDir scratch;
    scratch.write("c/data.bin", "0123456789");
    start_console_in(scratch);
    open_file("DATA.BIN", 4, 0, mode_binary);
    std::string record(95, 'x');
    read_bytes(4, record, 95);
    EXPECT_EQ(file_error_code(), 62);
    // Only the 10 bytes that exist are replaced; the other 85 keep their old content.
    EXPECT_EQ(record, "0123456789" + std::string(85, 'x'));
    EXPECT_EQ(file_length(4), 10);
    // Positions count from 1, so 3 is the byte at offset 2.
    seek_file(4, 3);
    std::string two(2, ' ');
    read_bytes(4, two);
    EXPECT_EQ(two, "23");
    EXPECT_EQ(file_length(4), 10);
    read_bytes(4, two);
    EXPECT_EQ(two, "45");   // the length left the position where it was
    seek_file(4, 11);
    // The literal is split because \x1AC would be read as one escape. The count 3 leaves the C
    // unwritten, so the file ends at 13 bytes.
    write_bytes(4, "AB\x1A" "C", 3);
    seek_file(4, 11);
    EXPECT_EQ(at_end_of_file(4), 0);
    EXPECT_EQ(at_end_of_file(4), 0);   // nothing consumed
    seek_file(4, 13);
    EXPECT_EQ(at_end_of_file(4), -1);  // Ctrl-Z
    close_files({4});
    EXPECT_EQ(scratch.read("c/data.bin"), "0123456789AB\x1A");
    close_files({4});
    EXPECT_EQ(file_error_code(), 6);
    EXPECT_EQ(file_length(4), 0);
    EXPECT_EQ(file_error_code(), 6);
    write_bytes(9, "x");
    EXPECT_EQ(file_error_code(), 6);
}

}  // namespace

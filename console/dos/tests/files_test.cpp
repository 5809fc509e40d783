// Numbered files, deleting, renaming, finding, copying and counting files, and the
// directory, drive and process operations, on scratch directories.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"
#include "screen.h"

namespace {

// Runs the file, directory, drive and process operations against real files: a test fills a
// scratch tree, starts the console, calls operations with DOS names and then looks at the host
// files. Numbered files and delete_files report through file_error_code, the tool operations
// through tool_error_number, and a test reads the number before another operation can set it anew.
// Cases that need a file size limit or an ordinary user's rights run in a forked child, so that
// the restriction ends with it. Sizes on the host come from sizeOf, with -1 for a missing file.
off_t sizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

TEST(OpenFile, ModesNumbersAndFailures) {
    struct Case {
        const char* name;
        int number;
        int mode;
        int error;
        off_t lengthAfter;   // of c/<name> on the host; -1 missing
    };
    // A refused open must not touch the file: mode 3 and the write modes on locked.txt leave its 3
    // bytes, while a good mode_output cuts old.txt to 0. As the tests may run as root, the 5 for
    // locked.txt has to follow from its permission bits, not from the host refusing. The numbers 0
    // and 16 lie just outside the valid range.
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
        // A new tree for each case, since opening can create or empty a file.
        harness::ScratchDir scratch;
        scratch.write("c/Old.TXT", "abc");
        scratch.write("c/locked.txt", "abc");
        scratch.make_dir("c/sub");
        chmod(scratch.file("c/locked.txt").c_str(), 0444);
        // Also closes whatever the case before left open, so number 1 is free again.
        start_console_in(scratch);
        open_file(c.name, c.number, 0, c.mode);
        EXPECT_EQ(file_error_code(), c.error) << c.name << " mode " << c.mode;
        std::string host = std::string(c.name) == "old.txt" ? "c/Old.TXT" : std::string("c/") + c.name;
        // The size of a directory depends on the host's file system, so the 4096 in the table is
        // not compared.
        if (std::string(c.name) != "sub") {
            EXPECT_EQ(sizeOf(scratch.file(host)), c.lengthAfter) << c.name << " mode " << c.mode;
        }
        // A failed open leaves the slot free.
        open_file("other", 1, 0, mode_output);
        // Number 1 is taken only if the case itself opened it, and then a second open gives 55.
        // After a failure, or a case with number 0 or 16, the open works and gives 0.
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
    // 70 characters is more than the tool operations accept in a name, but open_file takes it
    // whole. The check on the first 64 characters would show a name that had been cut.
    std::string longName(70, 'n');
    open_file(longName, 2, 0, mode_output);
    EXPECT_EQ(file_error_code(), 0);
    close_files({2});
    EXPECT_TRUE(scratch.exists("c/" + longName));
    EXPECT_FALSE(scratch.exists("c/" + longName.substr(0, 64)));
    // The explicit length 8 keeps the NUL and "here" in the name. Without it the view would end
    // after "cut".
    open_file(std::string_view("cut\0here", 8), 4, 0, mode_output);
    EXPECT_NE(file_error_code(), 0);   // never cut at the NUL into "cut"
    EXPECT_FALSE(scratch.exists("c/cut"));
    // Writing to the null device succeeds and the bytes vanish, so no host file of that name may
    // appear.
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
    // Asks for 95 bytes of a 10 byte file. The ten bytes are delivered, the other 85 characters of
    // the buffer stay as they were, and error 62 tells of the short read.
    std::string record(95, 'x');
    read_bytes(4, record, 95);
    EXPECT_EQ(file_error_code(), 62);
    EXPECT_EQ(record, "0123456789" + std::string(85, 'x'));
    EXPECT_EQ(file_length(4), 10);
    // Positions count from 1, so 3 is the byte "2".
    seek_file(4, 3);
    std::string two(2, ' ');
    read_bytes(4, two);
    EXPECT_EQ(two, "23");
    EXPECT_EQ(file_length(4), 10);
    read_bytes(4, two);
    EXPECT_EQ(two, "45");   // the length left the position where it was
    // One past the last of ten bytes, so the write that follows extends the file.
    seek_file(4, 11);
    // The literal is split because "\x1AC" would be read as one longer hexadecimal escape. The
    // count 3 leaves out the "C", which makes the file 13 bytes long.
    write_bytes(4, "AB\x1A" "C", 3);
    seek_file(4, 11);
    EXPECT_EQ(at_end_of_file(4), 0);
    EXPECT_EQ(at_end_of_file(4), 0);   // nothing consumed
    // Byte 13 is the Ctrl-Z itself. There is still a byte to read, but the file counts as ended,
    // even in binary mode.
    seek_file(4, 13);
    EXPECT_EQ(at_end_of_file(4), -1);  // Ctrl-Z
    close_files({4});
    EXPECT_EQ(scratch.read("c/data.bin"), "0123456789AB\x1A");
    // Closing a number that is not open is an error, and so are asking its length and writing to
    // it.
    close_files({4});
    EXPECT_EQ(file_error_code(), 6);
    EXPECT_EQ(file_length(4), 0);
    EXPECT_EQ(file_error_code(), 6);
    write_bytes(9, "x");
    EXPECT_EQ(file_error_code(), 6);
}

TEST(NumberedFiles, PrintedOutputGoesIntoTheSelectedFile) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    open_file("out.txt", 2, 0, mode_output);
    std::string screen = captured_stdout([] {
        select_output(2);
        print_text("one");
        // Sends printing back to the screen but leaves file 2 open, so it can be selected again
        // and goes on after "one".
        end_output();
        print_text("screen");
        select_output(2);
        // The line's end also ends the selection, which is why the "!" after it lands on the
        // screen without another end_output.
        print_line("two");
        print_text("!");
    });
    close_files();
    EXPECT_EQ(scratch.read("c/out.txt"), "onetwo\r\n");
    EXPECT_EQ(screen, "screen!");
}

// Printed bytes wait only while nothing but screen work happens: they are out before
// the next file or tool operation, and a child made by fork does not write them again.
TEST(NumberedFiles, PrintedOutputIsOutBeforeTheNextOperationAndOnlyOnce) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    std::string atOperation;
    std::string screen = captured_stdout([&] {
        print_text("one");
        // Goes to the screen by another way than printed text, so "direct" must not show up in the
        // captured output. It also does not count as an operation that lets the printed bytes out.
        write_screen("direct", 1, 1, 0x07);
        print_line("two");
        // Called only for its effect: as a tool operation it has to send out the waiting "onetwo"
        // first. The answer does not matter.
        file_exists("nothing.txt");
        char buffer[64] = {};
        // Reads what has really reached descriptor 1, from its start and without moving the write
        // position, so the later "three" still lands at the end.
        atOperation.assign(buffer, static_cast<std::size_t>(pread(1, buffer, sizeof buffer, 0)));
        print_text("three");
        pid_t child = fork();
        // Uses exit, not _exit, so that the child runs its exit handlers and flushes its buffers.
        // A "three" still waiting in a copied buffer would then appear twice.
        if (child == 0) std::exit(0);
        int status = 0;
        waitpid(child, &status, 0);
    });
    EXPECT_EQ(atOperation, "onetwo\r\n");
    EXPECT_EQ(screen, "onetwo\r\nthree");
}

TEST(DeleteFiles, PatternsDirectoryPartsAndReadOnlyFiles) {
    harness::ScratchDir scratch;
    for (const char* name : {"c/a.tmp", "c/B.TMP", "c/keep.txt", "c/sub/s.tmp", "c/sub/s.txt"})
        scratch.write(name, "x");
    // A folder whose name fits the pattern, to show that only files are deleted.
    scratch.make_dir("c/dir.tmp");
    start_console_in(scratch);
    // The folder part limits the pattern: a.tmp one level up must survive this call.
    delete_files("sub\\*.TMP");
    EXPECT_EQ(file_error_code(), 0);
    EXPECT_FALSE(scratch.exists("c/sub/s.tmp"));
    EXPECT_TRUE(scratch.exists("c/sub/s.txt"));
    EXPECT_TRUE(scratch.exists("c/a.tmp"));
    delete_files("*.tmp");
    EXPECT_FALSE(scratch.exists("c/a.tmp"));
    EXPECT_FALSE(scratch.exists("c/B.TMP"));
    EXPECT_TRUE(scratch.exists("c/dir.tmp"));
    EXPECT_TRUE(scratch.exists("c/keep.txt"));
    // Only the folder dir.tmp still fits, and it does not count, so the answer is 2, file not
    // found. A missing folder in the next call gives 3 instead.
    delete_files("*.tmp");
    EXPECT_EQ(file_error_code(), 2);
    delete_files("nodir\\*.*");
    EXPECT_EQ(file_error_code(), 3);
    chmod(scratch.file("c/keep.txt").c_str(), 0444);
    delete_files("KEEP.TXT");
    EXPECT_EQ(file_error_code(), 5);
    EXPECT_TRUE(scratch.exists("c/keep.txt"));
}

TEST(ToolOperations, DeleteFileAndNameLimits) {
    harness::ScratchDir scratch;
    scratch.write("c/one.txt", "x");
    scratch.write("c/ro.txt", "x");
    scratch.make_dir("c/adir");
    chmod(scratch.file("c/ro.txt").c_str(), 0444);
    start_console_in(scratch);
    struct Case {
        std::string name;
        int tool;
    };
    // Here a pattern is not expanded: "*.txt" gives 53 although files would fit, and so does a
    // folder. Empty and 65 character names are refused with 64. The one success comes last, to
    // show that it sets the number back to 0 after the failures.
    const Case cases[] = {{"ro.txt", 75},  {"missing", 53}, {"x\\missing", 76},
                          {"*.txt", 53},   {"adir", 53},    {"Q:one.txt", 77},
                          {"", 64},        {std::string(65, 'a'), 64}, {"ONE.TXT", 0}};
    for (const Case& c : cases) {
        delete_file(c.name);
        EXPECT_EQ(tool_error_number(), c.tool) << c.name;
        // Reading the number does not clear the pending error, so both can be asked in this order.
        EXPECT_EQ(error_pending(), c.tool != 0 ? -1 : 0);
    }
    EXPECT_FALSE(scratch.exists("c/one.txt"));
    EXPECT_TRUE(scratch.exists("c/ro.txt"));
}

TEST(ToolOperations, RenameNeverReplacesAnExistingName) {
    harness::ScratchDir scratch;
    scratch.write("c/a.txt", "A");
    scratch.write("c/b.txt", "B");
    scratch.make_dir("c/sub");
    start_console_in(scratch);
    struct Case {
        const char* from;
        const char* to;
        int tool;
    };
    // An existing target is found whatever its case, so renaming a.txt to A.TXT is refused with 58
    // as well. The failures must leave a.txt in place, because the last case still needs it. That
    // case also shows that the new name keeps its written case.
    const Case cases[] = {
        {"a.txt", "B.TXT", 58}, {"a.txt", "A.TXT", 58}, {"missing", "x", 53},
        {"a.txt", "D:\\a.txt", 74}, {"a.txt", "nodir\\a.txt", 76}, {"a.txt", "*.x", 76},
        {"A.TXT", "sub\\Moved.Txt", 0},
    };
    for (const Case& c : cases) {
        rename_file(c.from, c.to);
        EXPECT_EQ(tool_error_number(), c.tool) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(scratch.read("c/b.txt"), "B");
    EXPECT_EQ(scratch.read("c/sub/Moved.Txt"), "A");
    EXPECT_FALSE(scratch.exists("c/a.txt"));
}

TEST(ToolOperations, ReplaceFileKeepsTheTargetUntilTheSourceIsComplete) {
    harness::ScratchDir scratch;
    scratch.write("c/new.tmp", "NEW");
    scratch.write("c/Target.Dat", "OLD");
    // Bits that a newly made file would hardly have, so the check after the replacement shows that
    // the target's mode was kept and not the source's.
    chmod(scratch.file("c/Target.Dat").c_str(), 0640);
    start_console_in(scratch);
    // With no source the call fails before the target is touched.
    replace_file("missing.tmp", "target.dat");
    EXPECT_EQ(tool_error_number(), 53);
    EXPECT_EQ(scratch.read("c/Target.Dat"), "OLD");
    replace_file("new.tmp", "TARGET.DAT");
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("c/Target.Dat"), "NEW");
    EXPECT_FALSE(scratch.exists("c/new.tmp"));
    struct stat info {};
    stat(scratch.file("c/Target.Dat").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    scratch.write("c/again.tmp", "AGAIN");
    // A target without write permission is protected against replacement too, and gives 75.
    chmod(scratch.file("c/Target.Dat").c_str(), 0444);
    replace_file("again.tmp", "target.dat");
    EXPECT_EQ(tool_error_number(), 75);
    EXPECT_EQ(scratch.read("c/Target.Dat"), "NEW");
    // Replacing works within one drive only, like renaming, and gives 74 otherwise.
    replace_file("again.tmp", "D:target.dat");
    EXPECT_EQ(tool_error_number(), 74);
}

TEST(ToolOperations, FindingFiles) {
    harness::ScratchDir scratch;
    for (const char* name : {"c/b.zip", "c/A.ZIP", "c/c.Zip", "c/note.txt"}) scratch.write(name, "x");
    scratch.make_dir("c/dir.zip");
    start_console_in(scratch);
    EXPECT_EQ(file_exists("a.zip"), -1);
    EXPECT_EQ(file_exists("*.ZIP"), -1);
    // A folder is not a file, so the answer is 0. Finding nothing is no error by itself, and the
    // number stays 0, whereas a missing folder or drive in the name sets it.
    EXPECT_EQ(file_exists("dir.zip"), 0);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(file_exists("nodir\\a.zip"), 0);
    EXPECT_EQ(tool_error_number(), 76);
    EXPECT_EQ(file_exists("Q:a.zip"), 0);
    EXPECT_EQ(tool_error_number(), 77);
    EXPECT_EQ(count_files("*.ZIP"), 3);
    EXPECT_EQ(count_files("*.arj"), 0);
    EXPECT_EQ(tool_error_number(), 0);

    // Element 0 brings the pattern in and the names go into the elements after it, in upper case,
    // sorted, and filled with blanks to the 12 characters an 8.3 name can need.
    std::vector<std::string> names(4, std::string(12, ' '));
    names[0] = "*.ZIP";
    list_files(names);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(names[1], "A.ZIP       ");
    EXPECT_EQ(names[2], "B.ZIP       ");
    EXPECT_EQ(names[3], "C.ZIP       ");

    // Two elements remain after the pattern, but three files fit it, so the call gives 83 and does
    // not enlarge the vector.
    std::vector<std::string> small(3, std::string(12, ' '));
    small[0] = "*.zip";
    list_files(small);
    EXPECT_EQ(tool_error_number(), 83);
    EXPECT_EQ(small.size(), 3u);

    // One character short of 12. The element is refused and left untouched, even though a name
    // such as A.ZIP would fit into 11.
    std::vector<std::string> shortElement{"*.zip", std::string(11, ' ')};
    list_files(shortElement);
    EXPECT_EQ(tool_error_number(), 83);
    EXPECT_EQ(shortElement[1], std::string(11, ' '));
}

// Sizes of files as list_files names them, whatever their case on the host; a folder, a
// link to nowhere or a missing name has none, and a link to a file has the file's.
TEST(ToolOperations, FileSizesOfOneDirectory) {
    harness::ScratchDir scratch;
    scratch.write("d/FILES/upper.zip", std::string(1234, 'u'));
    scratch.write("d/FILES/EMPTY.TXT", "");
    scratch.make_dir("d/FILES/DIR.ZIP");
    ASSERT_EQ(symlink("upper.zip", scratch.file("d/FILES/LINK.ZIP").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", scratch.file("d/FILES/DANGLING.ZIP").c_str()), 0);
    start_console_in(scratch);
    std::vector<std::int64_t> sizes;
    file_sizes("d:\\files", {"UPPER.ZIP", "EMPTY.TXT", "DIR.ZIP", "LINK.ZIP", "DANGLING.ZIP", "GONE.ZIP"}, sizes);
    EXPECT_EQ(tool_error_number(), 0);
    // One size for each name, in the order asked. The empty file gives 0, so -1 is left to mean
    // that there is no file to measure.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{1234, 0, -1, 1234, -1, -1}));
    // A closing backslash and a name in lower case work as well, and the new result replaces the
    // six earlier sizes.
    file_sizes("D:\\FILES\\", {"upper.zip"}, sizes);
    EXPECT_EQ(sizes, std::vector<std::int64_t>{1234});
    // Even when the folder is missing there is one entry for the name asked, so sizes can still be
    // indexed along with the names.
    file_sizes("d:\\none", {"UPPER.ZIP"}, sizes);
    EXPECT_NE(tool_error_number(), 0);
    EXPECT_EQ(sizes, std::vector<std::int64_t>{-1});
}

// One file however it is written: another drive letter for the same folder, any case,
// a relative path; a missing name or a directory is never the same file.
TEST(ToolOperations, SameFileSeesThroughDrivesAndSpellings) {
    harness::ScratchDir scratch;
    scratch.write("c/WORK/A.TXT", "a");
    // The same content as A.TXT on purpose: equal bytes must not make two files the same.
    scratch.write("c/WORK/B.TXT", "a");
    // E is mapped to a folder that also lies below C, so C:\WORK\A.TXT and E:\A.TXT are one host
    // file.
    start_console_in(scratch, "c/WORK",
                     "C=" + scratch.file("c") + ";D=" + scratch.file("d") + ";E=" + scratch.file("c/WORK"));
    EXPECT_EQ(same_file("a.txt", "E:\\A.TXT"), -1);
    EXPECT_EQ(same_file("C:\\WORK\\..\\WORK\\A.TXT", "a.txt"), -1);
    EXPECT_EQ(same_file("A.TXT", "B.TXT"), 0);
    EXPECT_EQ(same_file("A.TXT", "MISSING.TXT"), 0);
    // Both names lead to the same folder, yet the answer is 0, because only files count.
    EXPECT_EQ(same_file("C:\\WORK", "E:\\"), 0);
}

TEST(CopyFile, StagesAndErrors) {
    harness::ScratchDir scratch;
    scratch.write("c/src.dat", std::string(10000, 's'));
    scratch.write("c/ro.dat", "RO");
    chmod(scratch.file("c/ro.dat").c_str(), 0444);
    scratch.make_dir("c/adir");
    start_console_in(scratch);
    struct Case {
        const char* source;
        const char* target;
        std::size_t buffer;
        int tool;
        int stage;
    };
    // The stage tells which part failed: 0 for the buffer, 1 for the source, 2 for the target. A
    // buffer of 64 is refused before either file matters, while 65 is enough to copy all 10000
    // bytes. Success also ends at stage 2, so the stage means something only together with an
    // error number.
    const Case cases[] = {
        {"src.dat", "out.dat", 64, 83, 0},     {"missing", "out.dat", 65, 53, 1},
        {"src.dat", "ro.dat", 65, 87, 2},      {"src.dat", "nodir\\x", 65, 76, 2},
        {"src.dat", "adir", 65, 75, 2},        {"src.dat", "SRC.DAT", 65, 75, 2},
        {"src.dat", "D:\\Copy.Dat", 65, 0, 2},
    };
    for (const Case& c : cases) {
        std::string buffer(c.buffer, ' ');
        // Starts at a value that no stage has, so a call that did not set it would be noticed.
        int stage = -1;
        copy_file(c.source, c.target, buffer, stage);
        EXPECT_EQ(tool_error_number(), c.tool) << c.target;
        EXPECT_EQ(stage, c.stage) << c.target;
    }
    EXPECT_FALSE(scratch.exists("c/out.dat"));
    EXPECT_EQ(scratch.read("c/ro.dat"), "RO");
    EXPECT_EQ(scratch.read("c/src.dat"), std::string(10000, 's'));   // never copied onto itself
    EXPECT_EQ(scratch.read("d/Copy.Dat"), std::string(10000, 's'));
}

TEST(CopyFile, KeepsDateAndTime) {
    harness::ScratchDir scratch;
    scratch.write("c/src.dat", "abc");
    // Access and change time, both long past, so a target that merely got the time of copying
    // would fail the check.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    utimensat(AT_FDCWD, scratch.file("c/src.dat").c_str(), times, 0);
    start_console_in(scratch);
    std::string buffer(4096, ' ');
    int stage = 0;
    copy_file("src.dat", "dst.dat", buffer, stage);
    struct stat info {};
    stat(scratch.file("c/dst.dat").c_str(), &info);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(scratch.read("c/dst.dat"), "abc");
}

TEST(CopyFile, ShortWritesGiveSixtyOneAndACopyLeavesNoTarget) {
    harness::ScratchDir scratch;
    scratch.write("c/big.dat", std::string(200000, 'b'));
    start_console_in(scratch);
    int code = exit_code_of_child(
        [] {
            // The child may write at most 50000 bytes to a file, so the 200000 byte copy breaks
            // off while writing, with 61 at stage 2. Return values 1 and 2 tell which half of the
            // test failed.
            std::string buffer(8192, ' ');
            int stage = 0;
            copy_file("big.dat", "part.dat", buffer, stage);
            if (tool_error_number() != 61 || stage != 2) return 1;
            open_file("short.dat", 5, 0, mode_output);
            // Only 50000 of the 60000 bytes fit. The operation reports 61 but, unlike a copy,
            // leaves what was written in the file.
            write_bytes(5, std::string(60000, 'w'));
            return file_error_code() == 61 ? 0 : 2;
        },
        50000);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(scratch.exists("c/part.dat"));
    EXPECT_EQ(sizeOf(scratch.file("c/short.dat")), 50000);
}

// As an ordinary user (the tests may run as root, who may write anything): files and
// directories the user may not write.
TEST(AsAnOrdinaryUser, UnwritableDirectoriesAndFiles) {
    harness::ScratchDir scratch;
    scratch.write("c/src.dat", "source");
    scratch.write("c/ro/exist.dat", "kept");
    start_console_in(scratch);
    // The child gives up root, and user 65534 can reach the files only if the folders above them
    // may be searched by everyone.
    for (const char* dir : {"", "/c"}) chmod((scratch.path() + dir).c_str(), 0755);
    // The folder can still be read and searched but takes no new, removed or renamed entries.
    chmod(scratch.file("c/ro").c_str(), 0555);
    chmod(scratch.file("c/ro/exist.dat").c_str(), 0644);
    if (geteuid() == 0) chown(scratch.file("c/src.dat").c_str(), 0, 0);
    int code = exit_code_of_child([] {
        // The group goes first, because after setuid the process would no longer have the right to
        // change it. The 100 sets a failed change of user apart from the failure bits, which add
        // up to 31 at most.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 100;
        int failures = 0;
        std::string buffer(4096, ' ');
        int stage = 0;
        copy_file("src.dat", "ro\\new.dat", buffer, stage);
        // 67 means that a new target cannot be created. The next copy goes to the same folder but
        // finds an existing file there, and gives 87 instead.
        if (tool_error_number() != 67 || stage != 2) failures |= 1;
        copy_file("src.dat", "RO\\EXIST.DAT", buffer, stage);
        if (tool_error_number() != 87) failures |= 2;
        // On the host, deleting and renaming depend on write permission for the folder, so both
        // give 75 whatever the file's own bits allow.
        delete_file("ro\\exist.dat");
        if (tool_error_number() != 75) failures |= 4;
        open_file("ro\\new.txt", 1, 0, mode_output);
        if (file_error_code() != 5) failures |= 8;
        rename_file("src.dat", "ro\\moved.dat");
        if (tool_error_number() != 75) failures |= 16;
        return failures;
    });
    EXPECT_EQ(code, 0);  // a bit for each operation that did not fail as it should
    EXPECT_EQ(scratch.read("c/ro/exist.dat"), "kept");
    EXPECT_FALSE(scratch.exists("c/ro/new.dat"));
    EXPECT_EQ(scratch.read("c/src.dat"), "source");
    // Gives the owner write permission again, without which an ordinary user could not remove the
    // folder's contents.
    chmod(scratch.file("c/ro").c_str(), 0755);
}

// Names in a host directory (the copy's work files included).
std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty folder.
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    // The host returns entries in no particular order, and the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(CopyFile, AnExistingTargetStaysWholeUntilTheCopyIsComplete) {
    harness::ScratchDir scratch;
    scratch.write("c/big.dat", std::string(200000, 'b'));
    scratch.write("d/old.dat", "the old target");
    scratch.write("d/real.dat", "through the link");
    chmod(scratch.file("d/old.dat").c_str(), 0640);
    ASSERT_EQ(symlink("real.dat", scratch.file("d/link.dat").c_str()), 0);
    start_console_in(scratch);
    // A copy cut off at 50000 bytes must leave the old target whole. Writing straight into old.dat
    // would have lost its text before the error was known.
    int code = exit_code_of_child(
        [] {
            std::string buffer(8192, ' ');
            int stage = 0;
            copy_file("big.dat", "D:OLD.DAT", buffer, stage);
            return tool_error_number() == 61 && stage == 2 ? 0 : 1;
        },
        50000);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(scratch.read("d/old.dat"), "the old target");
    // The list also shows that the broken copy left no work file behind.
    EXPECT_EQ(namesIn(scratch.file("d")), (std::vector<std::string>{"link.dat", "old.dat", "real.dat"}));

    std::string buffer(8192, ' ');
    int stage = 0;
    // The same copy in the parent, where no size limit applies. It replaces the content but keeps
    // the target's 0640.
    copy_file("big.dat", "D:OLD.DAT", buffer, stage);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("d/old.dat"), std::string(200000, 'b'));
    struct stat info {};
    stat(scratch.file("d/old.dat").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // The bytes must arrive in real.dat. Moving a finished copy over the name link.dat would turn
    // the link into a plain file and leave real.dat old.
    copy_file("big.dat", "D:link.dat", buffer, stage);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("d/real.dat"), std::string(200000, 'b'));
    struct stat link {};
    // lstat looks at the link itself, where stat would report on real.dat.
    lstat(scratch.file("d/link.dat").c_str(), &link);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(namesIn(scratch.file("d")), (std::vector<std::string>{"link.dat", "old.dat", "real.dat"}));
}

TEST(CountLines, LinesOfTheFile) {
    struct Case {
        std::string bytes;
        int lines;
    };
    // A CR ends a line, and line feeds after it start no new one, so "a\r\n\n\n" is 1. Other line
    // feeds are ordinary bytes, which makes "a\nb\n" a single line. Bytes after the last CR count
    // as a line too, so "a\r\nb" is 2.
    const Case cases[] = {{"", 0},          {"a", 1},     {"a\r\n", 1},  {"a\r\nb", 2},
                          {"a\r\n\n\n", 1}, {"a\rb\r", 2}, {"\n", 1},     {"a\nb\n", 1}};
    harness::ScratchDir scratch;
    start_console_in(scratch);
    std::string buffer(256, ' ');
    for (const Case& c : cases) {
        scratch.write("c/lines.txt", c.bytes);
        EXPECT_EQ(count_lines("lines.txt", buffer), c.lines) << c.bytes;
    }
    // 256 characters are enough and 255 are refused with 83. Errors return -1, since 0 is the true
    // count of an empty file.
    std::string small(255, ' ');
    EXPECT_EQ(count_lines("lines.txt", small), -1);
    EXPECT_EQ(tool_error_number(), 83);
    EXPECT_EQ(count_lines("missing.txt", buffer), -1);
    EXPECT_EQ(tool_error_number(), 53);
}

TEST(Directories, EachDriveKeepsItsOwnCurrentDirectory) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/Bbs/Files");
    scratch.make_dir("d/Up");
    scratch.write("c/plain.txt", "x");
    start_console_in(scratch);
    change_directory("bbs\\files");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_EQ(current_directory(), "\\BBS\\FILES");
    // Changes only the directory kept for D. The current drive stays C, and so does C's own
    // directory.
    change_directory("D:\\UP");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_EQ(current_drive(), 'C');
    EXPECT_EQ(current_directory("d"), "\\UP");
    EXPECT_EQ(current_directory(), "\\BBS\\FILES");
    // No backslash after the colon, so the name starts from D's current directory and the file
    // lands in d/Up, not in d.
    open_file("D:new.txt", 1, 0, mode_output);
    close_files();
    EXPECT_TRUE(scratch.exists("d/Up/new.txt"));
    // A missing folder, a plain file, an unmapped drive and a pattern. Each one is refused, and
    // the directory must then still be the one set before.
    for (const char* bad : {"\\missing", "\\plain.txt", "Q:\\", "\\b*"}) {
        change_directory(bad);
        EXPECT_EQ(error_pending(), -1) << bad;
    }
    EXPECT_EQ(current_directory(), "\\BBS\\FILES");
    change_directory("..\\..");
    EXPECT_EQ(current_directory(), "\\");
}

TEST(Drives, FreeSpaceIsSaturatedAndInvalidDrivesGiveSeventySeven) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    EXPECT_GT(disk_free(""), 0);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_GT(disk_free("d"), 0);
    // A result of 0 could also mean a full disk, so the error number has to be asked to tell an
    // invalid drive.
    EXPECT_EQ(disk_free("Q"), 0);
    EXPECT_EQ(tool_error_number(), 77);
    // This call succeeds and so sets the number back from 77 to 0.
    EXPECT_EQ(current_drive(), 'C');
    EXPECT_EQ(tool_error_number(), 0);
}

TEST(Process, CommandTailAndEnvironment) {
    harness::ScratchDir scratch;
    scratch.make_dir("c");
    // Set up by hand, because start_console_in passes no arguments beyond the program's name.
    setenv("DOS_DRIVES", ("C=" + scratch.file("c")).c_str(), 1);
    setenv("MIXEDCase", "value", 1);
    ASSERT_EQ(chdir(scratch.file("c").c_str()), 0);
    // The arguments are joined with one blank. Blanks and tabs before the first are dropped, while
    // the two after "Node1" stay in the tail.
    char program[] = "prog", first[] = " \t C:\\BBS", second[] = "Node1  ";
    char* argv[] = {program, first, second, nullptr};
    console_start(3, argv);
    EXPECT_EQ(command_tail(), "C:\\BBS Node1  ");
    EXPECT_EQ(environment_value("MIXEDCase"), "value");
    // Unlike file names, environment names must match in case. They must also match in full:
    // "MIXED" is only the beginning of a name and gives nothing.
    EXPECT_EQ(environment_value("MIXEDCASE"), "");
    EXPECT_EQ(environment_value("MIXED"), "");
}

}  // namespace

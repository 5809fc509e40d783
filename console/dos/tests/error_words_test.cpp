// The one table of error words, the texts the programs' messages are built from: a fault
// has the same words whichever number tells it (the file error code of a file operation,
// the tool error number of a tool operation), and the words read as part of a sentence.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dos_names.h"
#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// Lower-case words, blanks and hyphens, short enough for "X cannot be read: <words>.".
bool readsInASentence(const std::string& words) {
    if (words.empty() || words.size() > 40 || words.front() == ' ' || words.back() == ' ') return false;
    for (char c : words)
        if (!((c >= 'a' && c <= 'z') || c == ' ' || c == '-')) return false;
    return true;
}

// Every DOS error that has words has the same words as the tool error number it gives (a
// short write is 61 in both), and every number's words are none or read in a sentence.
TEST(ErrorWords, OneFaultOneTextWhicheverNumberTellsIt) {
    for (int code = 0; code <= 255; ++code) {
        const std::string words = file_error_words(code);
        if (words.empty()) continue;
        EXPECT_EQ(tool_error_words(code == 61 ? 61 : tool_error_from_dos(code)), words) << "DOS error " << code;
    }
    for (int number = -1; number <= 300; ++number)
        for (const std::string& words : {file_error_words(number), tool_error_words(number)})
            EXPECT_TRUE(words.empty() || readsInASentence(words)) << number << " \"" << words << '"';
    EXPECT_EQ(file_error_words(0), "");
    EXPECT_EQ(tool_error_words(0), "");
}

// A fault met by the operations, each in a child process (with at most file_size_limit
// bytes to a file when that is above 0), giving its error number as the exit code.
struct Fault {
    const char* words;
    std::function<int()> fileOperation;   // null: no file operation meets this fault
    std::function<int()> toolOperation;   // null: no tool operation meets it
    rlim_t fileSizeLimit = 0;
};

int fileError(const std::function<void()>& operation) {
    operation();
    return file_error_code();
}

int toolError(const std::function<void()>& operation) {
    operation();
    return tool_error_number();
}

// Nothing but the descriptors already open: the next one is too many.
void noMoreDescriptors() {
    const int next = dup(0);
    close(next);
    const rlimit few{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
    setrlimit(RLIMIT_NOFILE, &few);
}

// The words a program shows for what it met, whichever number it has them for; none for
// the faults a program words itself. A read-only disk and a folder the user may not
// write need root.
TEST(ErrorWords, TheFaultsAsTheOperationsMeetThem) {
    harness::ScratchDir scratch;
    scratch.write("c/read-only.txt", "kept");
    scratch.write("c/source.dat", std::string(5000, 's'));
    scratch.write("c/taken.dat", "taken");
    scratch.make_dir("c/locked");
    chmod(scratch.file("c/read-only.txt").c_str(), 0444);
    for (const char* folder : {"", "/c"}) chmod((scratch.path() + folder).c_str(), 0755);
    chmod(scratch.file("c/locked").c_str(), 0555);
    harness::SmallFileSystem disk(scratch.file("c/disk"), "64k");
    const bool asRoot = disk.mounted() &&
                        mount(nullptr, scratch.file("c/disk").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    start_console_in(scratch);
    std::string buffer(4096, ' ');
    int stage = 0;
    std::vector<Fault> faults = {
        {"file not found", [] { return fileError([] { open_file("missing.txt", 1, 0, mode_input); }); },
         [] { return toolError([] { delete_file("missing.txt"); }); }},
        {"path not found", [] { return fileError([] { open_file("nodir\\x.txt", 1, 0, mode_input); }); },
         [] { return toolError([] { delete_file("nodir\\x.txt"); }); }},
        {"access denied", [] { return fileError([] { open_file("read-only.txt", 1, 0, mode_output); }); },
         [] { return toolError([] { delete_file("read-only.txt"); }); }},
        {"too many open files",
         [] { return fileError([] { noMoreDescriptors(); open_file("taken.dat", 1, 0, mode_input); }); },
         [&] { return toolError([&] { noMoreDescriptors(); count_lines("taken.dat", buffer); }); }},
        {"disk full",
         [] {
             return fileError([] {
                 open_file("big.dat", 1, 0, mode_output);
                 write_bytes(1, std::string(5000, 'b'));
             });
         },
         [&] { return toolError([&] { copy_file("source.dat", "copy.dat", buffer, stage); }); }, 4096},
        {"target file is read-only", nullptr,
         [&] { return toolError([&] { copy_file("source.dat", "read-only.txt", buffer, stage); }); }},
        {"target file exists", nullptr, [] { return toolError([] { rename_file("source.dat", "taken.dat"); }); }},
        {"not the same drive", nullptr, [] { return toolError([] { rename_file("source.dat", "D:moved.dat"); }); }},
        {"name too long", nullptr, [] { return toolError([] { delete_file(std::string(65, 'n')); }); }},
        {"invalid drive", nullptr, [] { return toolError([] { disk_free("Q"); }); }},
        {"", [] {
             return fileError([] {
                 open_file("taken.dat", 1, 0, mode_input);
                 std::string more(9, ' ');
                 read_bytes(1, more);
             });
         },
         [] { return toolError([] { std::vector<std::string> none; list_files(none); }); }},
        {"", [] { return fileError([] { close_files({9}); }); }, nullptr},
    };
    std::vector<Fault> rootFaults = {
        {"write protected", [] { return fileError([] { open_file("disk\\new.txt", 1, 0, mode_output); }); },
         [&] { return toolError([&] { copy_file("source.dat", "disk\\new.dat", buffer, stage); }); }},
        {"target file cannot be created", nullptr,
         [&] {
             return toolError([&] {
                 if (setuid(65534) != 0) std::abort();
                 copy_file("source.dat", "locked\\new.dat", buffer, stage);
             });
         }},
    };
    if (asRoot) faults.insert(faults.end(), rootFaults.begin(), rootFaults.end());
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.words);
        if (fault.fileOperation) {
            const int code = exit_code_of_child(fault.fileOperation, fault.fileSizeLimit);
            EXPECT_NE(code, 0);
            EXPECT_EQ(file_error_words(code), fault.words) << "file error " << code;
        }
        if (fault.toolOperation) {
            const int number = exit_code_of_child(fault.toolOperation, fault.fileSizeLimit);
            EXPECT_NE(number, 0);
            EXPECT_EQ(tool_error_words(number), fault.words) << "tool error " << number;
        }
    }
    EXPECT_EQ(scratch.read("c/read-only.txt"), "kept");
    EXPECT_EQ(scratch.read("c/taken.dat"), "taken");
}

}  // namespace

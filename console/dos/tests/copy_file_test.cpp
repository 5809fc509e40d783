// copy_file: stages and errors, date, time, permissions and owners, full disks (real small
// file systems when the tests run as root, else the file size limit), kernel copies and
// their fallback, a target that stays whole until the copy is complete, copies held and
// placed together; and remove_copy_leftovers.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// Names in a host directory (the copy's work files included).
std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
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
    const Case cases[] = {
        {"src.dat", "out.dat", 64, 83, 0},     {"missing", "out.dat", 65, 53, 1},
        {"src.dat", "ro.dat", 65, 87, 2},      {"src.dat", "nodir\\x", 65, 76, 2},
        {"src.dat", "adir", 65, 75, 2},        {"src.dat", "SRC.DAT", 65, 75, 2},
        {"src.dat", "D:\\Copy.Dat", 65, 0, 2},
    };
    for (const Case& c : cases) {
        std::string buffer(c.buffer, ' ');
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
            std::string buffer(8192, ' ');
            int stage = 0;
            copy_file("big.dat", "part.dat", buffer, stage);
            if (tool_error_number() != 61 || stage != 2) return 1;
            open_file("short.dat", 5, 0, mode_output);
            write_bytes(5, std::string(60000, 'w'));
            return file_error_code() == 61 ? 0 : 2;
        },
        50000);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(scratch.exists("c/part.dat"));
    EXPECT_EQ(host_file_size(scratch.file("c/short.dat")), 50000);
}

TEST(CopyFile, AnExistingTargetStaysWholeUntilTheCopyIsComplete) {
    harness::ScratchDir scratch;
    scratch.write("c/big.dat", std::string(200000, 'b'));
    scratch.write("d/old.dat", "the old target");
    scratch.write("d/real.dat", "through the link");
    chmod(scratch.file("d/old.dat").c_str(), 0640);
    ASSERT_EQ(symlink("real.dat", scratch.file("d/link.dat").c_str()), 0);
    start_console_in(scratch);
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
    EXPECT_EQ(namesIn(scratch.file("d")), (std::vector<std::string>{"link.dat", "old.dat", "real.dat"}));

    std::string buffer(8192, ' ');
    int stage = 0;
    copy_file("big.dat", "D:OLD.DAT", buffer, stage);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("d/old.dat"), std::string(200000, 'b'));
    struct stat info {};
    stat(scratch.file("d/old.dat").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    copy_file("big.dat", "D:link.dat", buffer, stage);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("d/real.dat"), std::string(200000, 'b'));
    struct stat link {};
    lstat(scratch.file("d/link.dat").c_str(), &link);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(namesIn(scratch.file("d")), (std::vector<std::string>{"link.dat", "old.dat", "real.dat"}));
}

TEST(CopyFile, ANewCopyKeepsThePermissionsAndAsRootTheOwner) {
    harness::ScratchDir scratch;
    scratch.write("c/private.zip", "private bytes");
    scratch.write("c/script.sh", "run me");
    scratch.write("d/public.zip", "old");
    chmod(scratch.file("c/private.zip").c_str(), 0600);
    chmod(scratch.file("c/script.sh").c_str(), 0750);
    chmod(scratch.file("d/public.zip").c_str(), 0644);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(scratch.file("c/private.zip").c_str(), 65534, 65534), 0);
    }
    start_console_in(scratch);
    std::string buffer(4096, ' ');
    int stage = 0;
    for (const char* target : {"D:\\private.zip", "D:\\public.zip"}) {
        copy_file("private.zip", target, buffer, stage);
        EXPECT_EQ(tool_error_number(), 0);
    }
    copy_file("script.sh", "D:\\script.sh", buffer, stage);
    EXPECT_EQ(host_file_mode(scratch.file("d/private.zip")), 0600u);
    EXPECT_EQ(host_file_mode(scratch.file("d/public.zip")), 0600u) << "a file replaced is never wider than the source";
    EXPECT_EQ(host_file_mode(scratch.file("d/script.sh")), 0750u);
    EXPECT_EQ(scratch.read("d/public.zip"), "private bytes");
    if (root) {
        struct stat info {};
        stat(scratch.file("d/private.zip").c_str(), &info);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
    }
}

// In the kernel, through the buffer when the kernel copy is withheld, and at a file size
// limit that the copy just fits or just misses (the kernel's refusal there must fall back,
// never turn a fitting copy into a full disk).
TEST(CopyFile, KernelCopiesAndTheirFallbackGiveTheSameFile) {
    const std::string bytes = patterned_bytes(300000);
    for (const char* lacks : {"", "kernel-copy"}) {
        for (rlim_t limit : {rlim_t{0}, rlim_t{300000}, rlim_t{299999}, rlim_t{65536}}) {
            SCOPED_TRACE(std::string(lacks) + " limit " + std::to_string(limit));
            harness::ScratchDir scratch;
            scratch.write("c/big.dat", bytes);
            start_console_in(scratch);
            setenv("MARSHLIGHT_FS_LACKS", lacks, 1);
            int code = exit_code_of_child(
                [] {
                    std::string buffer(100, ' ');
                    int stage = 0;
                    copy_file("big.dat", "D:\\big.dat", buffer, stage);
                    return tool_error_number();
                },
                limit);
            unsetenv("MARSHLIGHT_FS_LACKS");
            const bool fits = limit == 0 || limit >= bytes.size();
            EXPECT_EQ(code, fits ? 0 : 61);
            EXPECT_EQ(scratch.read("d/big.dat"), fits ? bytes : "");
            EXPECT_EQ(scratch.exists("d/big.dat"), fits);
        }
    }
}

// Across two real file systems (a small tmpfs as drive D): what fits is copied, what does
// not leaves nothing behind and the file it would replace whole.
TEST(CopyFile, OntoASmallRealFileSystem) {
    harness::ScratchDir scratch;
    harness::SmallFileSystem small(scratch.file("d"), "64k");
    if (!small.mounted()) GTEST_SKIP() << "a tmpfs can be mounted only by root";
    scratch.write("c/fits.dat", patterned_bytes(20000));
    scratch.write("c/big.dat", patterned_bytes(200000));
    scratch.write("d/big.dat", "the old one");
    start_console_in(scratch);
    std::string buffer(16384, ' ');
    int stage = 0;
    copy_file("fits.dat", "D:\\fits.dat", buffer, stage);
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("d/fits.dat"), patterned_bytes(20000));
    copy_file("big.dat", "D:\\big.dat", buffer, stage);
    EXPECT_EQ(tool_error_number(), 61);
    EXPECT_EQ(scratch.read("d/big.dat"), "the old one");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.file("d"))) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.dat", "fits.dat"}));
}

TEST(CopyFile, APipeIsNoSource) {
    harness::ScratchDir scratch;
    start_console_in(scratch);
    ASSERT_EQ(mkfifo(scratch.file("c/pipe.zip").c_str(), 0644), 0);
    std::string buffer(4096, ' ');
    int stage = 0;
    copy_file("pipe.zip", "D:\\pipe.zip", buffer, stage);
    EXPECT_EQ(tool_error_number(), 75);
    EXPECT_FALSE(scratch.exists("d/pipe.zip"));
}

// A copy killed half way (here by its file size limit, SIGXFSZ at its default) leaves
// its work file under the mark it was given; that file goes, and nothing else does.
TEST(CopyLeftovers, AKilledCopyLeavesItsWorkFileUnderItsMarkAndOnlyThatGoes) {
    harness::ScratchDir scratch;
    scratch.write("c/big.dat", std::string(300000, 'b'));
    start_console_in(scratch);
    mark_copy_work_files("Ab3xYz");
    const int code = exit_code_of_child([] {
        signal(SIGXFSZ, SIG_DFL);
        rlimit limit{100000, 100000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string buffer(16384, ' ');
        int stage = 0;
        copy_file("big.dat", "D:\\BIG.DAT", buffer, stage);
        return 0;
    });
    mark_copy_work_files("");
    ASSERT_EQ(code, 128 + SIGXFSZ);
    ASSERT_TRUE(scratch.exists("d/.copy-Ab3xYz"));
    EXPECT_FALSE(scratch.exists("d/BIG.DAT"));
    scratch.write("d/.copy-Cd4xYz", "another run's");
    remove_copy_leftovers("D:\\", "Ab3xYz");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_FALSE(scratch.exists("d/.copy-Ab3xYz"));
    EXPECT_TRUE(scratch.exists("d/.copy-Cd4xYz"));
}

// Only the plain file of the mark's name in the folder itself goes, when no copy holds
// it: a held one, a link of that name, what links in the folder lead to, a folder linked
// from it, a user's own .copy-resume and other runs' work files all stay.
TEST(CopyLeftovers, NothingButTheMarkedUnheldFileInTheFolderItselfGoes) {
    harness::ScratchDir scratch;
    for (const char* name : {"c/up/.copy-Ab3xYz", "c/up/.copy-resume", "c/up/.copy-Cd4xYz", "c/up/FILE.ZIP",
                             "c/held/.copy-Ab3xYz", "c/far/.copy-Ab3xYz", "c/far/.copy-resume", "c/far/uploads.bac",
                             "c/sub/.copy-Ab3xYz", "c/other/.copy-Ab3xYz"})
        scratch.write(name, "bytes");
    start_console_in(scratch);
    ASSERT_EQ(symlink("../far/uploads.bac", scratch.file("c/up/uploads.bac").c_str()), 0);
    ASSERT_EQ(symlink("../sub", scratch.file("c/up/sub").c_str()), 0);
    ASSERT_EQ(symlink("../other/.copy-Ab3xYz", scratch.file("c/far/.copy-Ef5xYz").c_str()), 0);
    int held = open(scratch.file("c/held/.copy-Ab3xYz").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    remove_copy_leftovers("C:\\UP\\", "Ab3xYz");
    EXPECT_EQ(error_pending(), 0);
    remove_copy_leftovers("C:\\HELD", "Ab3xYz");
    remove_copy_leftovers("C:\\FAR", "Ef5xYz");   // a link of the mark's name
    close(held);
    EXPECT_FALSE(scratch.exists("c/up/.copy-Ab3xYz"));
    for (const char* kept : {"c/up/.copy-resume", "c/up/.copy-Cd4xYz", "c/up/FILE.ZIP", "c/held/.copy-Ab3xYz",
                             "c/far/.copy-Ab3xYz", "c/far/.copy-resume", "c/far/uploads.bac", "c/sub/.copy-Ab3xYz",
                             "c/other/.copy-Ab3xYz", "c/far/.copy-Ef5xYz"})
        EXPECT_TRUE(scratch.exists(kept) || std::filesystem::is_symlink(scratch.file(kept))) << kept;
    for (const char* mark : {"", "resume!", "../x00", "Ab3xY"}) {
        remove_copy_leftovers("C:\\FAR", mark);
        EXPECT_EQ(error_pending(), -1) << mark;
    }
    remove_copy_leftovers("C:\\NONE", "Ab3xYz");
    EXPECT_EQ(error_pending(), -1);
    EXPECT_TRUE(scratch.exists("c/far/.copy-Ab3xYz"));
}

// A name of the mark already taken (another file, a link) is left as it is: the copy
// grows under a random name and completes.
TEST(CopyLeftovers, ACopyWhoseMarkedNameIsTakenStillCompletes) {
    harness::ScratchDir scratch;
    scratch.write("c/src.dat", "source bytes");
    scratch.write("d/.copy-Ab3xYz", "not the copy's");
    start_console_in(scratch);
    mark_copy_work_files("Ab3xYz");
    std::string buffer(16384, ' ');
    int stage = 0;
    copy_file("src.dat", "D:\\DST.DAT", buffer, stage);
    mark_copy_work_files("");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_EQ(stage, 2);
    EXPECT_EQ(scratch.read("d/DST.DAT"), "source bytes");
    EXPECT_EQ(scratch.read("d/.copy-Ab3xYz"), "not the copy's");
}

// Held copies change no target until place_held_copies; then each is renamed over its
// target in the order made (an existing target replaced), except where another program
// made the target meanwhile: that file stays, the copy goes, tool error 58. The work
// files carry the mark, the held ones after the first numbered by their place.
TEST(HeldCopies, ArePlacedTogetherInTheOrderMade) {
    harness::ScratchDir scratch;
    scratch.write("c/a.dat", "A bytes");
    scratch.write("c/b.dat", "B bytes");
    scratch.write("c/c.dat", "C bytes");
    scratch.write("d/OLD.DAT", "old bytes");
    start_console_in(scratch);
    mark_copy_work_files("Ab3xYz");
    std::string buffer(16384, ' ');
    int stage = 0;
    hold_copies();
    const std::pair<const char*, const char*> copies[] = {
        {"a.dat", "D:\\A.DAT"}, {"b.dat", "D:\\OLD.DAT"}, {"c.dat", "D:\\C.DAT"}};
    for (const auto& [source, target] : copies) {
        copy_file(source, target, buffer, stage);
        EXPECT_EQ(error_pending(), 0) << source;
        EXPECT_EQ(stage, 2) << source;
    }
    EXPECT_EQ(namesIn(scratch.file("d")),
              (std::vector<std::string>{".copy-Ab3xYz", ".copy-Ab3xYz-1", ".copy-Ab3xYz-2", "OLD.DAT"}));
    EXPECT_EQ(scratch.read("d/OLD.DAT"), "old bytes");
    scratch.write("d/C.DAT", "made meanwhile");
    EXPECT_EQ(place_held_copies(), (std::vector<int>{0, 0, 58}));
    EXPECT_EQ(tool_error_number(), 58);
    EXPECT_EQ(scratch.read("d/A.DAT"), "A bytes");
    EXPECT_EQ(scratch.read("d/OLD.DAT"), "B bytes");
    EXPECT_EQ(scratch.read("d/C.DAT"), "made meanwhile");
    EXPECT_EQ(namesIn(scratch.file("d")), (std::vector<std::string>{"A.DAT", "C.DAT", "OLD.DAT"}));
    // Holding has ended: the next copy is in place when copy_file returns.
    copy_file("a.dat", "D:\\E.DAT", buffer, stage);
    EXPECT_EQ(scratch.read("d/E.DAT"), "A bytes");
    EXPECT_EQ(place_held_copies(), std::vector<int>{});
    EXPECT_EQ(error_pending(), 0);
    mark_copy_work_files("");
}

// A program killed while it holds copies leaves their work files under the mark and its
// numbers; those go, and nothing else does.
TEST(CopyLeftovers, HeldCopiesOfAKilledProgramLeaveTheirNumberedWorkFilesAndOnlyThoseGo) {
    harness::ScratchDir scratch;
    scratch.write("c/a.dat", "A bytes");
    start_console_in(scratch);
    const int code = exit_code_of_child([] {
        mark_copy_work_files("Ab3xYz");
        hold_copies();
        std::string buffer(16384, ' ');
        int stage = 0;
        for (const char* target : {"D:\\ONE.DAT", "D:\\TWO.DAT", "D:\\THREE.DAT"})
            copy_file("a.dat", target, buffer, stage);
        return 0;
    });
    ASSERT_EQ(code, 0);
    const std::vector<std::string> left{".copy-Ab3xYz", ".copy-Ab3xYz-1", ".copy-Ab3xYz-2"};
    ASSERT_EQ(namesIn(scratch.file("d")), left);
    for (const char* other : {"d/.copy-Ab3xYz-x", "d/.copy-Ab3xYz-32", "d/.copy-Cd4xYz-1", "d/ONE.DAT"})
        scratch.write(other, "not the copies'");
    remove_copy_leftovers("D:\\", "Ab3xYz");
    EXPECT_EQ(error_pending(), 0);
    EXPECT_EQ(namesIn(scratch.file("d")),
              (std::vector<std::string>{".copy-Ab3xYz-32", ".copy-Ab3xYz-x", ".copy-Cd4xYz-1", "ONE.DAT"}));
}

}  // namespace

// replace_file: the target kept until the source is complete, a target that is a link
// replaced where the link leads (across file systems too, even when killed there), and a
// rewrite in place that fails half way.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

TEST(ToolOperations, ReplaceFileKeepsTheTargetUntilTheSourceIsComplete) {
    harness::ScratchDir scratch;
    scratch.write("c/new.tmp", "NEW");
    scratch.write("c/Target.Dat", "OLD");
    chmod(scratch.file("c/Target.Dat").c_str(), 0640);
    start_console_in(scratch);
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
    chmod(scratch.file("c/Target.Dat").c_str(), 0444);
    replace_file("again.tmp", "target.dat");
    EXPECT_EQ(tool_error_number(), 75);
    EXPECT_EQ(scratch.read("c/Target.Dat"), "NEW");
    replace_file("again.tmp", "D:target.dat");
    EXPECT_EQ(tool_error_number(), 74);
}

TEST(ReplaceFile, ALinkedTargetIsReplacedWhereTheLinkLeads) {
    harness::ScratchDir scratch;
    harness::SmallFileSystem other(scratch.file("elsewhere"), "1m");
    scratch.write("c/data/priv.dat", "old data");
    scratch.write("elsewhere/priv.dat", "old data there");
    scratch.write("c/data/notefile", "old notes");
    ASSERT_EQ(symlink("data/priv.dat", scratch.file("c/priv.dat").c_str()), 0);
    ASSERT_EQ(symlink(scratch.file("elsewhere/priv.dat").c_str(), scratch.file("c/far.dat").c_str()), 0);
    ASSERT_EQ(link(scratch.file("c/data/notefile").c_str(), scratch.file("c/notefile").c_str()), 0);
    chmod(scratch.file("c/data/priv.dat").c_str(), 0600);
    start_console_in(scratch);
    scratch.write("c/priv.@@@", "packed");
    scratch.write("c/far.@@@", "packed far");
    scratch.write("c/notefile.@@@", "new notes, longer than the old ones");
    replace_file("priv.@@@", "priv.dat");
    EXPECT_EQ(tool_error_number(), 0);
    replace_file("far.@@@", "far.dat");   // on another file system when root could mount one
    EXPECT_EQ(tool_error_number(), 0);
    replace_file("notefile.@@@", "notefile");
    EXPECT_EQ(tool_error_number(), 0);

    struct stat info {};
    ASSERT_EQ(lstat(scratch.file("c/priv.dat").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    EXPECT_EQ(scratch.read("c/data/priv.dat"), "packed");
    EXPECT_EQ(host_file_mode(scratch.file("c/data/priv.dat")), 0600u);
    EXPECT_EQ(scratch.read("elsewhere/priv.dat"), "packed far");
    EXPECT_EQ(scratch.read("c/data/notefile"), "new notes, longer than the old ones") << "every name of the file";
    EXPECT_EQ(scratch.read("c/notefile"), "new notes, longer than the old ones");
    for (const char* work : {"c/priv.@@@", "c/far.@@@", "c/notefile.@@@"}) EXPECT_FALSE(scratch.exists(work)) << work;
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.file("elsewhere"))) ++count;
    EXPECT_EQ(count, 1u) << "no work file left beside the link's file";
}

// A replace onto a link to another file system that is killed in the middle of its copy
// (here by the signal of the file size limit) leaves the link's file as it was, the
// source whole, and only a copy's work file of its mark beside the link's file, which
// remove_replace_leftovers takes.
TEST(ReplaceFile, AKilledCopyAcrossFileSystemsLeavesNothingTheCleanUpMisses) {
    harness::ScratchDir scratch;
    harness::SmallFileSystem other(scratch.file("elsewhere"), "1m");
    if (!other.mounted()) GTEST_SKIP() << "a second file system needs root";
    scratch.make_dir("c");
    scratch.write("elsewhere/priv.dat", "old data there");
    ASSERT_EQ(symlink(scratch.file("elsewhere/priv.dat").c_str(), scratch.file("c/priv.dat").c_str()), 0);
    start_console_in(scratch);
    const std::string packed = patterned_bytes(300000);
    scratch.write("c/priv.@@@", packed);
    auto namesElsewhere = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.file("elsewhere")))
            names.insert(entry.path().filename().string());
        return names;
    };
    mark_copy_work_files("Rp1xYz");
    const int code = exit_code_of_child(
        [] {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            signal(SIGXFSZ, SIG_DFL);
            replace_file("priv.@@@", "priv.dat");
            return 0;
        },
        100000);
    EXPECT_EQ(code, 128 + SIGXFSZ);
    EXPECT_EQ(scratch.read("elsewhere/priv.dat"), "old data there");
    EXPECT_EQ(scratch.read("c/priv.@@@"), packed);
    const std::set<std::string> left = namesElsewhere();
    EXPECT_EQ(left, (std::set<std::string>{".copy-Rp1xYz", "priv.dat"}));

    // The cleanup of the link's own folder never reaches through the link; the cleanup of
    // the replace's own leftover finds it where the link leads.
    remove_copy_leftovers("C:\\", "Rp1xYz");
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(namesElsewhere(), left);
    remove_replace_leftovers("priv.dat", "Rp1xYz");
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(namesElsewhere(), std::set<std::string>{"priv.dat"});
    EXPECT_EQ(scratch.read("c/priv.@@@"), packed);
    replace_file("priv.@@@", "priv.dat");
    mark_copy_work_files("");
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("elsewhere/priv.dat"), packed);
    EXPECT_EQ(namesElsewhere(), std::set<std::string>{"priv.dat"});
}

// A rewrite in place that fails after it began (here the file size limit) cannot be
// undone: the caller is told so, and the complete new file stays under its own name.
TEST(ReplaceFile, ARewriteInPlaceThatFailsHalfWayKeepsTheNewFile) {
    harness::ScratchDir scratch;
    scratch.write("c/notefile", patterned_bytes(20000));
    start_console_in(scratch);
    ASSERT_EQ(link(scratch.file("c/notefile").c_str(), scratch.file("c/notes.lnk").c_str()), 0);
    const std::string fresh = patterned_bytes(12000).substr(0, 11999) + "!";
    scratch.write("c/notefile.@@@", fresh);
    EXPECT_EQ(exit_code_of_child([] {
                  replace_file("notefile.@@@", "notefile");
                  return tool_error_number() == tool_target_unfinished ? 0 : 1;
              },
                                 8192),
              0);
    EXPECT_EQ(scratch.read("c/notefile.@@@"), fresh);
    EXPECT_EQ(tool_error_words(tool_target_unfinished), "target file only partly rewritten");
    // The new file says so until a replace finishes the job; then every name has it.
    EXPECT_EQ(unfinished_replace("notefile.@@@"), -1);
    EXPECT_EQ(unfinished_replace("notefile"), 0);
    replace_file("notefile.@@@", "notefile");
    EXPECT_EQ(tool_error_number(), 0);
    EXPECT_EQ(scratch.read("c/notefile"), fresh);
    EXPECT_EQ(scratch.read("c/notes.lnk"), fresh);
    EXPECT_FALSE(scratch.exists("c/notefile.@@@"));
    EXPECT_EQ(unfinished_replace("notefile.@@@"), 0);
    // Failures before the rewrite began leave the target as it was, with the usual numbers.
    replace_file("missing.@@@", "notefile");
    EXPECT_EQ(tool_error_number(), tool_file_not_found);
}

}  // namespace

// Drive mapping, name resolution, wildcards and the error number tables.
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "dos_names.h"
#include "dos_test_support.h"
#include "dosfiles.h"
#include "harness.h"

namespace {

// Checks how DOS names become host paths and how host errors become DOS and tool error numbers.
// The drive and name tests first build a scratch tree and then start the console, because the
// drive table comes from DOS_DRIVES and the current drive and directory come from the working
// directory at that moment. That state belongs to the process, so a test that resolves names
// starts the console again for its own tree. The wildcard and error number tests only compare
// tables with function results and need no console.
TEST(DriveMapping, CurrentDriveAndDirectoryComeFromTheWorkingDirectory) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/Bbs/Node1");
    start_console_in(scratch, "c/Bbs/Node1");
    EXPECT_EQ(current_drive(), 'C');
    EXPECT_EQ(current_directory(), "\\BBS\\NODE1");
    EXPECT_EQ(current_directory("d"), "\\");
    // E is not in the table, so the answer is empty, unlike the "\\" of a mapped drive at its
    // root. The call also leaves 77 for the next line to read, so the two must stay together.
    EXPECT_EQ(current_directory("E"), "");
    EXPECT_EQ(tool_error_number(), 77);
    EXPECT_EQ(last_drive(), 'D');
}

TEST(DriveMapping, LongestRootWinsAndCIsRootByDefault) {
    harness::ScratchDir scratch;
    scratch.make_dir("c/deep/x");
    // This table replaces the usual C and D. The working directory c/deep/x lies below E (c/deep)
    // and also below C, which falls back to "/" because the table does not name it. The longer
    // root is taken, leaving \X as the directory.
    start_console_in(scratch, "c/deep/x", "E=" + scratch.file("c/deep") + ";F=" + scratch.file("d"));
    EXPECT_EQ(current_drive(), 'E');
    EXPECT_EQ(current_directory(), "\\X");
    EXPECT_EQ(drive_root('C'), "/");
    EXPECT_EQ(last_drive(), 'F');   // E then F; G is not mapped
}

TEST(DriveMapping, WorkingDirectoryOnNoDriveOrBadTableStopsAtStart) {
    harness::ScratchDir scratch;
    scratch.make_dir("w");
    // The first table is well formed, but the working directory w lies outside its only drive. The
    // second has no "=" and cannot be read as a table.
    for (const std::string& table : {"C=" + scratch.file("elsewhere"), std::string("C:/x")}) {
        // Run as a separate program, since a refused start ends the process with exit code 1.
        harness::RunResult run = harness::run({harness::bin("XFERTRIM")}, scratch.file("w"),
                                              {"DOS_DRIVES=" + table});
        EXPECT_EQ(run.exit_code, 1) << table;
        EXPECT_NE(run.err.find("DOS_DRIVES"), std::string::npos) << run.err;
        EXPECT_FALSE(scratch.exists("w/priv.dat"));
    }
}

// One name and what it should resolve to. With a dosError other than 0 the remaining fields are
// not compared.
struct NameCase {
    std::string name;
    int dosError;
    std::string hostPath;   // below the scratch folder
    bool exists;
    bool parentExists;
};

TEST(NameResolution, PartsFoundWithoutRegardToCaseInsideTheDrive) {
    harness::ScratchDir scratch;
    scratch.write("c/Data/File.TXT", "x");
    scratch.write("c/Data/Sub/a.b", "x");
    scratch.make_dir("c/work");
    start_console_in(scratch, "c/work");
    // Parts found on the host take the host's spelling, while a new last part keeps the caller's.
    // From \work the first ".." reaches the root and the further ones stay there. A missing parent
    // is no error here, only parent_exists false, and a file used as a folder counts as such a
    // parent. A wildcard gives 2 in the last part but 3 in an earlier one.
    const NameCase cases[] = {
        {"..\\data\\file.txt", 0, "c/Data/File.TXT", true, true},
        {"C:\\DATA\\FILE.TXT", 0, "c/Data/File.TXT", true, true},
        {"c:/data//sub\\\\A.B", 0, "c/Data/Sub/a.b", true, true},
        {"\\data\\.\\sub\\..\\file.txt", 0, "c/Data/File.TXT", true, true},
        {"..\\..\\..\\..\\data\\file.txt", 0, "c/Data/File.TXT", true, true},
        {"\\Data\\NewName.Txt", 0, "c/Data/NewName.Txt", false, true},
        {"\\missing\\x.txt", 0, "c/missing/x.txt", false, false},
        {"\\data\\file.txt\\x", 0, "c/Data/File.TXT/x", false, false},
        {"D:new.txt", 0, "d/new.txt", false, true},
        {"\\data\\*.txt", 2, "", false, true},
        {"\\d?ta\\file.txt", 3, "", false, true},
        {"Q:\\x", 15, "", false, true},
    };
    for (const NameCase& c : cases) {
        ResolvedName resolved;
        EXPECT_EQ(resolve_name(c.name, resolved), c.dosError) << c.name;
        if (c.dosError != 0) continue;
        EXPECT_EQ(resolved.path, scratch.file(c.hostPath)) << c.name;
        EXPECT_EQ(resolved.exists, c.exists) << c.name;
        EXPECT_EQ(resolved.parent_exists, c.parentExists) << c.name;
    }
}

TEST(NameResolution, ExactMatchFirstAndNulIsTheNullDevice) {
    harness::ScratchDir scratch;
    scratch.write("c/abc", "1");
    scratch.write("c/ABC", "2");
    start_console_in(scratch);
    ResolvedName resolved;
    // Both spellings exist on the host, so a search that ignores case could return either. The
    // exact spelling has to be tried first.
    resolve_name("ABC", resolved);
    EXPECT_EQ(resolved.path, scratch.file("c/ABC"));
    resolve_name("abc", resolved);
    EXPECT_EQ(resolved.path, scratch.file("c/abc"));
    // There is no folder "sub", and the name has an extension, yet the last part still makes it
    // the null device.
    resolve_name("sub\\nul.txt", resolved);
    EXPECT_TRUE(resolved.is_device_nul);
}

TEST(NameResolution, DotDotNeverFollowsALinkOutOfTheDrive) {
    harness::ScratchDir scratch;
    scratch.make_dir("outside/deep");
    scratch.make_dir("c");
    ASSERT_EQ(symlink(scratch.file("outside/deep").c_str(), scratch.file("c/link").c_str()), 0);
    start_console_in(scratch);
    ResolvedName resolved;
    // If the host followed the link before taking "..", the path would climb from outside/deep to
    // the scratch root and beyond. Here "link\\.." is back at c, and the other two steps stay at
    // the drive's root.
    ASSERT_EQ(resolve_name("link\\..\\..\\..", resolved), 0);
    EXPECT_EQ(resolved.path, scratch.file("c"));
    change_directory("link");
    EXPECT_EQ(error_pending(), 0);
    change_directory("..");
    EXPECT_EQ(current_directory(), "\\");
}

TEST(NameResolution, AnyTextResolvesInsideTheDriveOrFails) {
    harness::ScratchDir scratch;
    scratch.write("c/a/b.txt", "x");
    start_console_in(scratch);
    // The dot occurs three times so that "." and ".." turn up often. A drive prefix can only be A
    // or B, neither of which is mapped.
    const std::string alphabet = "aAbB.\\/:*?.. \x01\xff";
    // A fixed seed gives the same 3000 names on each run, so a failure can be repeated.
    std::uint32_t seed = 5;
    for (int round = 0; round < 3000; ++round) {
        std::string name;
        int length = static_cast<int>(seed % 20);
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The index comes from the upper bits, because the low bits of this kind of generator
            // repeat after short cycles.
            name += alphabet[(seed >> 16) % alphabet.size()];
        }
        // Steps the seed even for an empty name. Without this, a seed divisible by 20 would give
        // length 0, stay unchanged, and make the remaining rounds empty too.
        seed = seed * 1103515245u + 12345u;
        ResolvedName resolved;
        if (resolve_name(name, resolved) != 0) continue;
        EXPECT_EQ(resolved.path.compare(0, scratch.file("c").size(), scratch.file("c")), 0) << name;
    }
}

TEST(Wildcards, MatchAsDosMatchesWithoutRegardToCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Name and extension are matched separately, so "*" alone takes only names without an
    // extension, while "*.*" takes those too. A "?" may stand for nothing at the end of a part
    // ("A?.TXT" takes a.txt), and what follows a "*" within a part is ignored ("A*B.TXT" takes
    // axxx.txt). The extension starts at the last dot, as a.tar.gz shows.
    const Case cases[] = {
        {"*.ZIP", "a.zip", true},      {"*.ZIP", "Archive.Zip", true},
        {"*.ZIP", "a.zipx", false},    {"*.ZIP", "zip", false},
        {"*.*", "noext", true},        {"*.*", "a.b", true},
        {"*", "noext", true},          {"*", "a.txt", false},
        {"A?.TXT", "a.txt", true},     {"A?.TXT", "ab.txt", true},
        {"A?.TXT", "abc.txt", false},  {"*.Z?P", "b.zap", true},
        {"A*B.TXT", "axxx.txt", true}, {"priv.dat", "PRIV.DAT", true},
        {"priv.dat", "priv.dat2", false}, {"*.gz", "a.tar.gz", true},
        {"?", "ab", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dos_wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

TEST(ErrorNumbers, HostErrorsMapToDosErrorsAndToolErrors) {
    struct Case {
        int host;
        bool parentMissing;
        int dos;
        int tool;
    };
    // ENOENT is the one error tried both ways: 2 when only the file is missing, 3 when its folder
    // is. EINVAL shows the fallback, DOS error 1 and tool error 127.
    const Case cases[] = {
        {ENOENT, false, 2, 53}, {ENOENT, true, 3, 76}, {ENOTDIR, false, 3, 76},
        {EMFILE, false, 4, 78}, {EACCES, false, 5, 75}, {EPERM, false, 5, 75},
        {EBADF, false, 6, 52},  {EXDEV, false, 17, 74}, {EROFS, false, 19, 70},
        {ENXIO, false, 21, 71}, {EIO, false, 31, 57},   {EAGAIN, false, 33, 85},
        {EINVAL, false, 1, 127},
    };
    for (const Case& c : cases) {
        int dos = dos_error_from_errno(c.host, c.parentMissing);
        EXPECT_EQ(dos, c.dos) << c.host;
        EXPECT_EQ(tool_error_from_dos(dos), c.tool) << c.host;
    }
    // Several DOS errors share one tool error, so the mapping cannot be turned round. The last row
    // holds numbers without an entry of their own, which give 127.
    const int table[][2] = {{2, 53},  {18, 53}, {3, 76},  {4, 78},  {5, 75},  {16, 75},
                            {6, 52},  {15, 77}, {17, 74}, {19, 70}, {20, 68}, {21, 71},
                            {22, 57}, {23, 57}, {24, 57}, {25, 57}, {26, 72}, {27, 57},
                            {28, 27}, {29, 25}, {30, 57}, {31, 57}, {32, 86}, {33, 85},
                            {1, 127}, {7, 127}, {14, 127}, {34, 127}, {80, 127}};
    for (const auto& row : table) EXPECT_EQ(tool_error_from_dos(row[0]), row[1]) << row[0];
}

}  // namespace

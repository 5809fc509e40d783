// Root runs on trees of the BBS's own user (here nobody), which that user may have
// filled with links to root's files: the run works as that user, so nothing of root's is
// written, nothing is lost, and what the run makes is that user's; a tree of two users
// is refused. And another user's hold on a data file that user cannot write blocks no
// packer. The tests need root (to give files away and to run as root); elsewhere they
// skip.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dosfiles.h"
#include "harness.h"
#include "priv_dat.h"
#include "sortdesk_bbs.h"

namespace {

using namespace sortdesk_test;
namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

uid_t ownerOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

// The folder and everything in it (links themselves) given to the user.
void giveAway(const std::string& path, uid_t user, gid_t group) {
    ASSERT_EQ(lchown(path.c_str(), user, group), 0) << path;
    if (!fs::is_directory(fs::symlink_status(path))) return;
    for (const auto& entry : fs::recursive_directory_iterator(path))
        ASSERT_EQ(lchown(entry.path().c_str(), user, group), 0) << entry.path();
}

// A link planted by the user: made here, then given to that user.
void plant(const std::string& target, const std::string& link, uid_t user) {
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(lchown(link.c_str(), user, user), 0);
}

// Root's files outside the BBS tree (a stand-in for /etc), in root's folder "etc".
struct RootFiles {
    const harness::ScratchDir& dir;
    std::vector<std::pair<std::string, std::string>> files;
    void add(const std::string& name, const std::string& bytes) {
        dir.write("etc/" + name, bytes);
        files.emplace_back(name, bytes);
    }
    std::string path(const std::string& name) const { return dir.file("etc/" + name); }
    void expectUnchanged() const {
        // Compared whole, so that a failure does not print the files.
        for (const auto& [name, bytes] : files) EXPECT_TRUE(dir.read("etc/" + name) == bytes) << name << " changed";
        for (const auto& entry : fs::directory_iterator(dir.file("etc")))
            EXPECT_TRUE(std::any_of(files.begin(), files.end(),
                                    [&](const auto& file) { return entry.path().filename() == file.first; }))
                << "made in root's folder: " << entry.path();
    }
};

struct OwnedSort {
    Bbs bbs;
    std::string keys = helpPrompts;
    std::vector<std::string> listing{"Uploads of node 1", ""};

    OwnedSort() { chmod(bbs.dir.path().c_str(), 0755); }
    std::string add(const std::string& name, int dir, int target, bool held = false) {
        listing.push_back(entryLine(name, "File " + name, held));
        bbs.upload(name, "bytes of " + name);
        keys += assign(dir, target);
        return listing.back();
    }
    // The whole tree (both drives) is the user's.
    void giveTree(uid_t user, gid_t group) {
        bbs.listing(listing);
        giveAway(bbs.path("c"), user, group);
        giveAway(bbs.path("d"), user, group);
    }
    harness::RunResult run() { return harness::run(bbs.argv(), bbs.cwd(), bbs.env(), keys + closingPrompts); }
};

TEST(FaultsOwners, SortdeskOnTheBbsUsersTreeWritesNothingThroughTheLinksItPlanted) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files away and to run as root";
    OwnedSort sort;
    RootFiles root{sort.bbs.dir, {}};
    root.add("dir1", "root's DIR1\n");
    root.add("tmp", "root's tmp\n");
    root.add("bac", "root's bac\n");
    root.add("log", "root's log\n");
    const std::string linked = sort.add("LINKED.ZIP", 1, 1);
    const std::string held = sort.add("HELD.ZIP", 1, 1, true);
    const std::string fresh = sort.add("FRESH.ZIP", 3, 3);
    sort.giveTree(nobody, nogroup);
    plant(root.path("dir1"), sort.bbs.path("c/BBS/DIR1"), nobody);
    plant(root.path("tmp"), sort.bbs.path("c/BBS/Uploads.tmp"), nobody);
    plant(root.path("bac"), sort.bbs.path("c/BBS/uploads.bac"), nobody);
    plant(root.path("log"), sort.bbs.path("c/BBS/SORTDESK.LOG"), nobody);

    auto result = sort.run();
    EXPECT_EQ(result.exit_code, 1) << result.err;   // entries kept in UPLOADS
    root.expectUnchanged();
    // What could not be filed through the links stays in the listing; the rest is filed.
    const std::string listing = sort.bbs.dir.read("c/BBS/UPLOADS");
    EXPECT_TRUE(contains(listing, linked)) << listing;
    EXPECT_TRUE(contains(listing, heldForm(held)) || contains(listing, held)) << listing;
    EXPECT_FALSE(contains(listing, fresh)) << listing;
    EXPECT_EQ(sort.bbs.dir.read("c/BBS/DIR3"), lines({fresh}));
    EXPECT_EQ(sort.bbs.dir.read("c/FILES/TEXT/FRESH.ZIP"), "bytes of FRESH.ZIP");
    EXPECT_EQ(sort.bbs.dir.read("c/BBS/UP/HELD.ZIP"), "bytes of HELD.ZIP");
    // What the run made is the BBS user's, so the nodes can go on appending to it.
    for (const char* made : {"c/BBS/DIR3", "c/BBS/UPLOADS"}) EXPECT_EQ(ownerOf(sort.bbs.path(made)), nobody) << made;
    for (const char* link : {"c/BBS/DIR1", "c/BBS/Uploads.tmp", "c/BBS/uploads.bac", "c/BBS/SORTDESK.LOG"})
        EXPECT_TRUE(fs::is_symlink(sort.bbs.path(link))) << link;
}

// A control file of the BBS user names root's folder as a DIRxx prefix
// (C:\ETC\CRON.D\JOB, as /etc/cron.d/job1 would be): nothing is written there.
TEST(FaultsOwners, SortdeskWritesNoDescriptionIntoRootsFolderAControlFileNames) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files away and to run as root";
    OwnedSort sort;
    sort.bbs.dir.write("c/BBS/NODE/ONE.CTL",
                       lines({"2", "\"Utilities\",1,\"C:\\FILES\\UTIL\\\",0", "\"Text\",2,\"C:\\FILES\\TEXT\\\",0", "0",
                              "\"c:\\BBS\\UP\\\",0", "\"C:\\ETC\\CRON.D\\JOB\""}));
    const std::string into = sort.add("INTO.ZIP", 1, 1);
    const std::string made = sort.add("MADE.ZIP", 2, 2);
    sort.giveTree(nobody, nogroup);
    sort.bbs.dir.write("c/ETC/CRON.D/JOB1", "root's job\n");
    giveAway(sort.bbs.path("c/ETC"), 0, 0);

    auto result = sort.run();
    EXPECT_EQ(result.exit_code, 1) << result.err;   // entries kept in UPLOADS
    EXPECT_EQ(sort.bbs.dir.read("c/ETC/CRON.D/JOB1"), "root's job\n");
    EXPECT_FALSE(sort.bbs.dir.exists("c/ETC/CRON.D/JOB2"));
    const std::string listing = sort.bbs.dir.read("c/BBS/UPLOADS");
    EXPECT_TRUE(contains(listing, into) && contains(listing, made)) << listing;
}

// Mixed: the node home directory and its configuration are root's, the BBS directory
// around it, the uploads and the download areas nobody's. The run works as nobody.
TEST(FaultsOwners, SortdeskOnATreeOfRootAndOneOtherUserWorksAsThatUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files away and to run as root";
    OwnedSort sort;
    const std::string entry = sort.add("MIXED.ZIP", 1, 1);
    sort.giveTree(nobody, nogroup);
    giveAway(sort.bbs.path("c/BBS/NODE"), 0, 0);

    auto result = sort.run();
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(sort.bbs.dir.read("c/FILES/UTIL/MIXED.ZIP"), "bytes of MIXED.ZIP");
    EXPECT_EQ(sort.bbs.dir.read("c/BBS/DIR1"), lines({entry}));
    for (const char* made : {"c/BBS/DIR1", "c/BBS/UPLOADS", "c/BBS/uploads.bac", "c/BBS/SORTDESK.LOG"})
        EXPECT_EQ(ownerOf(sort.bbs.path(made)), nobody) << made;
}

// Two users: a download area of cloudsdk in nobody's tree, or the run's record in the BBS
// directory. cloudsdk could steer a run that works as nobody, nobody one that works as
// cloudsdk: the run is refused, on the screen and on standard error, and nothing is
// touched.
TEST(FaultsOwners, SortdeskOnATreeOfTwoUsersIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files away and to run as root";
    const passwd* other = getpwnam("cloudsdk");
    if (other == nullptr) GTEST_SKIP() << "no user cloudsdk";
    for (const char* place : {"d/games", "c/BBS/SORTDESK.LOG"}) {
        SCOPED_TRACE(place);
        OwnedSort sort;
        sort.add("TWO.ZIP", 2, 2);
        sort.bbs.dir.write("c/BBS/SORTDESK.LOG", "An earlier run\r\n");
        sort.giveTree(nobody, nogroup);
        giveAway(sort.bbs.path(place), other->pw_uid, other->pw_gid);
        const auto before = tree(sort.bbs.dir.path());

        auto result = sort.run();
        EXPECT_EQ(result.exit_code, 1);
        const std::string why = std::string(place) + " may be changed by cloudsdk, and the run works for nobody";
        const std::string how = "sudo -u nobody SORTDESK 'C:\\BBS\\NODE'";
        EXPECT_TRUE(contains(result.out, why) && contains(result.out, how)) << result.out;
        EXPECT_TRUE(contains(result.err, why) && contains(result.err, how)) << result.err;
        EXPECT_TRUE(tree(sort.bbs.dir.path()) == before);
    }
}

// What a root run on the BBS user's tree starts runs as that user too, and no program
// it starts in turn may gain rights (set-user-id ones included): the shell of SORTDESK's
// missing-directory dialog, and the pkzip of ARCNOTES's batch lines (a stand-in here
// that notes who it is).
TEST(FaultsOwners, WhatARunStartsRunsAsTheBbsUserAndCannotRegainRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files away and to run as root";
    const std::string notes = "id -u >> \"$WHO\"; grep NoNewPrivs /proc/self/status >> \"$WHO\"\n";
    const std::string expected = std::to_string(nobody) + "\nNoNewPrivs:\t1\n";
    {
        OwnedSort sort;
        const std::string entry = sort.add("LATE.ZIP", 1, 5);   // C:\FILES\MISSING\, made in the shell
        sort.keys += "y";
        sort.bbs.dir.write("shell.sh", "#!/bin/sh\nmkdir \"$MAKE_DIR\"\n" + notes);
        chmod(sort.bbs.path("shell.sh").c_str(), 0755);
        sort.giveTree(nobody, nogroup);
        sort.bbs.dir.write("who", "");
        giveAway(sort.bbs.path("who"), nobody, nogroup);
        auto result = harness::run(sort.bbs.argv(), sort.bbs.cwd(),
                                   sort.bbs.env({"COMSPEC=" + sort.bbs.path("shell.sh"), "WHO=" + sort.bbs.path("who"),
                                                 "MAKE_DIR=" + sort.bbs.path("c/FILES/MISSING")}),
                                   sort.keys + closingPrompts);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        EXPECT_EQ(sort.bbs.dir.read("who"), expected) << "the dialog's shell";
        EXPECT_EQ(ownerOf(sort.bbs.path("c/FILES/MISSING")), nobody);
        EXPECT_EQ(sort.bbs.dir.read("c/FILES/MISSING/LATE.ZIP"), "bytes of LATE.ZIP");
        EXPECT_EQ(sort.bbs.dir.read("c/BBS/DIR1"), lines({entry}));
    }
    {
        harness::ScratchDir tools, dir;
        for (const harness::ScratchDir* scratch : {&tools, &dir}) chmod(scratch->path().c_str(), 0755);
        fs::copy_file(harness::bin("ARCNOTES"), tools.file("ARCNOTES"));
        tools.write("pkzip", "#!/bin/sh\n" + notes);
        chmod(tools.file("pkzip").c_str(), 0755);
        dir.write("A.ZIP", "an archive");
        dir.write("COMMENT.TXT", "a comment\r\n");
        dir.write("who", "");
        giveAway(dir.path(), nobody, nogroup);
        harness::run({tools.file("ARCNOTES")}, dir.path(),
                     {"ARCNOTES=COMMENT.TXT", "COMSPEC=/bin/sh", harness::fast_clock, "WHO=" + dir.file("who")});
        EXPECT_EQ(dir.read("who"), expected) << "ARCNOTES's pkzip";
    }
}

// ---- the packers ---------------------------------------------------------------------------

struct Packer {
    const char* program;
    const char* data;   // the data file, a link to root's file
    std::string bytes;  // root's file
    std::string input;  // keys
    std::vector<std::string> env;
};

// In the BBS user's folder a packer whose data file is a link to root's file leaves that
// file as it is, and makes nothing beside it.
TEST(FaultsOwners, APackerInTheBbsUsersFolderLeavesRootsFileALinkLeadsTo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files away and to run as root";
    harness::ScratchDir zips;
    const bool zipped = harness::run({"/usr/bin/zip", "-q", "-X", zips.file("x.zip"), "-"}, zips.path(), {}, "zipped").exit_code == 0;
    const Packer packers[] = {
        {"XFERTRIM", "priv.dat", packer_test::PrivDat(30).original, "", {}},
        {"RECFORGE", "notefile", std::string(160, 'O'), "", {}},
        {"QUILLPAD", "notefile", std::string(160, 'O'), "E0\x1b", {}},
        {"ARCNOTES", "X.ZIP", zipped ? zips.read("x.zip") : "", "",
         {"ARCNOTES=COMMENT.TXT", "COMSPEC=/bin/sh", harness::fast_clock}},
    };
    for (const Packer& p : packers) {
        SCOPED_TRACE(p.program);
        if (p.bytes.empty()) continue;   // no zip to make an archive
        harness::ScratchDir dir;
        chmod(dir.path().c_str(), 0755);
        RootFiles root{dir, {}};
        root.add("victim", p.bytes);
        dir.write("bbs/rawnote", "caller's line\r\n");
        dir.write("bbs/COMMENT.TXT", "caller's comment\r\n");
        giveAway(dir.file("bbs"), nobody, nogroup);
        plant(root.path("victim"), dir.file(std::string("bbs/") + p.data), nobody);
        auto result = harness::run({harness::bin(p.program)}, dir.file("bbs"), p.env, p.input);
        root.expectUnchanged();
        EXPECT_TRUE(fs::is_symlink(dir.file(std::string("bbs/") + p.data)));
    }
}

// A root-owned folder that every user may write: anyone could have planted the work
// file's name. XFERTRIM refuses and says how to run it.
TEST(FaultsOwners, APackerInAFolderEveryUserMayWriteIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files away and to run as root";
    harness::ScratchDir dir;
    const packer_test::PrivDat priv(30);
    dir.write("bbs/priv.dat", priv.original);
    chmod(dir.file("bbs").c_str(), 0777);
    auto result = harness::run({harness::bin("XFERTRIM")}, dir.file("bbs"));
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(contains(result.out, "bbs may be changed by every user")) << result.out;
    EXPECT_TRUE(contains(result.err, "e.g. sudo -u USER XFERTRIM")) << result.err;
    EXPECT_EQ(dir.read("bbs/priv.dat"), priv.original);
    EXPECT_FALSE(dir.exists("bbs/priv.@@@"));
}

// nobody holds priv.dat's run lock while root's XFERTRIM packs a priv.dat nobody cannot
// write: the hold does not count, and the pack goes on.
TEST(FaultsOwners, AnotherUsersHoldOnADataFileThatUserCannotWriteBlocksNoPacker) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give files away and to run as root";
    harness::ScratchDir dir;
    const packer_test::PrivDat priv(30);
    dir.write("bbs/priv.dat", priv.original);
    for (const char* folder : {"", "bbs"}) chmod(dir.file(folder).c_str(), 0755);
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t holder = fork();
    if (holder == 0) {
        static char name[] = "holder";
        static char* argv[] = {name, nullptr};
        unsetenv("DOS_DRIVES");
        if (chdir(dir.file("bbs").c_str()) != 0) _exit(1);
        console_start(1, argv);
        if (setgroups(0, nullptr) != 0 || setresgid(nogroup, nogroup, nogroup) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            _exit(1);
        lock_for_run("priv.dat");
        char byte = 'x';
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) < 0) _exit(1);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    auto result = harness::run({harness::bin("XFERTRIM")}, dir.file("bbs"));
    ASSERT_EQ(write(done[1], &byte, 1), 1);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(contains(result.out, "All Done!")) << result.out;
    EXPECT_EQ(dir.read("bbs/priv.dat"), priv.packed);
}

}  // namespace

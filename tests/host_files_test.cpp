// The programs on files as a Linux host has them: data files that are symbolic or hard
// links, a pipe where a data file should be, private uploads, description files that end
// with a DOS end-of-file mark or cannot take a whole entry, a file system without
// no-replace renames or hard links, and two runs of a packer at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sortdesk_bbs.h"
#include "harness.h"
#include "priv_dat.h"

namespace {

using namespace sortdesk_test;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool isSymlink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

using packer_test::PrivDat;

struct Rawnote {
    std::string text, built;
    explicit Rawnote(int lines) {
        for (int n = 0; n < lines; ++n) {
            const std::string line = "Note " + std::to_string(n);
            text += line + "\r\n";
            built += line + std::string(80 - line.size(), ' ');
        }
    }
};

// ---- data files that are links ----------------------------------------------------------

struct Packer {
    const char* program;
    const char* data;
    const char* work;
    std::string input, old, output;   // input: RECFORGE's rawnote, written beside
};

std::vector<Packer> packers(int size) {
    const PrivDat priv(size);
    const Rawnote raw(size);
    return {{"XFERTRIM", "priv.dat", "priv.@@@", "", priv.original, priv.packed},
            {"RECFORGE", "notefile", "notefile.@@@", raw.text, std::string(160, 'O'), raw.built}};
}

// Compared by size first, so that a failure does not print megabytes.
void expectBytes(const std::string& have, const std::string& want, const std::string& what) {
    EXPECT_EQ(have.size(), want.size()) << what;
    EXPECT_TRUE(have == want) << what;
}

TEST(FilesAsTheyAre, PackersUpdateADataFileThatIsALinkWhereItLeads) {
    for (const Packer& p : packers(30)) {
        for (bool hard : {false, true}) {
            SCOPED_TRACE(std::string(p.program) + (hard ? " hard link" : " symbolic link"));
            harness::ScratchDir dir;
            dir.write(std::string("real/") + p.data, p.old);
            chmod(dir.file(std::string("real/") + p.data).c_str(), 0600);
            dir.make_dir("bbs");
            if (!p.input.empty()) dir.write("bbs/rawnote", p.input);
            const std::string real = dir.file(std::string("real/") + p.data), named = dir.file(std::string("bbs/") + p.data);
            ASSERT_EQ(hard ? link(real.c_str(), named.c_str()) : symlink(real.c_str(), named.c_str()), 0);
            harness::run({harness::bin(p.program)}, dir.file("bbs"));
            EXPECT_EQ(dir.read(std::string("real/") + p.data), p.output) << "the file the link leads to";
            EXPECT_EQ(dir.read(std::string("bbs/") + p.data), p.output);
            EXPECT_EQ(isSymlink(named), !hard);
            EXPECT_EQ(modeOf(real), 0600u);
            EXPECT_FALSE(dir.exists(std::string("bbs/") + p.work));
            EXPECT_FALSE(dir.exists(std::string("real/") + p.work));
        }
    }
}

// A run killed while it replaced a data file linked to another file system leaves a copy's
// work file under the packer's mark beside the file the link leads to; the next run takes
// it, and only it: other work files (another program's, a copy's in the packer's own
// folder) stay.
TEST(FilesAsTheyAre, ThePackersTakeOnlyTheWorkFilesOfTheirOwnKilledReplaces) {
    for (const Packer& p : packers(30)) {
        SCOPED_TRACE(p.program);
        const std::string mark = std::string(p.program) == "XFERTRIM" ? "XFTRIM" : "RCFORG";
        harness::ScratchDir dir;
        dir.write(std::string("real/") + p.data, p.old);
        dir.write("real/.copy-" + mark, "left by a killed replace");
        dir.write("real/.copy-Ab12Cd", "another run's");
        dir.write("real/.copy-kept", "not a work file's name");
        dir.write("bbs/.copy-" + mark, "not beside the file the replace goes to");
        if (!p.input.empty()) dir.write("bbs/rawnote", p.input);
        ASSERT_EQ(symlink(dir.file(std::string("real/") + p.data).c_str(), dir.file(std::string("bbs/") + p.data).c_str()), 0);
        EXPECT_EQ(harness::run({harness::bin(p.program)}, dir.file("bbs")).exit_code, 0);
        EXPECT_EQ(dir.read(std::string("real/") + p.data), p.output);
        EXPECT_FALSE(dir.exists("real/.copy-" + mark));
        for (const std::string& kept : {std::string("real/.copy-Ab12Cd"), std::string("real/.copy-kept"), "bbs/.copy-" + mark})
            EXPECT_TRUE(dir.exists(kept)) << kept;
    }
}

// An old work file that is a link to the data file is removed, never cut to nothing
// through the link.
TEST(FilesAsTheyAre, AnOldWorkFileThatLinksToTheDataFileIsNoDanger) {
    for (const Packer& p : packers(30)) {
        SCOPED_TRACE(p.program);
        harness::ScratchDir dir;
        dir.write(p.data, p.old);
        if (!p.input.empty()) dir.write("rawnote", p.input);
        ASSERT_EQ(symlink(p.data, dir.file(p.work).c_str()), 0);
        harness::run({harness::bin(p.program)}, dir.path());
        EXPECT_EQ(dir.read(p.data), p.output);
        EXPECT_FALSE(dir.exists(p.work));
    }
}

TEST(FilesAsTheyAre, APipeInsteadOfADataFileIsLeftAndTheRunEnds) {
    for (const Packer& p : packers(3)) {
        for (const char* pipeName : {p.data, p.input.empty() ? p.data : "rawnote"}) {
            SCOPED_TRACE(std::string(p.program) + " " + pipeName);
            harness::ScratchDir dir;
            if (!p.input.empty() && std::string(pipeName) != "rawnote") dir.write("rawnote", p.input);
            if (std::string(pipeName) != p.data) dir.write(p.data, p.old);
            ASSERT_EQ(mkfifo(dir.file(pipeName).c_str(), 0644), 0);
            auto result = harness::run({harness::bin(p.program)}, dir.path(), {}, "", 0, 10);
            EXPECT_LT(result.exit_code, 128) << "ended by a signal or the time limit";
            struct stat info {};
            ASSERT_EQ(lstat(dir.file(pipeName).c_str(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
            EXPECT_FALSE(dir.exists(p.work));
            EXPECT_FALSE(contains(result.out, "All Done!"));
        }
    }
}

// ---- two runs at once -------------------------------------------------------------------

// Starts a program in dir, its output into a file there, its input empty.
pid_t start(const std::string& program, const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
        int out = open((dir + "/../first.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

off_t sizeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// The first run is stopped half way (SIGSTOP, once its work file has grown); a second run
// says so and touches nothing; the first, continued, installs its own complete file.
TEST(FilesAsTheyAre, TwoRunsOfAPackerAtOnce) {
    for (const Packer& p : packers(32767)) {
        SCOPED_TRACE(p.program);
        harness::ScratchDir dir;
        dir.write(std::string("bbs/") + p.data, p.old);
        if (!p.input.empty()) dir.write("bbs/rawnote", p.input);
        const std::string work = dir.file(std::string("bbs/") + p.work);
        pid_t first = start(harness::bin(p.program), dir.file("bbs"));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sizeOf(work) <= 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        kill(first, SIGSTOP);
        int status = 0;
        const bool stoppedInTime = waitpid(first, &status, WUNTRACED) == first && WIFSTOPPED(status);
        const off_t halfWay = sizeOf(work);

        auto second = harness::run({harness::bin(p.program)}, dir.file("bbs"));
        if (stoppedInTime && halfWay > 0) {
            // (RECFORGE says it on the screen only, which a pipe does not carry.)
            if (p.input.empty()) {
                EXPECT_TRUE(contains(second.out, "another XFERTRIM is packing it")) << second.out;
            }
            EXPECT_FALSE(contains(second.out, "All Done!"));
            expectBytes(dir.read(std::string("bbs/") + p.data), p.old, "the second run touched the data file");
            EXPECT_EQ(sizeOf(work), halfWay) << "the second run touched the first one's work file";
        }
        kill(first, SIGCONT);
        waitpid(first, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        expectBytes(dir.read(std::string("bbs/") + p.data), p.output, "the first run's file, whole");
        EXPECT_FALSE(dir.exists(std::string("bbs/") + p.work));
        if (!stoppedInTime || halfWay <= 0) GTEST_SKIP() << "the first run ended before it could be stopped";
    }
}

// A data file of several names on a full disk: the rewrite in place needs room where
// the file has holes, so the room is taken before the old contents are touched; the run
// then leaves the data file as it was.
TEST(FilesAsTheyAre, APackerOnAFullDiskLeavesASparseDataFileOfSeveralNamesWhole) {
    harness::ScratchDir dir;
    dir.make_dir("bbs");
    harness::SmallFileSystem small(dir.file("bbs"), "700k");
    if (!small.mounted()) GTEST_SKIP() << "a small file system needs root";
    const PrivDat priv(6000);
    dir.write("bbs/priv.dat", priv.original);
    {
        int fd = open(dir.file("bbs/priv.dat").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 65536, 458752), 0);
        close(fd);
    }
    ASSERT_EQ(link(dir.file("bbs/priv.dat").c_str(), dir.file("bbs/other.dat").c_str()), 0);
    const std::string before = dir.read("bbs/priv.dat");
    auto result = harness::run({harness::bin("XFERTRIM")}, dir.file("bbs"));
    EXPECT_TRUE(contains(result.out, "priv.dat left unchanged")) << result.out;
    EXPECT_FALSE(contains(result.out, "All Done!"));
    expectBytes(dir.read("bbs/priv.dat"), before, "the data file");
    EXPECT_FALSE(dir.exists("bbs/priv.@@@"));
}

// A run stopped in the middle of rewriting a data file of several names (a power loss:
// here its leftovers made by hand) left the whole new file, marked, under the work
// file's name: the next run finishes that rewrite before it builds anything.
TEST(FilesAsTheyAre, TheNextRunFinishesARewriteInPlaceThatWasCutShort) {
    for (const Packer& p : packers(300)) {
        SCOPED_TRACE(p.program);
        harness::ScratchDir dir;
        const std::string data = std::string("bbs/") + p.data, work = std::string("bbs/") + p.work;
        dir.write(data, p.output.substr(0, 500) + p.old.substr(std::min<std::size_t>(500, p.old.size())));   // half rewritten
        ASSERT_EQ(link(dir.file(data).c_str(), dir.file("bbs/other.lnk").c_str()), 0);
        if (!p.input.empty()) dir.write("bbs/rawnote", p.input);
        dir.write(work, p.output);
        if (setxattr(dir.file(work).c_str(), "user.marshlight.rewrite", "1", 1, 0) != 0)
            GTEST_SKIP() << "the file system keeps no marks";
        auto result = harness::run({harness::bin(p.program)}, dir.file("bbs"));
        EXPECT_EQ(result.exit_code, 0) << result.out;
        expectBytes(dir.read(data), p.output, "the data file");
        expectBytes(dir.read("bbs/other.lnk"), p.output, "its other name");
        EXPECT_FALSE(dir.exists(work));
    }
}

// RECFORGE building the folder's first note file (stopped half way) does not hold the
// other packer's data file: XFERTRIM packs priv.dat meanwhile.
TEST(FilesAsTheyAre, APackerBuildingANewFileDoesNotHoldTheOthersFile) {
    const std::vector<Packer> both = packers(32767);
    const Packer& recforge = both[1];
    const PrivDat priv(30);
    harness::ScratchDir dir;
    dir.write("bbs/rawnote", recforge.input);
    dir.write("bbs/priv.dat", priv.original);
    const std::string work = dir.file("bbs/notefile.@@@");
    pid_t first = start(harness::bin("RECFORGE"), dir.file("bbs"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sizeOf(work) <= 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(first, SIGSTOP);
    int status = 0;
    const bool stoppedInTime = waitpid(first, &status, WUNTRACED) == first && WIFSTOPPED(status) && sizeOf(work) > 0;
    auto other = harness::run({harness::bin("XFERTRIM")}, dir.file("bbs"));
    kill(first, SIGCONT);
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(contains(other.out, "All Done!")) << other.out;
    EXPECT_EQ(dir.read("bbs/priv.dat"), priv.packed);
    expectBytes(dir.read("bbs/notefile"), recforge.output, "the note file, whole");
    if (!stoppedInTime) GTEST_SKIP() << "RECFORGE ended before it could be stopped";
}

// ---- SORTDESK -------------------------------------------------------------------------------

struct SmallSort {
    Bbs bbs;
    std::string keys = helpPrompts;
    std::vector<std::string> listing{"Uploads of node 1", ""};

    void add(const std::string& name, const std::string& bytes, int dir, int target) {
        listing.push_back(entryLine(name, "File " + name));
        listing.push_back(continuation("about " + name));
        bbs.upload(name, bytes);
        keys += assign(dir, target);
    }
    harness::RunResult run(const std::vector<std::string>& env = {}, long limit = 0) {
        bbs.listing(listing);
        return harness::run(bbs.argv(), bbs.cwd(), bbs.env(env), keys + closingPrompts, limit);
    }
};

TEST(FilesAsTheyAre, SortdeskKeepsPrivateUploadsPrivateAndAppendsInPlaceOfTheEndMark) {
    SmallSort sort;
    sort.add("PRIVATE.ZIP", "private bytes", 2, 2);   // across drives: a copy
    sort.add("LOCAL.ZIP", "local bytes", 1, 1);       // on drive C: a rename
    chmod(sort.bbs.path("c/BBS/UP/PRIVATE.ZIP").c_str(), 0600);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(sort.bbs.path("c/BBS/UP/PRIVATE.ZIP").c_str(), 65534, 65534), 0);
    }
    sort.bbs.dir.write("c/BBS/DIR1", "OLD.ZIP           1 12-01-26  An old file\r\n\x1a");
    auto result = sort.run();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(sort.bbs.dir.read("d/games/PRIVATE.ZIP"), "private bytes");
    EXPECT_EQ(modeOf(sort.bbs.path("d/games/PRIVATE.ZIP")), 0600u);
    if (root) {
        struct stat info {};
        stat(sort.bbs.path("d/games/PRIVATE.ZIP").c_str(), &info);
        EXPECT_EQ(info.st_uid, 65534u);
    }
    EXPECT_EQ(sort.bbs.dir.read("c/BBS/DIR1"), "OLD.ZIP           1 12-01-26  An old file\r\n" +
                                                   lines({sort.listing[4], sort.listing[5], " "}));
}

// DIR1 can take only a part of the entry block: it is cut back to what it held, and the
// entry stays in UPLOADS for the next run.
TEST(FilesAsTheyAre, SortdeskCutsBackADescriptionFileThatCannotTakeTheWholeEntry) {
    const std::string old = std::string(1000, 'x') + "\r\n";
    for (long room : {1L, 40L, 80L}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        SmallSort sort;
        sort.add("LOCAL.ZIP", "local bytes", 1, 1);
        sort.bbs.dir.write("c/BBS/DIR1", old);
        auto result = sort.run({}, static_cast<long>(old.size()) + room);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_TRUE(contains(result.err, "Could not be filed, kept in UPLOADS: 1 entries")) << result.err;
        EXPECT_EQ(sort.bbs.dir.read("c/BBS/DIR1"), old);
        EXPECT_TRUE(contains(sort.bbs.dir.read("c/BBS/UPLOADS"), sort.listing[2]));
    }
}

// ---- other writers through whole SORTDESK runs ----------------------------------------------

// A node of the BBS, a process of its own: until SIGTERM it appends lines to UPLOADS and to
// DIR1 in a tight loop, one to three lines an open, every fifth line closed by a Ctrl-Z as
// DOS nodes leave it. Its lines are entry lines named N<id>-<number>, numbered from 0 in
// each file; stop() gives how many it wrote to each.
volatile sig_atomic_t nodeStopped = 0;

class Node {
public:
    Node(int id, const std::string& uploads, const std::string& dir1) {
        if (pipe(counts) != 0) return;
        pid = fork();
        if (pid != 0) return;
        signal(SIGTERM, [](int) { nodeStopped = 1; });
        int count[2] = {0, 0};
        const std::string* targets[2] = {&uploads, &dir1};
        while (!nodeStopped) {
            for (int t = 0; t < 2 && !nodeStopped; ++t) {
                int fd = open(targets[t]->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0) continue;   // a stop while the open waited
                for (int k = count[t] % 3; k >= 0; --k) {
                    std::string bytes = lineOf(id, count[t]) + crlf;
                    if (count[t] % 5 == 4) bytes += '\x1a';
                    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(1);
                    ++count[t];
                }
                close(fd);
            }
        }
        _exit(write(counts[1], count, sizeof count) == sizeof count ? 0 : 1);
    }
    ~Node() { stop(); }

    static std::string lineOf(int id, int number) {
        return entryLine("N" + std::to_string(id) + "-" + std::to_string(number), "uploaded while SORTDESK ran");
    }
    std::vector<int> stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            pid = 0;
            if (read(counts[0], written, sizeof written) != sizeof written) written[0] = written[1] = -1;
            close(counts[0]);
            close(counts[1]);
        }
        return {written[0], written[1]};
    }

private:
    pid_t pid = 0;
    int counts[2] = {-1, -1};
    int written[2] = {-1, -1};
};

// Cuts the next piece off text when it starts with it.
bool take(std::string_view& text, const std::string& piece) {
    if (text.substr(0, piece.size()) != piece) return false;
    text.remove_prefix(piece.size());
    return true;
}

// Whether text (its Ctrl-Z marks left out) is exactly the nodes' lines, each node's in
// the order written, each once and whole, interleaved with SORTDESK's blocks (each once,
// whole, in order) and blank lines (where a mark gave way while a node had the file open).
std::string interleaving(std::string text, const std::vector<std::vector<std::string>>& writers) {
    std::erase(text, '\x1a');
    std::vector<std::size_t> next(writers.size(), 0);
    std::string_view rest = text;
    while (!rest.empty()) {
        bool taken = false;
        for (std::size_t w = 0; w < writers.size() && !taken; ++w)
            taken = next[w] < writers[w].size() && take(rest, writers[w][next[w]]) && ++next[w];
        const std::size_t blanks = rest.find_first_not_of(' ');
        if (!taken && blanks != std::string::npos && (rest.substr(blanks, 2) == crlf || rest[blanks] == '\r'))
            taken = take(rest, std::string(rest.substr(0, blanks + (rest.substr(blanks, 2) == crlf ? 2 : 1))));
        if (!taken) return "unexpected at: " + std::string(rest.substr(0, 60));
    }
    for (std::size_t w = 0; w < writers.size(); ++w)
        if (next[w] != writers[w].size())
            return "writer " + std::to_string(w) + ": " + std::to_string(next[w]) + " of " +
                   std::to_string(writers[w].size()) + " in order, then " + writers[w][next[w]].substr(0, 12) + " missing";
    return "";
}

// Two nodes append to UPLOADS and DIR1 through whole runs (from the help screen, after the
// load, to SORTDESK's end): every line of theirs is in each file once, whole, in the order
// written, and every entry block of SORTDESK's is whole in DIR1. The race is run a dozen
// times: a window that lost lines in one run of three would show.
TEST(OtherWriters, TwoNodesAppendingThroughWholeRunsLoseNothing) {
    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        SmallSort sort;
        std::vector<std::string> blocks;
        for (int n = 0; n < 6; ++n) {
            const std::string name = "U" + std::to_string(n) + ".ZIP";
            sort.add(name, "bytes of " + name, 1, 1);
            blocks.push_back(lines({entryLine(name, "File " + name), continuation("about " + name), " "}));
        }
        sort.bbs.listing(sort.listing);
        const std::string uploads = sort.bbs.path("c/BBS/UPLOADS"), dir1 = sort.bbs.path("c/BBS/DIR1");
        std::vector<int> one, two;
        {
            harness::Tmux tmux(sort.bbs.argv(), sort.bbs.cwd(), sort.bbs.env());
            ASSERT_TRUE(tmux.wait_for("Press <ENTER>", 10000));
            Node first(1, uploads, dir1), second(2, uploads, dir1);
            tmux.type(sort.keys + closingPrompts);
            ASSERT_TRUE(tmux.wait_exit(10000));
            one = first.stop();
            two = second.stop();
        }
        auto linesOf = [](int id, int count) {
            std::vector<std::string> all;
            for (int k = 0; k < count; ++k) all.push_back(Node::lineOf(id, k) + crlf);
            return all;
        };
        const std::string listing = sort.bbs.dir.read("c/BBS/UPLOADS");
        ASSERT_EQ(listing.substr(0, 3), " \r\n");
        EXPECT_EQ(interleaving(listing.substr(3), {linesOf(1, one[0]), linesOf(2, two[0])}), "");
        EXPECT_EQ(interleaving(sort.bbs.dir.read("c/BBS/DIR1"), {blocks, linesOf(1, one[1]), linesOf(2, two[1])}), "");
        EXPECT_EQ(sort.bbs.dir.read("c/FILES/UTIL/U5.ZIP"), "bytes of U5.ZIP");
    }
}

// As on a FUSE FAT mount: no no-replace rename and no hard links. The renames still
// happen, and still never replace a file already in the target.
TEST(FilesAsTheyAre, SortdeskMovesWithoutNoReplaceRenamesOrHardLinks) {
    SmallSort sort;
    sort.add("NEW.ZIP", "new bytes", 1, 1);
    sort.add("DUP.ZIP", "the upload", 1, 1);
    sort.bbs.dir.write("c/FILES/UTIL/DUP.ZIP", "already there");
    auto result = sort.run({"MARSHLIGHT_FS_LACKS=rename-noreplace,hard-links"});
    EXPECT_EQ(result.exit_code, 1);   // DUP.ZIP is set aside
    EXPECT_TRUE(contains(result.err, "DUP.ZIP       already in target directory")) << result.err;
    EXPECT_EQ(sort.bbs.dir.read("c/FILES/UTIL/NEW.ZIP"), "new bytes");
    EXPECT_FALSE(sort.bbs.dir.exists("c/BBS/UP/NEW.ZIP"));
    EXPECT_EQ(sort.bbs.dir.read("c/FILES/UTIL/DUP.ZIP"), "already there");
    EXPECT_EQ(sort.bbs.dir.read("c/BBS/UP/DUP.ZIP"), "the upload");
}

// ---- move onto a small real file system --------------------------------------------------

TEST(FilesAsTheyAre, MoveOntoASmallRealFileSystem) {
    harness::ScratchDir dir;
    harness::SmallFileSystem small(dir.file("d"), "64k");
    if (!small.mounted()) GTEST_SKIP() << "a tmpfs can be mounted only by root";
    const std::string fits(30000, 'f'), big(100000, 'b');
    dir.write("c/WORK/FITS.DAT", fits);
    dir.write("c/WORK/BIG.DAT", big);
    chmod(dir.file("c/WORK/FITS.DAT").c_str(), 0600);
    const std::vector<std::string> env{"DOS_DRIVES=C=" + dir.file("c") + ";D=" + dir.file("d")};
    harness::run({harness::bin("move"), "FITS.DAT", "D:\\"}, dir.file("c/WORK"), env);
    auto result = harness::run({harness::bin("move"), "BIG.DAT", "D:\\"}, dir.file("c/WORK"), env);
    EXPECT_EQ(dir.read("d/FITS.DAT"), fits);
    EXPECT_EQ(modeOf(dir.file("d/FITS.DAT")), 0600u);
    EXPECT_FALSE(dir.exists("c/WORK/FITS.DAT"));
    EXPECT_EQ(dir.read("c/WORK/BIG.DAT"), big);
    EXPECT_FALSE(dir.exists("d/BIG.DAT"));
    EXPECT_TRUE(contains(result.out, "not moved")) << result.out;
}

}  // namespace

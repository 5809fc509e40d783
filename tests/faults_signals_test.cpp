// Signals at seeded, repeatable moments: SIGTERM, SIGHUP and SIGKILL while SORTDESK moves
// the uploads, while XFERTRIM packs priv.dat and while RECFORGE builds notefile.
// Afterwards no file that existed is lost or half written: every byte of every upload
// stands whole in its upload folder or its target, every description in a DIRxx file,
// Uploads.tmp or UPLOADS, priv.dat and notefile are the old file or the complete new one;
// SIGTERM leaves no work file of the packers, and a hang-up lets them finish. Under tmux the terminal is given back (alternate
// screen off, cursor shown, line discipline cooked) after SIGTERM and SIGHUP.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sortdesk_bbs.h"
#include "harness.h"

extern char** environ;

namespace {

using namespace sortdesk_test;
using Clock = std::chrono::steady_clock;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void sleepMicroseconds(long us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

// ---- a process signalled at a moment after it printed a text --------------------------

struct Signalled {
    int status = 0;
    bool signalled = false;   // the signal arrived before the process ended
    std::string out;
    long microseconds = 0;    // from the text to the end
};

// Runs argv in cwd with env added, input piped in, its files limited to file_size_limit
// bytes when that is above 0; once standard output holds `trigger`, waits delay_us and
// sends signal_number (0: none). Killed after 60 s.
Signalled runAndSignal(const std::vector<std::string>& argv, const std::string& cwd,
                       const std::vector<std::string>& env, const std::string& input,
                       const std::string& trigger, long delay_us, int signal_number, long file_size_limit = 0) {
    Signalled result;
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return result;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    for (const auto& change : env) {
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(environment, [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
        environment.push_back(change);
    }
    std::vector<char*> args, envp;
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(in[0], 0);
        dup2(out[1], 1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        for (int fd : {in[0], in[1], out[0], out[1], null}) close(fd);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        if (file_size_limit > 0) {
            rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    signal(SIGPIPE, SIG_IGN);
    // The keys are few (far less than a pipe holds): written at once, then the end.
    std::size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(in[1], input.data() + written, input.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(in[1]);

    const auto deadline = Clock::now() + std::chrono::seconds(60);
    Clock::time_point triggered{}, signalAt{};
    bool seen = false, sent = false;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        int wait = 50;
        if (seen && !sent && signal_number != 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(signalAt - Clock::now()).count();
            wait = static_cast<int>(std::max<long long>(0, std::min<long long>(left, 50)));
        }
        int ready = poll(&p, 1, wait);
        if (ready > 0) {
            char buffer[65536];
            ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        if (!seen && contains(result.out, trigger)) {
            seen = true;
            triggered = Clock::now();
            signalAt = triggered + std::chrono::microseconds(delay_us);
        }
        if (seen && !sent && signal_number != 0 && Clock::now() >= signalAt) {
            sent = true;
            int status = 0;
            // Sent only while the process still runs.
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, signal_number);
                result.signalled = true;
            } else {
                result.status = status;
                close(out[0]);
                result.microseconds = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - triggered).count();
                return result;
            }
        }
        if (Clock::now() > deadline) kill(pid, SIGKILL);
    }
    close(out[0]);
    waitpid(pid, &result.status, 0);
    if (seen)
        result.microseconds = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - triggered).count();
    // A hang-up, and in SORTDESK's move phase SIGTERM and SIGINT too, let the run finish.
    if (result.signalled && WIFEXITED(result.status))
        result.signalled = signal_number == SIGHUP || signal_number == SIGTERM || signal_number == SIGINT;
    return result;
}

// Seeded moments spread over a phase that lasts `span` microseconds.
std::vector<long> moments(unsigned seed, int count, long span) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<long> pick(0, std::max(1L, span));
    std::vector<long> at;
    for (int i = 0; i < count; ++i) at.push_back(pick(random));
    return at;
}

std::string patterned(std::size_t size, int seed) {
    std::string bytes(size, ' ');
    std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
    for (auto& c : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

// ---- XFERTRIM ------------------------------------------------------------------------

struct PrivDat {
    std::string original, packed;
    explicit PrivDat(int records) {
        for (int n = 0; n < records; ++n) {
            std::string record = patterned(95, n);
            record[84] = n % 4 == 1 ? '*' : '.';
            original += record;
            if (record[84] != '*') packed += record;
        }
    }
};

TEST(FaultsSignals, XfertrimStoppedAtAnyMomentLeavesTheOldOrTheWholePackedPrivDat) {
    const PrivDat priv(32767);
    harness::ScratchDir dir;
    dir.write("priv.dat", priv.original);
    const auto calibration = runAndSignal({harness::bin("XFERTRIM")}, dir.path(), {}, "", "Working!", 0, 0);
    ASSERT_EQ(dir.read("priv.dat"), priv.packed) << "a run without a signal packs";
    const long span = calibration.microseconds;

    unsigned seed = 1;
    for (int signal_number : {SIGTERM, SIGHUP, SIGKILL}) {
        int stopped = 0;
        for (long delay : moments(20261222u + seed++, 4, span)) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay) + " us");
            harness::ScratchDir run;
            run.write("priv.dat", priv.original);
            auto result = runAndSignal({harness::bin("XFERTRIM")}, run.path(), {}, "", "Working!", delay, signal_number);
            stopped += result.signalled;
            const std::string after = run.read("priv.dat");
            EXPECT_TRUE(after == priv.original || after == priv.packed)
                << "priv.dat is " << after.size() << " bytes, neither old nor packed";
            if (!result.signalled) {
                EXPECT_EQ(after, priv.packed);
            }
            if (signal_number != SIGKILL) {
                EXPECT_FALSE(run.exists("priv.@@@")) << "the work file was left behind";
            }
            if (signal_number == SIGHUP) {
                // Without a terminal too, a hang-up lets the pack go on to its end.
                EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0);
                EXPECT_TRUE(after == priv.packed) << "priv.dat is " << after.size() << " bytes, not packed";
            }
        }
        EXPECT_GT(stopped, 0) << strsignal(signal_number) << " never found XFERTRIM running";
    }
}

// ---- RECFORGE --------------------------------------------------------------------------

TEST(FaultsSignals, RecforgeStoppedAtAnyMomentLeavesTheOldOrTheWholeNewNotefile) {
    std::string rawnote, built;
    for (int n = 0; n < 32767; ++n) {
        const std::string line = "Note line " + std::to_string(n) + " of the signal test";
        rawnote += line + "\r\n";
        built += line + std::string(80 - line.size(), ' ');
    }
    const std::string old = std::string(80, 'O');
    harness::ScratchDir dir;
    dir.write("rawnote", rawnote);
    const auto calibration = runAndSignal({harness::bin("RECFORGE")}, dir.path(), {}, "", "", 0, 0);
    ASSERT_EQ(dir.read("notefile"), built) << "a run without a signal builds";
    unsigned seed = 50;
    for (int signal_number : {SIGTERM, SIGKILL, SIGHUP}) {
        for (long delay : moments(20261222u + seed++, 3, calibration.microseconds)) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay) + " us");
            harness::ScratchDir run;
            run.write("rawnote", rawnote);
            run.write("notefile", old);
            auto result = runAndSignal({harness::bin("RECFORGE")}, run.path(), {}, "", "", delay, signal_number);
            const std::string after = run.read("notefile");
            EXPECT_TRUE(after == old || after == built) << "notefile is " << after.size() << " bytes";
            if (signal_number != SIGKILL) {
                EXPECT_FALSE(run.exists("notefile.@@@")) << "the work file was left behind";
            }
            if (signal_number == SIGHUP) {
                EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0);
                EXPECT_TRUE(after == built) << "notefile is " << after.size() << " bytes, not the new one";
            }
        }
    }
}

// ---- SORTDESK --------------------------------------------------------------------------

// How the big move's entries go: copies to drive D and renames on drive C in turn (each
// copy a batch of its own), or copies in runs that the copies across drives are flushed
// in batches of (a rename or a held entry ends a run; some go to D:\EXTRA, so that a batch
// fills two folders), the uploads nobody listed copied in the batch of the last listed
// entries.
enum class Layout { alternating, copiesInRuns };

// A listing of many entries on the two-drive scratch BBS: renames on drive C, copies to
// drive D, every tenth entry held; then two uploads nobody listed, offered after them
// (one renamed and one copied, or both copied).
struct BigMove {
    Bbs bbs;
    struct Upload {
        std::string name, source, target, bytes, line;
        bool held;
        bool unlisted = false;
        std::string key;   // the answer that sends it to its target
    };
    std::vector<Upload> uploads;
    std::string keys;
    std::string listed;   // the listing as written
    long fileSizeLimit = 0;
    std::size_t copySize;

    // Alternating: 120 entries, each copy 400,000 bytes. In runs: 68 entries, each copy
    // 200,000 bytes (the last batch the last four listed entries and the two not listed).
    explicit BigMove(Layout layout = Layout::alternating)
        : BigMove(layout == Layout::alternating ? 120 : 68, layout == Layout::alternating ? 400000 : 200000, layout) {}

    BigMove(int entries, std::size_t copyBytes, Layout layout = Layout::alternating) : copySize(copyBytes) {
        std::vector<std::string> listing{"Uploads of node 1", ""};
        keys = helpPrompts;
        const bool inRuns = layout == Layout::copiesInRuns;
        for (int i = 0; i < entries; ++i) {
            const std::string name = "F" + std::to_string(10000 + i) + ".ZIP";
            const bool held = i % 10 == 9;
            const bool copy = inRuns ? i % 7 != 0 : i % 2 == 1;
            const bool extra = copy && inRuns && i % 3 == 0;
            const std::string target = (extra ? "d/EXTRA/" : copy ? "d/games/" : "c/FILES/UTIL/") + name;
            Upload u{name, "c/BBS/UP/" + name, target, patterned(copy ? copySize : 2000, i),
                     entryLine(name, "Upload number " + std::to_string(i), held), held, false,
                     extra ? assign(2, 4) : copy ? assign(2, 2) : assign(1, 1)};
            listing.push_back(u.line);
            listing.push_back(continuation("about " + name));
            bbs.upload(name, u.bytes);
            keys += u.key;
            uploads.push_back(u);
        }
        bbs.listing(listing);
        listed = bbs.dir.read("c/BBS/UPLOADS");
        for (const int k : {0, 1}) {
            const bool copy = k == 1 || inRuns;
            const std::string name = !copy ? "UNLISTC.ZIP" : k == 0 ? "UNLISTE.ZIP" : "UNLISTD.ZIP";
            const std::string bytes = patterned(copy ? copySize : 2000, entries + k);
            Upload u{name, "c/BBS/UP/" + name, (copy ? "d/games/" : "c/FILES/UTIL/") + name, bytes,
                     madeLine(name, bytes.size()), false, true, copy ? assign(2, 2) : assign(1, 1)};
            bbs.upload(name, u.bytes);
            keys += u.key;
            uploads.push_back(u);
        }
        keys += closingPrompts;
    }

    // The answers of a second run: for the listed entries while the listing still holds
    // them, and for the uploads nobody listed still in the upload folder (offered again).
    std::string againKeys() const {
        std::string again = helpPrompts;
        const bool listingAsWritten = bbs.dir.read("c/BBS/UPLOADS") == listed;
        for (const Upload& u : uploads) {
            const bool offered = u.unlisted ? bbs.dir.exists(u.source) : listingAsWritten;
            if (offered) again += u.key;
        }
        return again + closingPrompts;
    }

    std::string filed() const {
        std::string all;
        for (const char* f : {"c/BBS/DIR1", "c/BBS/DIR2", "c/BBS/Uploads.tmp", "c/BBS/UPLOADS.TMP", "c/BBS/UPLOADS"})
            all += bbs.dir.read(f);
        return all;
    }

    // Whether every upload stands somewhere whole, and every description is filed. An
    // upload nobody listed has its lines nowhere until it is filed: once moved, they are
    // filed, or the journal that the next run finishes holds them.
    void expectNothingLost() const {
        const std::string lines = filed();
        const bool journal = bbs.dir.exists("c/BBS/UPLOADS.JNL");
        for (const Upload& u : uploads) {
            SCOPED_TRACE(u.name);
            const bool inSource = bbs.dir.exists(u.source), inTarget = bbs.dir.exists(u.target);
            const bool wholeSource = inSource && bbs.dir.read(u.source) == u.bytes;
            const bool wholeTarget = inTarget && bbs.dir.read(u.target) == u.bytes;
            EXPECT_TRUE(wholeSource || wholeTarget) << "no whole copy of the upload is left";
            EXPECT_TRUE(!inSource || wholeSource) << "the upload itself is damaged";
            const bool described = contains(lines, u.line) || contains(lines, heldForm(u.line));
            EXPECT_TRUE(described || (u.unlisted && (inSource || journal))) << "the description is gone";
        }
    }

    // Whether some target holds a part of an upload.
    // Whether some target holds a part of an upload.
    std::vector<std::string> partialCopies() const {
        std::vector<std::string> partial;
        for (const Upload& u : uploads)
            if (bbs.dir.exists(u.target) && bbs.dir.read(u.target) != u.bytes) partial.push_back(u.target);
        return partial;
    }

    // DIR2, where every entry across drives is filed, already lies beyond the file size
    // limit, which the copies do not reach: none of those entries can be filed.
    void dir2BeyondTheLimit() {
        fileSizeLimit = static_cast<long>(copySize) + 100000;
        bbs.dir.write("c/BBS/DIR2", std::string(static_cast<std::size_t>(fileSizeLimit) + 1000, 'x'));
    }

    Signalled run(long delay, int signal_number) const {
        return runAndSignal(bbs.argv(), bbs.cwd(), bbs.env(), keys, "Processing: ", delay, signal_number, fileSizeLimit);
    }
    Signalled runAgain() const {
        return runAndSignal(bbs.argv(), bbs.cwd(), bbs.env(), againKeys(), "Processing: ", 0, 0, fileSizeLimit);
    }
};

long moveSpan(Layout layout) {
    static std::map<Layout, long> spans;
    if (!spans.count(layout)) spans[layout] = BigMove(layout).run(0, 0).microseconds;
    return spans[layout];
}

TEST(FaultsSignals, SortdeskWithoutASignalMovesEverything) {
    for (const Layout layout : {Layout::alternating, Layout::copiesInRuns}) {
        BigMove move(layout);
        auto result = move.run(0, 0);
        ASSERT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0);
        for (const auto& u : move.uploads) {
            EXPECT_EQ(move.bbs.dir.read(u.held ? u.source : u.target), u.bytes) << u.name;
            EXPECT_FALSE(move.bbs.dir.exists(u.held ? u.target : u.source)) << u.name;
        }
        EXPECT_EQ(move.bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    }
}

// The whole scratch BBS after a run of the big move without a signal.
const std::map<std::string, std::string>& expectedTree(Layout layout) {
    static std::map<Layout, std::map<std::string, std::string>> expected;
    if (!expected.count(layout)) {
        BigMove move(layout);
        move.run(0, 0);
        expected[layout] = tree(move.bbs.dir.path());
    }
    return expected[layout];
}

// The differences between two trees, named by path (a short list for the failure text).
// The run's record is left out: it dates each run, and a stopped run and the one that
// finishes it each add theirs (its own tests read it).
std::vector<std::string> differences(std::map<std::string, std::string> have, std::map<std::string, std::string> want) {
    have.erase("c/BBS/SORTDESK.LOG");
    want.erase("c/BBS/SORTDESK.LOG");
    std::vector<std::string> names;
    for (const auto& [path, bytes] : want) {
        auto found = have.find(path);
        if (found == have.end()) names.push_back("missing " + path);
        else if (found->second != bytes) names.push_back("differs " + path);
    }
    for (const auto& [path, bytes] : have)
        if (!want.count(path)) names.push_back("extra " + path);
    return names;
}

// SIGTERM, SIGINT and SIGHUP in the move phase let it finish: the tree is the one a run
// without a signal leaves. After SIGKILL at any moment (in the plan, a copy, a rename, an
// append, the listing's rewrite) a second run with the same answers leaves that tree byte
// for byte: each file in its target once, each description in its file once, nothing set
// aside as missing, no hidden copy left over, no journal.
void expectStoppedMovesFinished(Layout layout, std::initializer_list<int> signals, unsigned seed, int killings) {
    const long span = moveSpan(layout);
    const auto& expected = expectedTree(layout);
    for (int signal_number : signals) {
        int stopped = 0;
        for (long delay : moments(20261222u + seed++, signal_number == SIGKILL ? killings : 3, span)) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay) + " us of " +
                         std::to_string(span));
            BigMove move(layout);
            auto result = move.run(delay, signal_number);
            stopped += result.signalled;
            move.expectNothingLost();
            if (signal_number == SIGKILL) {
                auto again = move.runAgain();
                EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 0);
                EXPECT_EQ(again.out.find("file missing in upload directory"), std::string::npos);
            } else {
                EXPECT_TRUE(WIFEXITED(result.status) && WEXITSTATUS(result.status) == 0);
            }
            EXPECT_EQ(differences(tree(move.bbs.dir.path()), expected), std::vector<std::string>{});
        }
        EXPECT_GT(stopped, 0) << strsignal(signal_number) << " never found the move phase running";
    }
}

TEST(FaultsSignals, SortdeskStoppedAtAnyMomentOfTheMovePhaseIsFinished) {
    expectStoppedMovesFinished(Layout::alternating, {SIGTERM, SIGINT, SIGHUP, SIGKILL}, 100, 8);
}

// The same where the copies across drives go in batches: killed while a batch's copies are
// written, flushed, put in place, or while its entries are filed one by one.
TEST(FaultsSignals, SortdeskKilledAtAnyMomentOfItsBatchesAcrossDrivesIsFinished) {
    expectStoppedMovesFinished(Layout::copiesInRuns, {SIGKILL}, 300, 12);
}

// The same when no entry across drives can be filed (DIR2 cannot grow): each such upload
// is copied, its description fails, the copy is removed and the upload stays, its entry
// in UPLOADS. After SIGKILL at any of those steps the second run leaves the tree of a run
// without a signal: no upload on the board without its description, none lost.
void expectStoppedMovesOfUnfiledEntriesFinished(Layout layout, unsigned seed, int killings) {
    BigMove probe(layout);
    probe.dir2BeyondTheLimit();
    const auto calibration = probe.run(0, 0);
    const long span = calibration.microseconds;
    const auto expected = tree(probe.bbs.dir.path());
    for (const auto& u : probe.uploads) {
        const bool filed = u.held || u.target.starts_with("c/");
        EXPECT_EQ(probe.bbs.dir.exists(u.target), filed && !u.held) << u.name;
        EXPECT_EQ(probe.bbs.dir.exists(u.source), !filed || u.held) << u.name;
        EXPECT_EQ(contains(probe.bbs.dir.read("c/BBS/UPLOADS"), u.line), !filed) << u.name;
    }
    int stopped = 0;
    for (long delay : moments(20261222u + seed, killings, span)) {
        SCOPED_TRACE("SIGKILL after " + std::to_string(delay) + " us of " + std::to_string(span));
        BigMove move(layout);
        move.dir2BeyondTheLimit();
        const std::string listing = move.bbs.dir.read("c/BBS/UPLOADS");
        auto result = move.run(delay, SIGKILL);
        stopped += result.signalled;
        move.expectNothingLost();
        // Once the listing holds only the entries kept, the stopped run had done its work
        // (the same answers would not fit that listing).
        auto left = tree(move.bbs.dir.path());
        if (move.bbs.dir.read("c/BBS/UPLOADS") == listing) {
            auto again = move.runAgain();
            EXPECT_TRUE(WIFEXITED(again.status) && WEXITSTATUS(again.status) == 1);   // entries kept in UPLOADS
            EXPECT_EQ(again.out.find("file missing in upload directory"), std::string::npos);
            left = tree(move.bbs.dir.path());
        } else {
            // Killed between the listing's rewrite and the journal's removal: the journal
            // stays, and the next run passes over it (the listing no longer begins with its
            // entries) and replaces it with its own.
            left.erase("c/BBS/UPLOADS.JNL");
        }
        EXPECT_EQ(differences(left, expected), std::vector<std::string>{});
    }
    EXPECT_GT(stopped, 0) << "SIGKILL never found the move phase running";
}

TEST(FaultsSignals, SortdeskStoppedAtAnyMomentWhileEntriesCannotBeFiledIsFinished) {
    expectStoppedMovesOfUnfiledEntriesFinished(Layout::alternating, 150, 8);
}

// The same in batches: a batch's copies are all put in place before the first of its
// entries fails to be filed, and each is then taken back.
TEST(FaultsSignals, SortdeskKilledInBatchesWhileEntriesCannotBeFiledIsFinished) {
    expectStoppedMovesOfUnfiledEntriesFinished(Layout::copiesInRuns, 350, 8);
}

// A copy across drives stopped half way must leave no part of the file under its name in
// the target folder, where the next run would find it "already in target directory" and
// the board would offer a broken file.
TEST(FaultsSignals, SortdeskStoppedDuringACopyLeavesNoPartOfItInTheTarget) {
    const long span = moveSpan(Layout::alternating);
    unsigned seed = 200;
    for (int signal_number : {SIGTERM, SIGKILL}) {
        for (long delay : moments(20261222u + seed++, 4, span)) {
            SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay) + " us");
            BigMove move;
            move.run(delay, signal_number);
            EXPECT_EQ(move.partialCopies(), std::vector<std::string>{});
        }
    }
}

// ---- the terminal after a signal, under tmux --------------------------------------------

// tmux's view of the pane's modes, and the line discipline of its terminal.
struct PaneModes {
    harness::Tmux& tmux;

    explicit PaneModes(harness::Tmux& t) : tmux(t) {}

    std::string query(const std::string& format) const { return tmux.query(format); }

    // "alternate cursor wrap insert origin keypad mouse" as 0/1 flags.
    std::string flags() const {
        return query("#{alternate_on}#{cursor_flag}#{wrap_flag}#{insert_flag}#{origin_flag}#{keypad_cursor_flag}"
                     "#{mouse_any_flag}");
    }

    std::string sttySettings() const {
        const std::string tty = query("#{pane_tty}");
        std::string out;
        if (tty.empty()) return out;
        if (FILE* p = popen(("stty -F " + tty + " -a 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
            pclose(p);
        }
        return out;
    }
};

// The settings a cooked terminal has: none of them switched off.
void expectCooked(const std::string& stty) {
    ASSERT_FALSE(stty.empty());
    std::istringstream words(stty);
    std::string word;
    std::vector<std::string> all;
    while (words >> word) all.push_back(word);
    for (const char* needed : {"icanon", "echo", "isig", "icrnl", "opost"}) {
        EXPECT_NE(std::find(all.begin(), all.end(), needed), all.end()) << needed << " is off: " << stty;
    }
}

void expectTerminalGivenBack(harness::Tmux& tmux, const PaneModes& modes) {
    ASSERT_TRUE(tmux.wait_exit(20000));
    EXPECT_FALSE(tmux.alternate_screen_on());
    EXPECT_TRUE(tmux.cursor_visible());
    // alternate off, cursor on, wrap on, insert off, origin off, cursor keys normal, no mouse.
    EXPECT_EQ(modes.flags(), "0110000");
    expectCooked(modes.sttySettings());
}

// SORTDESK in tmux taken through its entries; the signal comes at seeded moments of
// its move phase, which the signal must find running (exit by the signal itself).
void signalSortdeskMovePhase(int signal_number, unsigned seed) {
    for (long delay : moments(seed, 2, 20000)) {
        SCOPED_TRACE(std::string(strsignal(signal_number)) + " after " + std::to_string(delay) + " us");
        BigMove move(24, 6000000);
        harness::Tmux tmux(move.bbs.argv(), move.bbs.cwd(), move.bbs.env());
        PaneModes modes(tmux);
        ASSERT_TRUE(tmux.wait_for("Marshlight", 10000));
        tmux.type(move.keys.substr(0, move.keys.size() - closingPrompts.size()));
        // The move phase has begun once the first upload has left the upload folder (the
        // screen may show it only 40 ms into the phase).
        const std::string first = move.bbs.path(move.uploads[0].source);
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (std::filesystem::exists(first) && Clock::now() < deadline) sleepMicroseconds(200);
        ASSERT_FALSE(std::filesystem::exists(first)) << "the move phase never began";
        sleepMicroseconds(delay);
        tmux.signal(signal_number);
        // After SIGHUP the connection counts as lost, and SIGTERM in the move phase acts
        // the same: the program goes on to its end, every file moved.
        expectTerminalGivenBack(tmux, modes);
        EXPECT_EQ(tmux.exit_code(), 0);
        move.expectNothingLost();
        for (const auto& u : move.uploads) EXPECT_TRUE(move.bbs.dir.exists(u.held ? u.source : u.target)) << u.name;
    }
}

TEST(FaultsSignalsTerminal, SortdeskGivesTheTerminalBackAndFinishesAfterSigtermInTheMovePhase) {
    signalSortdeskMovePhase(SIGTERM, 20261222u + 300);
}

TEST(FaultsSignalsTerminal, SortdeskGivesTheTerminalBackAfterSighupInTheMovePhase) {
    signalSortdeskMovePhase(SIGHUP, 20261222u + 301);
}

void signalXfertrim(int signal_number) {
    const PrivDat priv(32767);
    harness::ScratchDir dir;
    dir.write("priv.dat", priv.original);
    harness::Tmux tmux({harness::bin("XFERTRIM")}, dir.path());
    PaneModes modes(tmux);
    ASSERT_TRUE(tmux.wait_for("Working!", 10000));
    tmux.signal(signal_number);
    expectTerminalGivenBack(tmux, modes);
    const std::string after = dir.read("priv.dat");
    EXPECT_TRUE(after == priv.original || after == priv.packed);
}

TEST(FaultsSignalsTerminal, XfertrimGivesTheTerminalBackAfterSigterm) { signalXfertrim(SIGTERM); }

TEST(FaultsSignalsTerminal, XfertrimGivesTheTerminalBackAfterSighup) { signalXfertrim(SIGHUP); }

// The screen programs waiting for a key: stopped or hung up there, each gives the
// terminal back and keeps its files.
TEST(FaultsSignalsTerminal, ProgramsWaitingForAKeyGiveTheTerminalBack) {
    for (int signal_number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal_number));
        {
            SCOPED_TRACE("QUILLPAD");
            harness::ScratchDir dir;
            const std::string notes = std::string(80, 'a') + std::string(80, 'b');
            dir.write("notefile", notes);
            harness::Tmux tmux({harness::bin("QUILLPAD")}, dir.path());
            PaneModes modes(tmux);
            ASSERT_TRUE(tmux.wait_for("1 of 2", 10000));
            tmux.type("Z");
            ASSERT_TRUE(tmux.wait_for("Zaaa", 5000));
            tmux.signal(signal_number);
            expectTerminalGivenBack(tmux, modes);
            // A hang-up writes back the record on screen, as ESC would; SIGTERM ends at once.
            const std::string after = dir.read("notefile");
            ASSERT_EQ(after.size(), notes.size());
            EXPECT_TRUE(after == notes || after == "Z" + notes.substr(1, 78) + " " + notes.substr(80)) << after;
            if (signal_number == SIGHUP) {
                EXPECT_EQ(after[0], 'Z');
            }
        }
        {
            SCOPED_TRACE("SORTDESK");
            BigMove move(3, 100);
            const std::string listing = move.bbs.dir.read("c/BBS/UPLOADS");
            harness::Tmux tmux(move.bbs.argv(), move.bbs.cwd(), move.bbs.env());
            PaneModes modes(tmux);
            ASSERT_TRUE(tmux.wait_for("Marshlight", 10000));
            tmux.signal(signal_number);
            expectTerminalGivenBack(tmux, modes);
            EXPECT_EQ(move.bbs.dir.read("c/BBS/UPLOADS"), listing);
            move.expectNothingLost();
        }
        {
            SCOPED_TRACE("move");
            harness::ScratchDir dir;
            dir.write("c/WORK/FILE.TXT", "new bytes");
            dir.write("c/DIR/FILE.TXT", "old bytes");
            harness::Tmux tmux({harness::bin("move"), "FILE.TXT", "C:\\DIR"}, dir.file("c/WORK"),
                               {"DOS_DRIVES=C=" + dir.file("c")});
            PaneModes modes(tmux);
            ASSERT_TRUE(tmux.wait_for("Overwrite", 10000));
            tmux.signal(signal_number);
            expectTerminalGivenBack(tmux, modes);
            EXPECT_EQ(dir.read("c/WORK/FILE.TXT"), "new bytes");
            EXPECT_EQ(dir.read("c/DIR/FILE.TXT"), "old bytes");
        }
    }
}

// A program that crashes (a fault, an abort from a failed check) ends by a signal too,
// and the terminal must come back as after SIGTERM.
TEST(FaultsSignalsTerminal, ProgramsEndedByACrashSignalGiveTheTerminalBack) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under the sanitizer the crash signals go on to its own report";
#endif
    for (int signal_number : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        SCOPED_TRACE(strsignal(signal_number));
        BigMove move(3, 100);
        harness::Tmux tmux(move.bbs.argv(), move.bbs.cwd(), move.bbs.env());
        PaneModes modes(tmux);
        ASSERT_TRUE(tmux.wait_for("Marshlight", 10000));
        tmux.signal(signal_number);
        expectTerminalGivenBack(tmux, modes);
    }
}

}  // namespace

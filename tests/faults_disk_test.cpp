// Faults on disk, program by program, as real processes: the disk fills up at each
// write (RLIMIT_FSIZE stepped over every write boundary of the file a program writes),
// files and folders are read-only, folders are missing. Afterwards no file that existed
// is lost or half written, and the program says it failed rather than that it succeeded.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sortdesk_bbs.h"
#include "harness.h"
#include "priv_dat.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A file or folder the programs may not write: its write bits cleared and, when the
// tests run as root (who writes through modes), the file system's immutable flag set.
// Everything is given back when the guard goes.
class ReadOnly {
public:
    // Saves the old mode, clears the write bits (0644 becomes 0444, 0755 becomes 0555) and only
    // then sets the flag: an immutable file refuses chmod, so the other order would leave the
    // write bits on. For anyone but root the mode alone is enough, so the guard counts as
    // effective at once.
    explicit ReadOnly(std::string p) : path(std::move(p)) {
        struct stat info {};
        stat(path.c_str(), &info);
        // The mask keeps the permission, set-id and sticky bits and drops the file type, which
        // chmod does not take.
        mode = info.st_mode & 07777;
        chmod(path.c_str(), mode & ~0222u);
        if (geteuid() == 0) immutable = setImmutable(true);
        else immutable = true;
    }
    // Undoes the constructor in reverse: the flag goes first, because chmod on an immutable file
    // fails even for root. The tests declare the guard after the scratch folder it points into, so
    // it is destroyed first and the folder is writable again by the time it goes.
    ~ReadOnly() {
        if (geteuid() == 0) setImmutable(false);
        chmod(path.c_str(), mode);
    }
    // A copy would give the write bits back when it went, while the first guard was still meant to
    // hold.
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;
    // False when read-only cannot be had here (root on a file system without the flag).
    bool effective() const { return immutable; }

private:
    // Changes one bit and leaves the file's other flags as they are. The result is false when the
    // path cannot be opened or either ioctl fails; a failed read also skips the write, so the zero
    // in flags is never stored over the real ones.
    bool setImmutable(bool on) {
        // Opening to read is enough for the flag calls, works for folders as well as files, and
        // still succeeds once the write bits are gone.
        int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        close(fd);
        return ok;
    }
    std::string path;
    mode_t mode = 0644;
    // Means that read-only is in force, not that the flag is set: it is also true for an ordinary
    // user, for whom the flag is never tried.
    bool immutable = false;
};

// Has to be a macro, since GTEST_SKIP returns from the function it stands in. Used inside a loop
// it ends the whole test, not just that pass.
#define REQUIRE_READ_ONLY(guard) \
    if (!(guard).effective()) GTEST_SKIP() << "read-only files cannot be made here"

// Write boundaries: every multiple of the unit up to size, and a point inside each unit.
std::vector<long> limitsOver(long size, long unit) {
    // For size 160 and unit 80 this gives 40, 1, 80, 120, 81, 160 and 159: the middle of each
    // unit, one byte into it, its end, and one byte short of the whole. The order does not matter,
    // as each limit gets a run of its own.
    std::vector<long> limits;
    for (long at = 0; at <= size; at += unit) {
        if (at > 0) limits.push_back(at);
        if (at + unit / 2 < size) limits.push_back(at + unit / 2);
        if (at + 1 < size && unit > 2) limits.push_back(at + 1);
    }
    limits.push_back(size - 1);
    // A limit of 0 is what the tests pass for a run without any limit, so it must not slip in here
    // as the smallest one. A size of 0 or 1 would otherwise yield -1 or 0 from the line above.
    std::erase_if(limits, [](long l) { return l < 1; });
    return limits;
}

// ---- XFERTRIM ---------------------------------------------------------------------------

using packer_test::PrivDat;

TEST(FaultsFullDisk, XfertrimAtEveryRecordKeepsPrivDatWholeOrPacked) {
    const PrivDat priv(30);
    // The range runs one record past the packed size, so both outcomes occur. The original is
    // written by the test itself, outside the limit, and may be longer than it.
    for (long limit : limitsOver(static_cast<long>(priv.packed.size()) + 95, 95)) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        harness::ScratchDir dir;
        dir.write("priv.dat", priv.original);
        auto result = harness::run({harness::bin("XFERTRIM")}, dir.path(), {}, "", limit);
        // A file may grow to exactly the limit, so a limit equal to the packed size still counts
        // as room enough.
        const bool fits = limit >= static_cast<long>(priv.packed.size());
        EXPECT_EQ(dir.read("priv.dat"), fits ? priv.packed : priv.original);
        EXPECT_FALSE(dir.exists("priv.@@@"));
        // Checked both ways: the message must appear when the file was packed and must be absent
        // when it was not.
        EXPECT_EQ(contains(result.out, "All Done!"), fits) << result.out;
        if (!fits) {
            EXPECT_NE(result.exit_code, 0);
        }
    }
}

// ---- RECFORGE ---------------------------------------------------------------------------

TEST(FaultsFullDisk, RecforgeAtEveryRecordKeepsTheOldNotefile) {
    std::string rawnote, built;
    for (int n = 0; n < 12; ++n) {
        std::string line = "Note line " + std::to_string(n);
        rawnote += line + "\r\n";
        built += line + std::string(80 - line.size(), ' ');
    }
    const std::string old = std::string(80, 'O') + std::string(80, 'P');
    // Goes up to 1040, one record past the 960 needed, so the last few limits test success and the
    // others failure.
    for (long limit : limitsOver(static_cast<long>(built.size()) + 80, 80)) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        harness::ScratchDir dir;
        dir.write("rawnote", rawnote);
        dir.write("notefile", old);
        auto result = harness::run({harness::bin("RECFORGE")}, dir.path(), {}, "", limit);
        const bool fits = limit >= static_cast<long>(built.size());
        EXPECT_EQ(dir.read("notefile"), fits ? built : old);
        EXPECT_FALSE(dir.exists("notefile.@@@"));
        EXPECT_EQ(result.exit_code, fits ? 0 : 1);
        // Compares the whole of standard error, so a second line or a stray message fails the test
        // too.
        EXPECT_EQ(result.err, fits ? "" : "Writing failed (disk full?): 'notefile' unchanged.\n");
    }
}

// ---- QUILLPAD ---------------------------------------------------------------------------

// Six records; the keys type "E<n>" over the start of each and go down, then ESC.
struct Notes {
    // The text before the run, the text expected after all six edits, and the keystrokes that lead
    // from one to the other.
    std::string original, edited, keys;
    Notes() {
        for (int n = 0; n < 6; ++n) {
            // "Record 0" is 8 characters and the dots are 72, which makes exactly one 80-byte
            // record.
            std::string record = "Record " + std::to_string(n) + std::string(72, '.');
            original += record;
            std::string mark = "E" + std::to_string(n);
            // The field holds 79 characters: a record written back ends in a blank.
            edited += mark + record.substr(mark.size(), 77) + " ";
            // ESC [ B is the cursor-down key. It follows every mark, the sixth included, so each
            // edit is left by moving off its record.
            keys += mark + "\x1b[B";
        }
        // A lone ESC ends the run. It has to be the last byte, or what followed could be read as
        // part of a key sequence.
        keys += "\x1b";
    }
};

TEST(FaultsFullDisk, QuillpadWritesWholeRecordsOrNone) {
    const Notes notes;
    // In-place writes at or past the limit fail: the limit on a record boundary fails
    // every record from there on.
    for (long records = 1; records <= 6; ++records) {
        // With records at 2 the limit is 160: records 0 and 1 must come back edited, 2 to 5 as
        // they were, and the exit code must be 1. Only 6 lets every edit through.
        const long limit = records * 80;
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        harness::ScratchDir dir;
        dir.write("notefile", notes.original);
        auto result = harness::run({harness::bin("QUILLPAD")}, dir.path(), {}, notes.keys, limit);
        const std::string after = dir.read("notefile");
        // Stops the test if the length changed, because substr below throws when a record starts
        // beyond the end of the file.
        ASSERT_EQ(after.size(), notes.original.size());
        for (long r = 0; r < 6; ++r) {
            const std::string expected = (r < records ? notes.edited : notes.original).substr(static_cast<std::size_t>(r * 80), 80);
            EXPECT_EQ(after.substr(static_cast<std::size_t>(r * 80), 80), expected) << "record " << r;
        }
        // An edit that could not be saved when ESC ended the run is a failure.
        EXPECT_EQ(result.exit_code, records < 6 ? 1 : 0);
    }
}

// ---- move -------------------------------------------------------------------------------

struct Drives {
    // Both DOS drives are folders of this one scratch folder, c and d, so a test reads either side
    // of a move through the same object.
    harness::ScratchDir dir;
    Drives() {
        dir.make_dir("c/WORK");
        dir.make_dir("d/ARCHIVE");
    }
    // With the scratch folder at /s this gives DOS_DRIVES=C=/s/c;D=/s/d.
    std::string env() const { return "DOS_DRIVES=C=" + dir.file("c") + ";D=" + dir.file("d"); }
    // Runs in c/WORK, so a bare name such as BIG.DAT means C:\WORK\BIG.DAT. The limit binds only
    // the started program, not the files the test writes beforehand.
    harness::RunResult move(const std::vector<std::string>& args, long limit = 0, const std::string& input = "") const {
        std::vector<std::string> argv{harness::bin("move")};
        argv.insert(argv.end(), args.begin(), args.end());
        return harness::run(argv, dir.file("c/WORK"), {env()}, input, limit);
    }
};

// The same size gives the same bytes each time, so a test can rebuild what it expects. Position 0
// is A and position 1 is H; position 97 is E, where the multiplier alone would give D. That drift
// stretches the pattern to 26 * 97 = 2522 bytes, so a 16384-byte block lost or written twice shows
// up as different text.
std::string bigFile(std::size_t size) {
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + (i * 7 + i / 97) % 26);
    return bytes;
}

TEST(FaultsFullDisk, MoveAcrossDrivesKeepsTheSourceUntilTheCopyIsWhole) {
    const std::string bytes = bigFile(50000);
    // 49999 is one byte short and must fail; 50000 fits exactly and must succeed. The others stop
    // the copy at its first byte and at, or just beside, multiples of 16384.
    for (long limit : {1L, 16383L, 16384L, 16385L, 32768L, 49999L, 50000L}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        Drives drives;
        drives.dir.write("c/WORK/BIG.DAT", bytes);
        auto result = drives.move({"BIG.DAT", "D:\\ARCHIVE"}, limit);
        const bool fits = limit >= 50000;
        if (fits) {
            EXPECT_EQ(drives.dir.read("d/ARCHIVE/BIG.DAT"), bytes);
            EXPECT_FALSE(drives.dir.exists("c/WORK/BIG.DAT"));
        } else {
            EXPECT_EQ(drives.dir.read("c/WORK/BIG.DAT"), bytes);
            // Keeping the source is not enough: a cut-off copy under the target name would pass
            // for the real file.
            EXPECT_FALSE(drives.dir.exists("d/ARCHIVE/BIG.DAT"));
            EXPECT_TRUE(contains(result.out, "not moved")) << result.out;
        }
        EXPECT_EQ(result.exit_code, fits ? 0 : 1);
    }
}

// An overwrite that the disk cannot hold: the file being replaced is a file that existed,
// so it stays until its replacement is whole.
TEST(FaultsFullDisk, MoveOverAnExistingFileKeepsItWhenTheCopyFails) {
    Drives drives;
    const std::string bytes = bigFile(50000);
    drives.dir.write("c/WORK/BIG.DAT", bytes);
    drives.dir.write("d/ARCHIVE/BIG.DAT", "the copy on the archive drive\r\n");
    // The limit is larger than the old target but smaller than the new file, so the copy gets
    // under way and fails in the middle. No keys are sent, so /B stands in for an answer about
    // replacing.
    auto result = drives.move({"/B", "BIG.DAT", "D:\\ARCHIVE"}, 20000);
    EXPECT_EQ(drives.dir.read("c/WORK/BIG.DAT"), bytes);
    EXPECT_EQ(drives.dir.read("d/ARCHIVE/BIG.DAT"), "the copy on the archive drive\r\n");
    EXPECT_TRUE(contains(result.out, "not moved")) << result.out;
}

// ---- SORTDESK ---------------------------------------------------------------------------

using namespace sortdesk_test;

// A scratch BBS with renames, copies across drives and a held entry; what every fault
// must leave: each uploaded file whole in its upload folder or its target (never a part
// of it anywhere), each entry's line in a DIRxx file, Uploads.tmp or UPLOADS.
struct SortRun {
    Bbs bbs;
    struct Upload {
        // The source and target are paths inside the scratch folder, with the drive as first
        // folder (c/BBS/UP/ALPHA.ZIP). The line is the listing entry without its line end, ready
        // to be searched for.
        std::string name, source, target, bytes, line;
    };
    // In the order of the listing, which is also the order in which the keys answer the entries.
    std::vector<Upload> uploads;
    std::string keys;

    SortRun() {
        std::vector<std::string> listing{"Uploads of node 1", ""};
        keys = helpPrompts;
        // Adds one upload everywhere at once: the file, its two listing lines, its keys and the
        // record the checks use. Keeping these together matters, because the keys carry no file
        // name and an entry out of step would be answered with another entry's target.
        auto add = [&](const std::string& name, std::size_t size, int dir, int target, const std::string& where,
                       bool held = false) {
            Upload u{name, "c/BBS/UP/" + name, where + name, bigFile(size), entryLine(name, "File " + name, held)};
            listing.push_back(u.line);
            listing.push_back(continuation("about " + name));
            bbs.upload(name, u.bytes);
            keys += held ? assign(1, 1) : assign(dir, target);
            uploads.push_back(u);
        };
        // The sizes meet the limits of the full-disk test: 2999 is one byte short of ALPHA, 39999
        // one short of GAMMA, while 20000 and 40000 just hold DELTA and GAMMA.
        add("ALPHA.ZIP", 3000, 1, 1, "c/FILES/UTIL/");
        add("GAMMA.ZIP", 40000, 2, 2, "d/games/");
        // The held entry stays in the upload folder even in a perfect run. The checks below
        // recognise it by this name, so a new name has to be changed there as well.
        add("BETA.ZIP", 500, 1, 1, "c/FILES/UTIL/", true);
        add("DELTA.ZIP", 20000, 1, 4, "d/EXTRA/");
        add("EPSILON.ZIP", 100, 3, 3, "c/FILES/TEXT/");
        bbs.listing(listing);
        keys += closingPrompts;
    }

    // Joins all the places a description may end up in, since a fault decides which one it is.
    // Both spellings of the tmp file are read because file names here are case sensitive.
    std::string filed() const {
        std::string all;
        for (const char* f : {"c/BBS/DIR1", "c/BBS/DIR2", "c/BBS/DIR3", "c/BBS/UPLOADS.TMP", "c/BBS/Uploads.tmp",
                              "c/BBS/UPLOADS"})
            all += bbs.dir.read(f);
        return all;
    }

    // Every file moved and filed, the listing backed up and emptied: the run's whole work.
    bool allDone() const {
        // Returns a bool instead of failing, because an incomplete run is a proper outcome under a
        // fault. The full-disk test takes the exit code it expects from this.
        for (const Upload& u : uploads) {
            const bool held = u.name == "BETA.ZIP";
            // Each file must be whole in its proper place and absent from the other: the held one
            // in the upload folder, the rest in their targets.
            if (bbs.dir.read(held ? u.source : u.target) != u.bytes || bbs.dir.exists(held ? u.target : u.source))
                return false;
        }
        return bbs.dir.read("c/BBS/UPLOADS") == " \r\n" && bbs.dir.exists("c/BBS/uploads.bac");
    }

    // Asks much the same as allDone, but names the file that is wrong. It suits only runs where
    // nothing stood in the way.
    void expectAllMoved() const {
        for (const Upload& u : uploads) {
            const bool held = u.name == "BETA.ZIP";
            EXPECT_EQ(bbs.dir.read(held ? u.source : u.target), u.bytes) << u.name;
            EXPECT_FALSE(bbs.dir.exists(held ? u.target : u.source)) << u.name;
        }
        EXPECT_EQ(bbs.dir.read("c/BBS/UPLOADS"), " \r\n");
    }

    // Holds after any run, complete or not. A file may be in both places, as when it was copied
    // and the source could not be removed, but each copy present must be whole.
    void expectNothingLost() const {
        const std::string lines = filed();
        for (const Upload& u : uploads) {
            SCOPED_TRACE(u.name);
            const bool inSource = bbs.dir.exists(u.source), inTarget = bbs.dir.exists(u.target);
            EXPECT_TRUE(inSource || inTarget) << "the file is gone";
            if (inSource) {
                EXPECT_EQ(bbs.dir.read(u.source), u.bytes) << "the upload is damaged";
            }
            if (inTarget) {
                EXPECT_EQ(bbs.dir.read(u.target), u.bytes) << "a partial copy was left in the target";
            }
            // The entry may have been rewritten in its held form on the way, so either form counts
            // as kept.
            EXPECT_TRUE(contains(lines, u.line) || contains(lines, heldForm(u.line))) << "the description is gone";
        }
    }
};

TEST(FaultsFullDisk, SortdeskAtEachWriteLosesNoFileAndNoDescription) {
    // The last limit leaves room for everything: then every file is moved.
    for (long limit : {1L, 60L, 150L, 300L, 600L, 1000L, 2999L, 16384L, 20000L, 39999L, 40000L, 1L << 20}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        SortRun run;
        auto result = harness::run(run.bbs.argv(), run.bbs.cwd(), run.bbs.env(), run.keys, limit);
        // The expected code comes from what is on disk after the run, not from the limit, so the
        // program is held to the truth about its own work.
        EXPECT_EQ(result.exit_code, run.allDone() ? 0 : 1) << result.err;
        EXPECT_EQ(result.err.empty(), run.allDone()) << result.err;
        run.expectNothingLost();
        // Without this pass a program that moved nothing and admitted it would satisfy every other
        // check. 1 << 20 is 1048576 bytes, far above the largest upload of 40000.
        if (limit == 1L << 20) run.expectAllMoved();
    }
}

// ---- ARCNOTES and pkzip -------------------------------------------------------------------

std::string commandOutput(const std::string& command) {
    // Collects standard output only and ignores the command's exit status; if the command cannot
    // be started the result is empty.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

struct Archives {
    harness::ScratchDir dir;
    std::vector<std::string> names{"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"};
    // The bytes of each archive as first made, at the same index as its name.
    std::vector<std::string> before;
    const std::string comment = "Marshlight BBS, node 1";
    bool made = true;

    Archives() {
        dir.write("src/a.txt", bigFile(3000));
        dir.write("src/b.txt", "short\r\n");
        dir.write("COMMENT.TXT", comment + "\r\n");
        for (const auto& name : names) {
            // Zipping from inside src stores bare file names, and -X leaves out extra file
            // attributes. After one failure no further zip is run, but the line below still adds
            // an entry, so the indexes keep matching.
            made = made && std::system(("cd '" + dir.file("src") + "' && zip -q -X '" + dir.file(name) +
                                        "' a.txt b.txt").c_str()) == 0;
            before.push_back(dir.read(name));
        }
    }
    // The folder of the programs under test comes first in PATH, so what is found there wins over
    // a program of the same name in the system folders.
    harness::RunResult arcnotes(long limit = 0) const {
        return harness::run({harness::bin("ARCNOTES")}, dir.path(),
                            {"ARCNOTES=COMMENT.TXT", "COMSPEC=/bin/sh", harness::fast_clock,
                             "PATH=" + std::string(MARSHLIGHT_BIN_DIR) + ":/usr/bin:/bin"},
                            "",
                            limit);
    }
    // Needs both: the text in what unzip -z prints, and an archive that passes unzip's own test. A
    // comment written into a damaged archive does not count.
    bool commented(const std::string& name) const {
        return contains(commandOutput("unzip -z '" + dir.file(name) + "' 2>/dev/null"), comment) &&
               std::system(("unzip -tq '" + dir.file(name) + "' >/dev/null 2>&1").c_str()) == 0;
    }
};

TEST(FaultsFullDisk, ArcnotesLeavesEachArchiveWholeAndNeverClaimsSuccessOverAFailure) {
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) GTEST_SKIP() << "no zip";
    // Made only to learn the archive size, which depends on the zip installed. The content is the
    // same in every Archives, so the size fits the later ones too.
    const Archives probe;
    ASSERT_TRUE(probe.made);
    const long size = static_cast<long>(probe.before[0].size());
    // The largest limit is a disk with room: every archive gets the comment.
    for (long limit : {1L, 40L, 120L, size / 2, size, size + 10, size + 40, size + 400, 1L << 20}) {
        SCOPED_TRACE("file size limit " + std::to_string(limit));
        Archives archives;
        ASSERT_TRUE(archives.made);
        auto result = archives.arcnotes(limit);
        bool all = true;
        for (std::size_t i = 0; i < archives.names.size(); ++i) {
            const std::string& name = archives.names[i];
            const bool done = archives.commented(name);
            all = all && done;
            // An archive has two permitted states, commented and sound or byte for byte the old
            // one; the limit does not say which.
            if (!done) {
                EXPECT_EQ(archives.dir.read(name), archives.before[i]) << name << " damaged";
            }
        }
        EXPECT_EQ(contains(result.out, "All Zip comments fixed!"), all) << result.out;
        if (limit == 1L << 20) {
            EXPECT_TRUE(all) << result.out;
        }
        // Both spellings are checked, as they would be two different files here.
        EXPECT_FALSE(archives.dir.exists("zcmt.bat"));
        EXPECT_FALSE(archives.dir.exists("ZCMT.BAT"));
    }
}

// Broken archives beside good ones: the good get the comment, the broken stay byte for
// byte as they were and are named on the screen.
TEST(FaultsBadInput, ArcnotesLeavesBrokenArchivesAsTheyWere) {
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) GTEST_SKIP() << "no zip";
    Archives archives;
    ASSERT_TRUE(archives.made);
    const std::string good = archives.before[0];
    // The first 30 bytes are just the fixed part of a zip entry's header. The last 22 are the end
    // record of an archive without a comment, so NOEND.ZIP has its entries but nothing that leads
    // to them.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"GARBAGE.ZIP", bigFile(1000)}, {"TRUNC.ZIP", good.substr(0, 30)}, {"EMPTY.ZIP", ""},
        {"NOEND.ZIP", good.substr(0, good.size() - 22)}};
    for (const auto& [name, bytes] : broken) archives.dir.write(name, bytes);
    auto result = archives.arcnotes();
    for (const auto& [name, bytes] : broken) {
        EXPECT_EQ(archives.dir.read(name), bytes) << name;
        EXPECT_TRUE(contains(result.out, name)) << name << " not reported: " << result.out;
    }
    for (const auto& name : archives.names) EXPECT_TRUE(archives.commented(name)) << name;
    EXPECT_FALSE(contains(result.out, "All Zip comments fixed!")) << result.out;
}

// ---- read-only files and folders -----------------------------------------------------------

TEST(FaultsReadOnly, XfertrimLeavesAReadOnlyPrivDatOrFolderAsItWas) {
    const PrivDat priv(10);
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "read-only folder" : "read-only priv.dat");
        harness::ScratchDir dir;
        dir.write("w/priv.dat", priv.original);
        // The guarded folder is w, inside the scratch folder. With w read-only, priv.dat itself
        // keeps its mode, but nothing can be created or renamed beside it.
        ReadOnly guard(dir.file(folder ? "w" : "w/priv.dat"));
        REQUIRE_READ_ONLY(guard);
        auto result = harness::run({harness::bin("XFERTRIM")}, dir.file("w"));
        EXPECT_EQ(dir.read("w/priv.dat"), priv.original);
        EXPECT_FALSE(dir.exists("w/priv.@@@"));
        EXPECT_FALSE(contains(result.out, "All Done!")) << result.out;
    }
}

TEST(FaultsReadOnly, RecforgeLeavesAReadOnlyNotefileOrFolderAsItWas) {
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "read-only folder" : "read-only notefile");
        harness::ScratchDir dir;
        dir.write("w/rawnote", "new line\r\n");
        dir.write("w/notefile", std::string(80, 'O'));
        // For an ordinary user a read-only file can still be replaced by a rename if its folder is
        // writable. The file's own mode must therefore be respected, not just the result of the
        // rename.
        ReadOnly guard(dir.file(folder ? "w" : "w/notefile"));
        REQUIRE_READ_ONLY(guard);
        auto result = harness::run({harness::bin("RECFORGE")}, dir.file("w"));
        EXPECT_EQ(dir.read("w/notefile"), std::string(80, 'O'));
        EXPECT_FALSE(dir.exists("w/notefile.@@@"));
        EXPECT_EQ(result.exit_code, 1);
    }
}

TEST(FaultsReadOnly, QuillpadDoesNotTouchAReadOnlyNotefile) {
    const Notes notes;
    harness::ScratchDir dir;
    dir.write("notefile", notes.original);
    ReadOnly guard(dir.file("notefile"));
    REQUIRE_READ_ONLY(guard);
    // The full set of edits is typed regardless, so an editor that opened the file anyway would
    // have changes to save.
    auto result = harness::run({harness::bin("QUILLPAD")}, dir.path(), {}, notes.keys);
    EXPECT_EQ(dir.read("notefile"), notes.original);
    EXPECT_TRUE(contains(result.out, "cannot be opened for writing")) << result.out;
}

TEST(FaultsReadOnly, MoveKeepsTheSourceWhenTheTargetFolderIsReadOnly) {
    // One target on the other drive and one on the source's own drive, since a move within a drive
    // need not copy.
    for (const std::string target : {"D:\\ARCHIVE", "C:\\DIR"}) {
        SCOPED_TRACE(target);
        Drives drives;
        drives.dir.make_dir("c/DIR");
        drives.dir.write("c/WORK/FILE.TXT", "source bytes\r\n");
        ReadOnly guard(drives.dir.file(target[0] == 'D' ? "d/ARCHIVE" : "c/DIR"));
        REQUIRE_READ_ONLY(guard);
        auto result = drives.move({"FILE.TXT", target});
        EXPECT_EQ(drives.dir.read("c/WORK/FILE.TXT"), "source bytes\r\n");
        EXPECT_FALSE(drives.dir.exists("d/ARCHIVE/FILE.TXT"));
        EXPECT_FALSE(drives.dir.exists("c/DIR/FILE.TXT"));
        EXPECT_EQ(result.exit_code, 1);
    }
}

// The copy is whole but the source cannot go: the file is in both places, never in none.
TEST(FaultsReadOnly, MoveFromAReadOnlyFolderKeepsTheFileSomewhere) {
    Drives drives;
    drives.dir.write("c/WORK/IN/FILE.TXT", "source bytes\r\n");
    ReadOnly guard(drives.dir.file("c/WORK/IN"));
    REQUIRE_READ_ONLY(guard);
    // The result is not kept, because the test accepts a finished copy as well as none. The source
    // must stay in any case: removing a file takes write access to its folder.
    drives.move({"C:\\WORK\\IN\\FILE.TXT", "D:\\ARCHIVE"});
    const bool source = drives.dir.exists("c/WORK/IN/FILE.TXT");
    const bool target = drives.dir.exists("d/ARCHIVE/FILE.TXT");
    EXPECT_TRUE(source);
    if (target) {
        EXPECT_EQ(drives.dir.read("d/ARCHIVE/FILE.TXT"), "source bytes\r\n");
    }
}

TEST(FaultsReadOnly, SortdeskWithReadOnlyFoldersLosesNothing) {
    // In turn the folder the files leave, a target on the same drive, a target on the other drive,
    // and the folder of the listing and the DIR files. The guard covers the named folder only, so
    // with c/BBS read-only the UP folder below it is still writable.
    for (const char* folder : {"c/BBS/UP", "c/FILES/UTIL", "d/games", "c/BBS"}) {
        SCOPED_TRACE(folder);
        SortRun run;
        ReadOnly guard(run.bbs.path(folder));
        REQUIRE_READ_ONLY(guard);
        auto result = harness::run(run.bbs.argv(), run.bbs.cwd(), run.bbs.env(), run.keys);
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_FALSE(result.err.empty());
        run.expectNothingLost();
    }
}

TEST(FaultsReadOnly, ArcnotesInAReadOnlyFolderRunsNoBatchAndSaysSo) {
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) GTEST_SKIP() << "no zip";
    Archives archives;
    ASSERT_TRUE(archives.made);
    // The archives keep their own write bits; what is barred is making, renaming or removing files
    // beside them.
    ReadOnly guard(archives.dir.path());
    REQUIRE_READ_ONLY(guard);
    auto result = archives.arcnotes();
    for (std::size_t i = 0; i < archives.names.size(); ++i)
        EXPECT_EQ(archives.dir.read(archives.names[i]), archives.before[i]);
    EXPECT_FALSE(contains(result.out, "All Zip comments fixed!")) << result.out;
    EXPECT_NE(result.exit_code, 0);
}

TEST(FaultsReadOnly, ArcnotesReportsTheOneArchiveItCouldNotChange) {
    if (std::system("command -v zip >/dev/null && command -v unzip >/dev/null") != 0) GTEST_SKIP() << "no zip";
    Archives archives;
    ASSERT_TRUE(archives.made);
    // The middle one of the three is blocked, so the checks on ONE and THREE show that the run
    // carries on past a failure.
    ReadOnly guard(archives.dir.file("TWO.ZIP"));
    REQUIRE_READ_ONLY(guard);
    auto result = archives.arcnotes();
    EXPECT_EQ(archives.dir.read("TWO.ZIP"), archives.before[1]);
    EXPECT_TRUE(archives.commented("ONE.ZIP"));
    EXPECT_TRUE(archives.commented("THREE.ZIP"));
    EXPECT_FALSE(contains(result.out, "All Zip comments fixed!")) << result.out;
    EXPECT_TRUE(contains(result.out, "TWO.ZIP")) << result.out;
}

// ---- missing folders ---------------------------------------------------------------------

// Each program started in a working folder that has been removed: a clear message and an
// end, no file made anywhere.
TEST(FaultsMissing, EveryProgramInARemovedWorkingFolderEndsWithAMessage) {
    // move and SORTDESK get an argument; the others take none.
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"XFERTRIM", ""}, {"RECFORGE", ""}, {"QUILLPAD", ""}, {"ARCNOTES", ""}, {"move", " X"}, {"SORTDESK", " X"}};
    for (const auto& [program, argument] : runs) {
        SCOPED_TRACE(program);
        harness::ScratchDir dir;
        dir.make_dir("gone");
        // The shell enters the folder, removes it and then becomes the program through exec, so
        // the program starts with its working folder already gone and its exit code comes back
        // directly.
        const std::string script = "cd '" + dir.file("gone") + "' && rmdir '" + dir.file("gone") + "' && exec '" +
                                   harness::bin(program) + "'" + argument;
        auto result = harness::run({"/bin/sh", "-c", script}, dir.path(), {"ARCNOTES=COMMENT.TXT"}, "", 0, 10);
        // A usage refusal would end with 2, as move does without arguments. The X given above gets
        // it past that point to the fault meant here.
        EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
        EXPECT_FALSE(result.err.empty());
        EXPECT_FALSE(dir.exists("gone"));
    }
}

TEST(FaultsMissing, SortdeskWithMissingUploadAndTargetFoldersLosesNothing) {
    for (const char* folder : {"c/BBS/UP", "d/games", "c/FILES/UTIL"}) {
        SCOPED_TRACE(folder);
        SortRun run;
        const std::string moved = run.bbs.path(std::string(folder) + ".gone");
        // Renamed rather than deleted, so the files inside survive and can be checked afterwards.
        std::rename(run.bbs.path(folder).c_str(), moved.c_str());
        auto result = harness::run(run.bbs.argv(), run.bbs.cwd(), run.bbs.env(), run.keys);
        // Has to come before the checks, which look under the original paths: with UP still away,
        // every file not moved would seem lost.
        std::rename(moved.c_str(), run.bbs.path(folder).c_str());
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_TRUE(contains(result.err, "Not moved, set aside in Uploads.tmp:")) << result.err;
        run.expectNothingLost();
    }
}

TEST(FaultsMissing, MoveToAMissingFolderKeepsTheSource) {
    Drives drives;
    drives.dir.write("c/WORK/FILE.TXT", "source bytes\r\n");
    auto result = drives.move({"FILE.TXT", "D:\\NOWHERE\\DEEPER\\"});
    EXPECT_EQ(drives.dir.read("c/WORK/FILE.TXT"), "source bytes\r\n");
    // The program must not create the missing folders on its own, not even the first of the two.
    EXPECT_FALSE(drives.dir.exists("d/NOWHERE"));
    EXPECT_EQ(result.exit_code, 1);
}

}  // namespace

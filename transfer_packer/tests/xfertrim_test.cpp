// XFERTRIM as its users meet it: a real process in a scratch directory holding
// priv.dat, and its screen in a terminal.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "harness.h"

namespace {

// Checks that XFERTRIM drops the marked records, keeps the rest byte for byte in their order, and
// leaves priv.dat alone when it cannot finish. Each case fills a fresh scratch directory, runs the
// built program there to its end, then looks at the exit code, priv.dat and the absence of
// priv.@@@. Byte tests capture standard output through pack; the two terminal tests run it under
// tmux, since positions and colours only show there.
const std::string esc = "\x1b";
// Captured output holds no cursor moves, so texts that stand on separate rows of a terminal run
// together here: "Working!" is printed without a line end and "All Done!" follows it directly.
const std::string screenBytes =
    esc + "[1;36;40mMarshlight Private File Transfer Data File Pack Utility\r\n" + esc +
    "[1;33mStandby.... Working!" + esc + "[1;32mAll Done!" + esc + "[0;1;37m\r\n";

// A 95-byte record of one fill character with the given mark at position 85.
std::string record(char fill, char mark) {
    // Positions count from 1 and offsets from 0, so position 85 is offset 84.
    std::string bytes(95, fill);
    bytes[84] = mark;
    return bytes;
}

// A fileSizeLimit of 0 sets no limit.
harness::RunResult pack(const harness::ScratchDir& scratch, long fileSizeLimit = 0) {
    return harness::run({harness::bin("XFERTRIM")}, scratch.path(),
                        {"DOS_DRIVES=C=" + scratch.path()}, "", fileSizeLimit);
}

TEST(Xfertrim, PacksRecordsNotMarkedDeleted) {
    // Stars at offsets 83 and 85, on both sides of the mark at 84, catch a check that is off by
    // one in either direction.
    std::string starElsewhere = record('e', ' ');
    starElsewhere[83] = '*';
    starElsewhere[85] = '*';
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    // Only whole records count: one record and "12345" make 100 bytes, 100 / 95 gives 1, and the
    // last 5 bytes are never copied.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"all marked", record('a', '*') + record('b', '*'), ""},
        {"second marked", record('a', 'x') + record('b', '*'), record('a', 'x')},
        {"star elsewhere", starElsewhere, starElsewhere},
        {"other marks", record('a', ' ') + record('b', '+') + record('c', 'd') + record('e', 'D'),
         record('a', ' ') + record('b', '+') + record('c', 'd') + record('e', 'D')},
        {"partial record dropped", record('a', 'k') + "12345", record('a', 'k')},
        {"marked with partial", record('a', '*') + "12345", ""},
        {"order kept", record('1', '1') + record('2', '*') + record('3', '3') + record('4', '4'),
         record('1', '1') + record('3', '3') + record('4', '4')},
    };
    for (const Case& c : cases) {
        harness::ScratchDir scratch;
        scratch.write("priv.dat", c.before);
        harness::RunResult run = pack(scratch);
        EXPECT_EQ(run.exit_code, 0) << c.what;
        EXPECT_EQ(run.out, screenBytes) << c.what;
        EXPECT_EQ(scratch.read("priv.dat"), c.after) << c.what;
        // read gives "" for a missing file too, so only this tells an emptied priv.dat from a
        // deleted one.
        EXPECT_TRUE(scratch.exists("priv.dat")) << c.what;
        EXPECT_FALSE(scratch.exists("priv.@@@")) << c.what;
    }
}

// The leftover text must not end up in priv.dat: this priv.@@@ is no stopped rewrite to be
// finished, just an old file to discard.
TEST(Xfertrim, MissingPrivDatBecomesEmptyAndOldTemporaryIsOverwritten) {
    harness::ScratchDir scratch;
    scratch.write("priv.@@@", "left from an earlier run");
    harness::RunResult run = pack(scratch);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, screenBytes);
    EXPECT_TRUE(scratch.exists("priv.dat"));
    EXPECT_EQ(scratch.read("priv.dat"), "");
    EXPECT_FALSE(scratch.exists("priv.@@@"));
}

TEST(Xfertrim, OldTemporaryLinkedToPrivDatNeverEmptiesIt) {
    harness::ScratchDir scratch;
    scratch.write("priv.dat", record('a', '*') + record('b', 'b'));
    // A hard link makes both names one file, so record b survives only if the old name is removed
    // before priv.@@@ is opened for output.
    ASSERT_EQ(link(scratch.file("priv.dat").c_str(), scratch.file("priv.@@@").c_str()), 0);
    EXPECT_EQ(pack(scratch).exit_code, 0);
    EXPECT_EQ(scratch.read("priv.dat"), record('b', 'b'));
    EXPECT_FALSE(scratch.exists("priv.@@@"));
}

TEST(Xfertrim, FindsPrivDatInAnyCase) {
    harness::ScratchDir scratch;
    scratch.write("PRIV.DAT", record('a', '*') + record('b', 'b'));
    EXPECT_EQ(pack(scratch).exit_code, 0);
    // The packed data must come back under the name as it was spelled; a lower-case priv.dat
    // beside it would mean that the program had made a second file.
    EXPECT_EQ(scratch.read("PRIV.DAT"), record('b', 'b'));
    EXPECT_FALSE(scratch.exists("priv.dat"));
}

TEST(Xfertrim, MoreThan32767RecordsArePackedWhole) {
    harness::ScratchDir scratch;
    std::string before, after;
    for (int k = 0; k < 40000; ++k) {
        char fill = static_cast<char>('A' + k % 26);
        // Of the 40000 records those with k = 0, 3, ... 39999 are marked: 13334 go and 26666 stay,
        // 2533270 bytes.
        bool deleted = k % 3 == 0;
        std::string r = record(fill, deleted ? '*' : ' ');
        // The numbers 10000 to 49999 all have five digits, so the record keeps its length and its
        // mark, and a lost, doubled or swapped record shows.
        r.replace(0, 5, std::to_string(10000 + k));
        before += r;
        if (!deleted) after += r;
    }
    scratch.write("priv.dat", before);
    EXPECT_EQ(pack(scratch).exit_code, 0);
    EXPECT_EQ(scratch.read("priv.dat").size(), after.size());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of records.
    EXPECT_TRUE(scratch.read("priv.dat") == after);
}

TEST(Xfertrim, FullDiskLeavesPrivDatAsItWasAndSaysSo) {
    harness::ScratchDir scratch;
    std::string before;
    for (int k = 0; k < 1000; ++k) before += record('r', ' ');
    scratch.write("priv.dat", before);
    // The packed copy needs 95000 bytes, so the limit of 50000 stops it partway. SIGXFSZ is at its
    // default when the program starts; exit code 1 instead of 128 + signal shows that it meets a
    // failed write and is not killed.
    harness::RunResult run = pack(scratch, 50000);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(scratch.read("priv.dat"), before);
    EXPECT_FALSE(scratch.exists("priv.@@@"));
    EXPECT_EQ(run.out.find("All Done!"), std::string::npos);
    EXPECT_NE(run.out.find("priv.dat left unchanged: writing priv.@@@ failed (disk full?)"),
              std::string::npos)
        << run.out;
}

TEST(Xfertrim, PrivDatThatCannotBeOpenedStaysUnchangedWithNoTemporary) {
    for (bool directory : {false, true}) {
        harness::ScratchDir scratch;
        if (directory) {
            scratch.make_dir("priv.dat");
        } else {
            // The record is marked, so a pack that went through after all would empty the file and
            // be noticed.
            scratch.write("priv.dat", record('a', '*'));
            chmod(scratch.file("priv.dat").c_str(), 0444);
        }
        harness::RunResult run = pack(scratch);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_FALSE(scratch.exists("priv.@@@"));
        EXPECT_EQ(run.out.find("All Done!"), std::string::npos);
        EXPECT_NE(run.out.find("priv.dat left unchanged: cannot open it to read and write "
                               "(access denied)"),
                  std::string::npos)
            << run.out;
        if (!directory) {
            EXPECT_EQ(scratch.read("priv.dat"), record('a', '*'));
        }
    }
}

TEST(Xfertrim, DirectoryThatCannotTakePrivTmpLeavesPrivDatAsItWas) {
    // Root may create files in a directory whatever its mode, so the refusal can only be seen as
    // an ordinary user.
    auto command = harness::as_ordinary_user({harness::bin("XFERTRIM")});
    if (command.empty()) GTEST_SKIP() << "no setpriv";
    harness::ScratchDir scratch;
    scratch.write("priv.dat", record('a', '*') + record('b', 'b'));
    // Anyone may read and write priv.dat itself, so opening it succeeds and the failure comes from
    // creating priv.@@@. Mode 0555 on the directory still lets the user reach the files but add no
    // names.
    chmod(scratch.file("priv.dat").c_str(), 0666);
    chmod(scratch.path().c_str(), 0555);
    harness::RunResult run = harness::run(command, scratch.path(), {"DOS_DRIVES=C=" + scratch.path()});
    chmod(scratch.path().c_str(), 0755);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(scratch.read("priv.dat"), record('a', '*') + record('b', 'b'));
    EXPECT_FALSE(scratch.exists("priv.@@@"));
    EXPECT_NE(run.out.find("priv.dat left unchanged: cannot create priv.@@@ (access denied)"),
              std::string::npos)
        << run.out << run.err;
}

TEST(Xfertrim, ScreenInATerminal) {
    harness::ScratchDir scratch;
    scratch.write("priv.dat", record('a', '*') + record('b', 'b'));
    harness::Tmux tmux({harness::bin("XFERTRIM")}, scratch.path(), {"DOS_DRIVES=C=" + scratch.path()});
    ASSERT_TRUE(tmux.wait_exit());
    EXPECT_EQ(tmux.exit_code(), 0);
    const std::string title = "Marshlight Private File Transfer Data File Pack Utility";
    // row gives a string counted from 0, so column 13 is index 12; attribute takes the column as
    // it is.
    EXPECT_EQ(tmux.row(10).substr(12, title.size()), title);
    EXPECT_EQ(tmux.row(13).substr(29, 20), "Standby.... Working!");
    EXPECT_EQ(tmux.row(15).substr(34, 9), "All Done!");
    // The low digit is the foreground, 8 for bright plus the PC colour, whose numbers differ from
    // the ANSI ones: cyan (36) is 3, giving 0x0B, yellow (33) is 6 and green (32) is 2. The black
    // background set with the title stays in force.
    EXPECT_EQ(tmux.attribute(10, 13), 0x0B);
    EXPECT_EQ(tmux.attribute(13, 30), 0x0E);
    EXPECT_EQ(tmux.attribute(15, 35), 0x0A);
    EXPECT_EQ(scratch.read("priv.dat"), record('b', 'b'));
}

TEST(Xfertrim, FailureScreenInATerminal) {
    harness::ScratchDir scratch;
    scratch.write("priv.dat", record('a', 'a'));
    chmod(scratch.file("priv.dat").c_str(), 0444);
    harness::Tmux tmux({harness::bin("XFERTRIM")}, scratch.path(), {"DOS_DRIVES=C=" + scratch.path()});
    ASSERT_TRUE(tmux.wait_exit());
    const std::string message =
        "priv.dat left unchanged: cannot open it to read and write (access denied)";
    // The message has 73 characters, so (80 - 73) / 2 = 3 blanks stand before it and it starts in
    // column 4, as stopWith centres it.
    EXPECT_EQ(tmux.row(15).substr((80 - message.size()) / 2, message.size()), message);
    EXPECT_EQ(tmux.attribute(15, 1 + static_cast<int>((80 - message.size()) / 2)), 0x0C);
    // stopWith does not clear the screen, so the working line stays above the message.
    EXPECT_EQ(tmux.row(13).substr(29, 20), "Standby.... Working!");
}

}  // namespace

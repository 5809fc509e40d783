// What every program's exit code says, as a script run by a nightly event meets it: 0
// when the job was done or there was nothing to do (or the sysop said no), 1 when it
// failed or was done only in part, 2 for a command line the program does not take. A
// failure is said once more on standard error, as a plain line, after the screen. When
// the program has ended, no process of its group is left (a timing tool or a script
// that waits for the group would wait for it).
#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "sortdesk_bbs.h"

namespace {

using sortdesk_test::assign;
using sortdesk_test::closingPrompts;
using sortdesk_test::entryLine;
using sortdesk_test::helpPrompts;

struct Situation {
    const char* program;
    const char* what;
    std::function<void(const harness::ScratchDir&)> setUp;   // in drive C, the working folder
    std::vector<std::string> arguments;
    std::string input;
    int exitCode;
    std::string errLine;   // a line standard error holds; "" when it must be empty
    long fileSizeLimit = 0;
};

const std::string record(80, 'N');

void privDat(const harness::ScratchDir& dir) {
    std::string deleted(95, 'd');
    deleted[84] = '*';
    dir.write("priv.dat", std::string(95, 'k') + deleted);
}

void notefile(const harness::ScratchDir& dir) { dir.write("notefile", record + record); }
void rawnote(const harness::ScratchDir& dir) { dir.write("rawnote", "one\r\ntwo\r\n"); }
void comment(const harness::ScratchDir& dir) { dir.write("ZIPCMT.TXT", "Marshlight BBS\r\n"); }
// An archive A.ZIP of one file, made by Info-ZIP's zip.
void archive(const harness::ScratchDir& dir) {
    dir.write("ONE.TXT", "one");
    harness::run({"/usr/bin/zip", "-q", "A.ZIP", "ONE.TXT"}, dir.path());
}
void nothing(const harness::ScratchDir&) {}

// A small BBS for SORTDESK: node C:\BBS\NODE, one control directory file with one
// download directory, one entry in the listing, its upload there or not.
void bbsWithEntry(const harness::ScratchDir& dir, bool uploaded) {
    dir.write("BBS/NODE/srconfig", "Test BBS\r\nNode 1\r\nC:\\BBS\r\n");
    dir.write("BBS/NODE/dirmast", "1\r\n\"ONE.CTL\",\"Main\"\r\n");
    dir.write("BBS/NODE/ONE.CTL", "1\r\n\"Utilities\",1,\"C:\\FILES\\UTIL\\\",0\r\n0\r\n"
                                  "\"C:\\BBS\\UP\\\",0\r\n\"C:\\BBS\\DIR\"\r\n");
    for (const char* folder : {"BBS/UP", "FILES/UTIL"}) dir.make_dir(folder);
    dir.write("BBS/UPLOADS", entryLine("ONE.ZIP", "An upload") + "\r\n");
    if (uploaded) dir.write("BBS/UP/ONE.ZIP", "one");
}

// The same BBS with entries enough that the move phase keeps directory listings (and
// follows their changes) for its lookups.
void bbsWithManyEntries(const harness::ScratchDir& dir) {
    bbsWithEntry(dir, true);
    std::string listing;
    for (int n = 1; n <= 60; ++n) {
        const std::string name = "F" + std::to_string(n) + ".ZIP";
        listing += entryLine(name, "An upload") + "\r\n";
        dir.write("BBS/UP/" + name, name);
    }
    dir.write("BBS/UPLOADS", listing);
}

std::string assignEvery(int entries) {
    std::string keys = helpPrompts;
    for (int n = 0; n < entries; ++n) keys += assign(1, 1);
    return keys + closingPrompts;
}

const std::vector<Situation> situations = {
    {"XFERTRIM", "packed", privDat, {}, "", 0, ""},
    {"XFERTRIM", "priv.dat a folder", [](const auto& d) { d.make_dir("priv.dat"); }, {}, "", 1,
     "priv.dat left unchanged: cannot open it to read and write (access denied)"},
    {"XFERTRIM", "an argument", privDat, {"X"}, "", 2, ""},

    {"RECFORGE", "built", rawnote, {}, "", 0, ""},
    {"RECFORGE", "no rawnote", notefile, {}, "", 1, "'rawnote' not found: 'notefile' left unchanged."},
    {"RECFORGE", "disk full", rawnote, {}, "", 1, "Writing failed (disk full?): 'notefile' unchanged.", 100},

    {"QUILLPAD", "edited and ended", notefile, {}, "new\x1b", 0, ""},
    {"QUILLPAD", "no notefile", nothing, {}, "", 1,
     "'NOTEFILE' Not found! You must run 'QUILLPAD' from the main bbs directory."},
    {"QUILLPAD", "an edit not saved (disk full)", notefile, {}, "\x1b[Bnew\x1b", 1,
     "Record 2 NOT saved: writing 'notefile' failed.", 80},

    {"move", "moved", [](const auto& d) { d.write("A.TXT", "a"); d.make_dir("DIR"); }, {"A.TXT", "\\DIR"}, "", 0, ""},
    {"move", "replacing declined", [](const auto& d) { d.write("A.TXT", "a"); d.write("DIR/A.TXT", "old"); },
     {"A.TXT", "C:\\DIR"}, "n", 0, ""},
    {"move", "no such target folder", [](const auto& d) { d.write("A.TXT", "a"); }, {"A.TXT", "C:\\NONE\\"}, "", 1,
     "'A.TXT' not moved to 'C:\\NONE\\A.TXT' (path not found)."},
    {"move", "no such source", nothing, {"A.TXT"}, "", 1, "'A.TXT' (Source file not found!)"},
    {"move", "no arguments", nothing, {}, "", 2, "Usage: move </B> <source path/name> <destination path/name>"},
    {"move", "a wildcard", nothing, {"*.TXT", "C:\\DIR"}, "", 2,
     "'*.TXT' not moved to 'C:\\DIR' (wildcards are not accepted)."},

    {"ARCNOTES", "commented", [](const auto& d) { comment(d); archive(d); }, {}, "", 0, ""},
    {"ARCNOTES", "no archives", comment, {}, "", 0, ""},
    {"ARCNOTES", "an archive not changed", [](const auto& d) { comment(d); d.write("B.ZIP", "no archive"); }, {}, "",
     1, "B.ZIP  not changed"},
    {"ARCNOTES", "no comment file", nothing, {}, "", 1, "``ZIPCMT.TXT'' NOT FOUND or not readable. See docs!"},

    {"pkzip", "comment set", archive, {"-z", "A.ZIP"}, "note", 0, ""},
    {"pkzip", "no such archive", nothing, {"-z", "A.ZIP"}, "note", 1, ""},
    {"pkzip", "no -z", archive, {"A.ZIP"}, "", 2, ""},

    {"SORTDESK", "moved and filed", [](const auto& d) { bbsWithEntry(d, true); }, {"C:\\BBS\\NODE"},
     helpPrompts + assign(1, 1) + closingPrompts, 0, ""},
    {"SORTDESK", "many moved and filed", bbsWithManyEntries, {"C:\\BBS\\NODE"}, assignEvery(60), 0, ""},
    {"SORTDESK", "quit", [](const auto& d) { bbsWithEntry(d, true); }, {"C:\\BBS\\NODE"}, helpPrompts + "qy\r", 0, ""},
    {"SORTDESK", "an entry set aside", [](const auto& d) { bbsWithEntry(d, false); }, {"C:\\BBS\\NODE"},
     helpPrompts + assign(1, 1) + closingPrompts, 1, "  ONE.ZIP       file missing in upload directory"},
    {"SORTDESK", "no node directory", nothing, {"C:BBSNODE"}, "\r\r", 2,
     "'SORTDESK' must be run from a NODE directory."},
};

bool holdsLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(ExitStatus, EveryProgramSaysHowItsRunEnded) {
    for (const Situation& s : situations) {
        SCOPED_TRACE(std::string(s.program) + ": " + s.what);
        harness::ScratchDir dir;
        s.setUp(dir);
        std::vector<std::string> argv{harness::bin(s.program)};
        argv.insert(argv.end(), s.arguments.begin(), s.arguments.end());
        const auto result = harness::run(argv, dir.path(), {"DOS_DRIVES=C=" + dir.path(), "ARCNOTES=ZIPCMT.TXT"},
                                         s.input, s.fileSizeLimit);
        EXPECT_EQ(result.exit_code, s.exitCode) << result.err;
        EXPECT_TRUE(kill(-result.group, 0) == -1 && errno == ESRCH) << "a process of its group outlived it";
        if (s.errLine.empty() && s.exitCode == 0) {
            EXPECT_EQ(result.err, "");
        } else if (!s.errLine.empty()) {
            EXPECT_TRUE(holdsLine(result.err, s.errLine)) << result.err;
        } else {
            EXPECT_NE(result.err, "");   // pkzip and the usage refusals say why in their own words
        }
    }
}

}  // namespace

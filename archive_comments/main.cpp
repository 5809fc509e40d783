// ARCNOTES: gives every ZIP archive in the current directory the archive comment held in
// the file that the environment variable ARCNOTES names. It writes the batch file
// zcmt.bat, one pkzip line per archive, runs it through the command interpreter,
// checks every archive afterwards and deletes the batch file again.
//
// The batch lines name the package's own pkzip by its full DOS name, so no file of the
// archive directory (callers' uploads) ever runs in its place.
#include <map>
#include <string>
#include <vector>

#include "archive_check.h"
#include "dosfiles.h"
#include "screen.h"
#include "trailing_blanks.h"
#include "zip_records.h"

namespace {

// What --help and --version say.
const ProgramHelp help{"ARCNOTES", "usage: ARCNOTES=COMMENT-FILE ARCNOTES",
    "Gives every *.ZIP archive of the current directory the comment held in the file\n"
    "that the environment variable ARCNOTES names, through the batch file zcmt.bat and\n"
    "the package's pkzip. See man ARCNOTES.\n",
    false};

const std::string esc = "\x1B";
constexpr int batchFile = 1, commentFile = 2;
constexpr std::size_t nameWidth = 12;
constexpr std::size_t maxNameLength = 64;   // the longest DOS name
constexpr char ctrlZ = '\x1A';
constexpr int firstReportRow = 15, lastReportRow = 24;
constexpr std::size_t reportWidth = 80 - 28;

std::string commentName;                 // the value of ARCNOTES, used verbatim
std::string commentText;                 // what pkzip sets: the file up to a Ctrl-Z
std::string archiverName;                // the DOS name of the pkzip the batch runs
std::vector<std::string> archiveList;    // element 0 the pattern, then the names
std::vector<std::string> batchArchives;  // the archives that got a pkzip line
std::vector<std::string> problems;       // report lines for archives left without it
bool batchComplete = true;

// A message on row 12 from column 10 (a plain line where standard output is no
// terminal), three rising tones, a pause, exit code 1; the message is on standard error
// at the end too.
[[noreturn]] void refuseToRun(const std::string& subject, const std::string& alarm,
                              const std::string& rest) {
    const std::string message = "``" + subject + "'' " + alarm + " " + rest;
    if (output_is_terminal())
        print_line(esc + "[12H" + esc + "[9C" + esc + "[1;33m``" + subject + "'' " + esc + "[1;5;31m" + alarm +
                   " " + esc + "[0;1;37m" + rest);
    else
        print_line(message);
    report_at_end(message);
    for (int k = 1; k <= 3; ++k) sound(k * 400, 3);
    sleep_seconds(1);
    end_with_code(1);
}

// As root, the run works as the user whose archives these are (or refuses): see
// work_as_owner. The batch file comes first, then every archive pkzip is to rewrite.
void workAsOwner(const std::string& name) {
    if (work_as_owner(name) == 0) return;
    if (output_is_terminal())
        print_line(esc + "[12H" + esc + "[1;31m" + owner_refusal() + esc + "[0;1;37m");
    else
        print_line(owner_refusal());
    report_at_end(owner_refusal());
    end_with_code(1);
}

// The comment file must exist and be readable before any batch line names it; its text
// up to a Ctrl-Z is what every archive must carry afterwards.
void readCommentFile() {
    if (commentName.size() > maxNameLength)
        refuseToRun(printable_text(commentName.substr(0, 24)) + "...", "TOO LONG", "for a file name. See docs!");
    if (!fits_command_line(commentName))
        refuseToRun("SET ARCNOTES=" + printable_text(commentName), "NOT USABLE",
                    "in a batch line. See docs!");
    bool readable = file_exists(commentName) == -1;
    if (readable) {
        open_file(commentName, commentFile, 0, mode_input);
        readable = file_error_code() == 0;
    }
    if (readable) {
        std::int32_t length = file_length(commentFile);
        std::size_t wanted = length > 0 ? static_cast<std::size_t>(length) : 0;
        if (wanted > zipLongestComment + 1) wanted = zipLongestComment + 1;
        commentText.assign(wanted, '\0');
        if (wanted > 0) read_bytes(commentFile, commentText);
        readable = wanted == 0 || file_error_code() == 0;
        close_files({commentFile});
    }
    if (!readable) refuseToRun(printable_text(commentName), "NOT FOUND", "or not readable. See docs!");
    commentText = commentText.substr(0, commentText.find(ctrlZ));
    if (commentText.size() > zipLongestComment)
        refuseToRun(printable_text(commentName), "TOO LONG", "for a Zip comment. See docs!");
    // Readers that search for the end record would take the comment's copy for it.
    if (holdsZipEndSignature(commentText))
        refuseToRun(printable_text(commentName), "NOT USABLE", "as a Zip comment. See docs!");
}

void findArchiver() {
    archiverName = package_program("pkzip", MARSHLIGHT_PACKAGE_FOLDER);
    if (archiverName.empty()) refuseToRun("pkzip", "NOT FOUND", "beside ARCNOTES or on the PATH. See docs!");
}

void listArchives() {
    int count = count_files("*.ZIP");
    archiveList.assign(static_cast<std::size_t>(count) + 1, std::string(nameWidth, ' '));
    archiveList[0] = "*.ZIP";
    list_files(archiveList);
    for (std::size_t k = 1; k < archiveList.size(); ++k)
        if (!without_trailing_blanks(archiveList[k]).empty()) workAsOwner(without_trailing_blanks(archiveList[k]));
}

void writeBatchLine(const std::string& line) {
    select_output(batchFile);
    print_line(line);
    if (file_error_code() != 0) batchComplete = false;
}

// DOS lists names in upper case: archives whose host names differ only in letter case
// would all be reached through one name.
std::map<std::string, int> nameCounts() {
    std::map<std::string, int> counts;
    for (std::size_t k = 1; k < archiveList.size(); ++k) ++counts[without_trailing_blanks(archiveList[k])];
    return counts;
}

void writeBatchFile() {
    std::map<std::string, int> counts = nameCounts();
    open_file("zcmt.bat", batchFile, 0, mode_output);
    if (file_error_code() != 0)
        refuseToRun("zcmt.bat", "CANNOT BE WRITTEN", "in this directory. See docs!");
    writeBatchLine("echo off");
    writeBatchLine("echo " + esc + "[14H" + esc + "[K");
    writeBatchLine("echo " + esc + "[13H" + esc + "[52C");
    for (std::size_t k = 1; k < archiveList.size(); ++k) {
        std::string name = without_trailing_blanks(archiveList[k]);
        if (name.empty()) continue;   // the directory lost archives after counting
        if (name.size() > nameWidth || !fits_command_line(name)) {
            problems.push_back(printable_text(name) + "  left out: unusable name");
            continue;
        }
        int& count = counts[name];
        if (count > 1)
            problems.push_back(name + "  left out: " + std::to_string(count) + " archives of this name");
        if (count != 1) {
            count = 0;   // reported once
            continue;
        }
        writeBatchLine(archiverName + " -z -k " + name + std::string(nameWidth - name.size(), ' ') +
                       " < " + commentName + " > nul");
        batchArchives.push_back(name);
    }
    close_files({batchFile});
    if (file_error_code() != 0) batchComplete = false;
    if (!batchComplete) {
        delete_files("zcmt.bat");
        refuseToRun("zcmt.bat", "CANNOT BE WRITTEN", "in this directory. See docs!");
    }
}

void checkArchives() {
    for (const std::string& name : batchArchives)
        if (!archiveHasComment(name, commentText))
            problems.push_back(name + "  not changed");
}

// The runner echoes the batch's first line after its prompt from row 14; a long current
// directory wraps it onto the rows below, which the batch's own lines never clear.
void clearEchoedTail() {
    std::string drive(1, static_cast<char>(current_drive()));
    std::size_t length = drive.size() + 1 + current_directory(drive).size() + 1 + std::string("echo off").size();
    for (std::size_t row = firstReportRow; row <= 14 + (length - 1) / 80 && row <= lastReportRow; ++row)
        print_text(esc + "[" + std::to_string(row) + "H" + esc + "[K");
}

// One line a problem from row 15 to row 24, each within the screen's width; when there
// are more, the last row counts the rest.
void showProblems() {
    const std::size_t rows = lastReportRow - firstReportRow + 1;
    std::size_t shownCount = problems.size() <= rows ? problems.size() : rows - 1;
    for (std::size_t k = 0; k < shownCount; ++k) {
        std::string line = problems[k];
        if (line.size() > reportWidth) line = line.substr(0, reportWidth - 3) + "...";
        print_line(esc + "[K" + esc + "[28C" + line);
    }
    if (shownCount < problems.size())
        print_line(esc + "[K" + esc + "[28Cand " + std::to_string(problems.size() - shownCount) + " more");
}

void showTitle() {
    print_line(esc + "[12H" + esc + "[23C" + esc + "[1;5;36mMarshlight " + esc +
               "[0;1;32mZip Comment Utility v 1.1");
    print_text(esc + "[28C" + esc + "[1;37mChanging Zip Comments...");
}

void showResult() {
    if (!problems.empty()) report_at_end("Some Zip comments were not fixed:");
    for (const std::string& problem : problems) report_at_end(problem);
    if (problems.empty()) {
        clearEchoedTail();
        print_line(esc + "[14H" + esc + "[K" + esc + "[14H" + esc + "[28C" + esc +
                   "[1;34mAll Zip comments fixed!" + esc + "[1;37m");
        return;
    }
    // The messages of a failing pkzip (or of the runner) may have scrolled the title
    // away: the report starts on a fresh screen.
    clear_screen(-1);
    showTitle();
    print_line(esc + "[14H" + esc + "[K" + esc + "[14H" + esc + "[28C" + esc +
               "[1;31mSome Zip comments were not fixed:" + esc + "[1;37m");
    showProblems();
}

}  // namespace

int main(int argc, char** argv) {
    console_start(argc, argv, help);
    clear_screen(-1);
    workAsOwner("zcmt.bat");
    commentName = environment_value("ARCNOTES");
    if (commentName.empty())
        refuseToRun("SET ARCNOTES=[ filename ]", "NOT FOUND", "in environment. See docs!");
    readCommentFile();
    findArchiver();
    listArchives();
    writeBatchFile();

    showTitle();
    run_command("zcmt.bat");
    if (file_error_code() != 0) problems.push_back("zcmt.bat  not run");
    checkArchives();
    showResult();
    delete_files("zcmt.bat");
    if (!problems.empty()) end_with_code(1);
    end_program();
}

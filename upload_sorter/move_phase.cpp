// The move phase: every uploaded file goes to its target directory (a rename on the
// same drive, a copy and delete across drives), every description to its DIRxx file,
// held entries to Uploads.tmp; then the listing is backed up and emptied. Each entry is
// filed with the control directory it was assigned under.
//
// An entry whose file cannot be moved is set aside like a held one (its file stays, its
// lines go to Uploads.tmp) and is listed at the end; an entry whose lines could not be
// written anywhere stays in UPLOADS, so no description is ever lost.
//
// The plan is in the journal before the first move, so a run stopped at any moment is
// finished by the next one: a file the stopped run moved is found in its target, a
// block it wrote is found in its file, and neither is done twice.
#include "sortdesk.h"

#include <algorithm>
#include <vector>

#include "dosfiles.h"
#include "line_store.h"
#include "move_plan.h"
#include "screen.h"

namespace {

struct SetAside {
    UploadEntry entry;
    std::string reason;
};

// What the move phase could not do, reported at its end.
struct MoveResults {
    std::vector<SetAside> setAside;    // not moved, lines appended to Uploads.tmp
    std::vector<UploadEntry> kept;     // lines not written anywhere: they stay in UPLOADS
};

inline constexpr int tmpFile = 1, dirFile = 4;
inline constexpr int compareFile = 7, compareOther = 8;
// Failures without a tool error number: a copy that stopped, a source that is no file.
inline constexpr int unnumberedFailure = -1, notPlainFile = -2;
// The longest path the file operations take.
inline constexpr std::size_t pathLimit = 64;

void showStatusMessage(const std::string& text) {
    clear_area(25, 1, 25, 80, attrText);
    write_screen(text, 25, 1, attrBar);
    locate(2, 1);
}

// The entry's lines as one block: the entry line (in Uploads.tmp a held entry's "/" in
// column 23 becomes a blank, as does a released entry's in its DIRxx file), the
// continuation lines, and a blank line after them when there are any.
std::string entryBlock(const UploadEntry& entry, bool heldForm) {
    const std::string& line = entry.line;
    std::string block = heldForm ? line.substr(0, 22) + " " + line.substr(23) : line;
    block += "\r\n";
    for (const std::string& continuation : entry.continuations) block += continuation + "\r\n";
    if (!entry.continuations.empty()) block += " \r\n";
    return block;
}

void keepUnfiled(const std::vector<int>& unfiled, MoveResults& results) {
    for (int number : unfiled) results.kept.push_back(uploadEntry(number));
}

void fileInto(int fileNumber, const std::string& path, const UploadEntry& entry, bool heldForm,
              MoveResults& results) {
    std::vector<int> unfiled;
    if (!fileBlock(fileNumber, path, entryBlock(entry, heldForm), entry.number, unfiled))
        results.kept.push_back(entry);
    keepUnfiled(unfiled, results);
}

// An entry set aside is written to Uploads.tmp as it stood.
void setAside(const UploadEntry& entry, const std::string& reason, MoveResults& results) {
    results.setAside.push_back({entry, reason});
    fileInto(tmpFile, uploadsTmpPath(), entry, false, results);
}

char driveOf(const std::string& path) {
    char c = path.empty() ? '\0' : path[0];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Until the target directory can be entered the dialog offers a shell to make it. Returns
// false when it cannot be entered at all: a name too long for the file operations, or no
// input left for the dialog.
bool enterTargetDirectory(const std::string& targetPath) {
    std::string directory = targetPath.substr(0, targetPath.size() - 1);
    for (;;) {
        change_directory(directory);
        if (!error_pending()) return true;
        if (tool_error_number() == tool_name_too_long) return false;
        if (missingDirectoryDialog(targetPath) == DialogOutcome::inputEnded) return false;
    }
}

// Copies across drives, never over a file already there; the source goes only once its
// copy is complete. The tool error number of the failure, 0 when the file was moved.
int copyAndDelete(const std::string& source, const std::string& destination) {
    if (file_exists(destination) != 0) return tool_file_exists;
    std::string buffer(16384, ' ');
    int stage = 0;
    copy_file(source, destination, buffer, stage);
    if (error_pending()) return tool_error_number();
    if (stage != 2) return unnumberedFailure;
    delete_file(source);
    return 0;
}

// Whether the two files hold the same bytes.
bool sameContents(const std::string& first, const std::string& second) {
    close_files({compareFile, compareOther});
    open_file(first, compareFile, 0, mode_input);
    bool same = file_error_code() == 0;
    open_file(second, compareOther, 0, mode_input);
    same = same && file_error_code() == 0 && file_length(compareFile) == file_length(compareOther);
    std::string a, b;
    for (std::int32_t left = same ? file_length(compareFile) : 0; same && left > 0;) {
        const std::int32_t piece = std::min<std::int32_t>(left, 65536);
        a.assign(static_cast<std::size_t>(piece), ' ');
        b.assign(static_cast<std::size_t>(piece), ' ');
        read_bytes(compareFile, a);
        same = file_error_code() == 0;
        read_bytes(compareOther, b);
        same = same && file_error_code() == 0 && a == b;
        left -= piece;
    }
    close_files({compareFile});
    close_files({compareOther});
    return same;
}

// A file in the target of an entry the stopped run planned: that run moved the upload
// there when its source is gone, or copied it without getting to delete the source when
// the source holds the same bytes. A file of other bytes was there before; the upload
// stays.
int finishStoppedMove(const std::string& source, const std::string& destination) {
    if (name_taken(source) == 0) return 0;
    if (plain_file(source) == 0) return notPlainFile;
    if (!sameContents(source, destination)) return tool_file_exists;
    delete_file(source);
    return error_pending() ? tool_error_number() : 0;
}

// A rename on the same drive, a copy and delete across drives; only a plain file is moved
// (never what a link names). The failure, 0 when the file was moved.
int moveFile(const PlannedEntry& planned, const std::string& name) {
    const std::string source = planned.uploadDir + name;
    const std::string destination = planned.targetPath + name;
    if (planned.stoppedRun && planned.firstToDestination && name_taken(destination) != 0)
        return finishStoppedMove(source, destination);
    if (plain_file(source) == 0) return name_taken(source) != 0 ? notPlainFile : tool_file_not_found;
    if (driveOf(planned.uploadDir) != driveOf(planned.targetPath)) return copyAndDelete(source, destination);
    // The rename never replaces a file: an existing one gives tool error 58.
    rename_file(source, destination);
    if (!error_pending()) return 0;
    // Two drive letters on separate host file systems cannot rename: copy instead.
    if (tool_error_number() == tool_not_same_drive) return copyAndDelete(source, destination);
    return tool_error_number();
}

std::string unmovedReason(int failure) {
    if (failure == tool_file_not_found) return "file missing in upload directory";
    if (failure == tool_file_exists) return "already in target directory";
    if (failure == notPlainFile) return "not a plain file";
    return "could not be moved";
}

void moveEntry(const PlannedEntry& planned, const UploadEntry& entry, MoveResults& results) {
    const std::string name = fileNameOf(entry.line);
    if (!isPlainName(name)) return setAside(entry, "not a plain file name", results);
    if (planned.dirFile.empty()) return setAside(entry, "no such target in this control directory", results);
    if (planned.targetPath.size() + name.size() > pathLimit) return setAside(entry, "target path too long", results);
    if (!enterTargetDirectory(planned.targetPath)) return setAside(entry, "target directory missing", results);
    const int failure = moveFile(planned, name);
    if (failure != 0) return setAside(entry, unmovedReason(failure), results);
    // An entry the sysop released files without its "/".
    fileInto(dirFile, planned.dirFile, entry, isHeldLine(entry.line), results);
}

void processEntry(const PlannedEntry& planned, MoveResults& results) {
    const UploadEntry entry = uploadEntry(planned.number);
    locate(14, 10);
    print_line("Processing: \x1b[1;37;41m" + entry.line.substr(0, 12) + "     ");
    if (planned.held)
        fileInto(tmpFile, uploadsTmpPath(), entry, true, results);
    else
        moveEntry(planned, entry, results);
}

void backUpListing() {
    const std::string& bbsDir = sortdesk.config.bbsDir;
    std::string buffer(8192, ' ');
    int stage = 0;
    copy_file(bbsDir + "\\uploads", bbsDir + "\\uploads.bac", buffer, stage);
}

// Rows 16 to 23 list what was not moved or not filed.
void reportRow(int row, const std::string& text) {
    locate(row, 10);
    print_line(text + "\x1b[K");
}

void reportUnmovedEntries(const MoveResults& results, ListingEnd listing) {
    int row = 16;
    int lastRow = results.kept.empty() ? 23 : 22;
    print_text(ansiWhite);
    if (!results.setAside.empty()) reportRow(row++, "Not moved, set aside in Uploads.tmp:");
    int count = static_cast<int>(results.setAside.size());
    for (int i = 0; i < count; ++i) {
        if (row == lastRow && i + 1 < count) {
            reportRow(row++, "  ... and " + number_text(count - i) + " more");
            break;
        }
        const SetAside& item = results.setAside[static_cast<std::size_t>(i)];
        std::string name = fileNameOf(item.entry.line);
        name.resize(14, ' ');
        reportRow(row++, "  " + name + item.reason);
    }
    if (results.kept.empty()) {
        if (listing == ListingEnd::notRewritten)
            reportRow(row, "UPLOADS could not be emptied: every entry was filed, empty it by hand");
        if (listing == ListingEnd::changedMeanwhile)
            reportRow(row, "UPLOADS changed during the run: left as it was, edit it by hand");
        return;
    }
    if (listing == ListingEnd::rewritten)
        reportRow(row, "Could not be filed, kept in UPLOADS: " +
                           number_text(static_cast<int>(results.kept.size())) + " entries");
    else if (listing == ListingEnd::notRewritten)
        reportRow(row, "Could not be filed, and UPLOADS could not be rewritten: left as it was");
    else
        reportRow(row, "Could not be filed, and UPLOADS changed during the run: left as it was");
}

}  // namespace

void moveUploads() {
    const std::string& bbsDir = sortdesk.config.bbsDir;
    MoveResults results;
    // From here on a stop signal lets the phase finish, as a hang-up does.
    finish_when_stopped();
    showStatusMessage("Moving all files as directed. Please wait");
    enterBbsDir();
    const MovePlan plan = planMoves();
    writeJournal(plan);
    backUpListing();
    startFiling(plan.outputs);
    for (const PlannedEntry& planned : plan.entries) processEntry(planned, results);
    endFiling();
    locate(14, 10);
    print_line("Sortdesk has completed its work!");
    close_files({tmpFile, dirFile});
    enterBbsDir();
    if (file_exists(bbsDir + "\\uploads.dat")) delete_files(bbsDir + "\\uploads.dat");
    std::stable_sort(results.kept.begin(), results.kept.end(),
                     [](const UploadEntry& a, const UploadEntry& b) { return a.number < b.number; });
    const ListingEnd listing = rewriteListing(results.kept);
    // While the listing still holds the entries, the journal stays for the next run.
    if (listing == ListingEnd::rewritten) removeJournal();
    reportUnmovedEntries(results, listing);
    enterBbsDir();
    pressEnterPrompt();
    change_directory(bbsDir);
    close_files();
    storeRelease();
    closingScreen();
}

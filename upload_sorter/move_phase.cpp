// The move phase: every uploaded file goes to its target directory (a rename on the
// same drive, a copy and delete across drives), every description to its DIRxx file,
// held entries to Uploads.tmp; then the listing is backed up and emptied.
//
// An entry whose file cannot be moved is set aside like a held one (its file stays, its
// lines go to Uploads.tmp) and is listed at the end; an entry whose lines could not be
// written anywhere stays in UPLOADS, so no description is ever lost.
#include "sortdesk.h"

#include "dosfiles.h"
#include "line_store.h"
#include "screen.h"

#include <vector>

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
// A copy that stopped without a tool error number.
inline constexpr int unnumberedFailure = -1;

void showStatusMessage(const std::string& text) {
    clear_area(25, 1, 25, 80, attrText);
    write_screen(text, 25, 1, attrBar);
    locate(2, 1);
}

std::string fileNameOf(const std::string& line) {
    std::string name = line.substr(0, 12);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The listing is outside input: only a plain name is ever handed to the file operations.
bool isPlainName(const std::string& name) {
    if (name.empty() || name.find_first_not_of('.') == std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?') return false;
    return true;
}

// One piece of text into an open file, with or without a line end; false when it did
// not reach the file.
bool printTo(int fileNumber, const std::string& text, bool lineEnd = true) {
    select_output(fileNumber);
    if (lineEnd)
        print_line(text);
    else
        print_text(text);
    return file_error_code() == 0;
}

bool printLines(int fileNumber, const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (!printTo(fileNumber, line)) return false;
    return true;
}

// The continuation lines as Uploads.tmp and the DIRxx files take them: closed by a blank
// line when there are any.
std::vector<std::string> filedContinuations(const UploadEntry& entry) {
    std::vector<std::string> lines = entry.continuations;
    if (!lines.empty()) lines.push_back(" ");
    return lines;
}

bool closeFile(int fileNumber) {
    close_files({fileNumber});
    return file_error_code() == 0;
}

// The Uploads.tmp form: a held entry's "/" in column 23 becomes a blank. An entry set
// aside is written as it stood.
bool appendToUploadsTmp(const UploadEntry& entry) {
    const std::string& line = entry.line;
    close_files({tmpFile});
    open_file(sortdesk.config.bbsDir + "\\Uploads.tmp", tmpFile, 0, mode_append);
    if (file_error_code() != 0) return false;
    bool written = entry.held ? printTo(tmpFile, line.substr(0, 22), false) && printTo(tmpFile, " ", false) &&
                                    printTo(tmpFile, line.substr(23))
                              : printTo(tmpFile, line);
    written = written && printLines(tmpFile, filedContinuations(entry));
    end_output();
    return closeFile(tmpFile) && written;
}

bool appendToDirFile(const UploadEntry& entry) {
    close_files({dirFile});
    open_file(sortdesk.control.dirFilePrefix + number_text(entry.assignment.dirNumber), dirFile, 0, mode_append);
    if (file_error_code() != 0) return false;
    std::vector<std::string> lines{entry.line};
    for (std::string& line : filedContinuations(entry)) lines.push_back(line);
    bool written = printLines(dirFile, lines);
    end_output();
    return closeFile(dirFile) && written;
}

void holdEntry(const UploadEntry& entry, MoveResults& results) {
    if (!appendToUploadsTmp(entry)) results.kept.push_back(entry);
}

void setAside(const UploadEntry& entry, const std::string& reason, MoveResults& results) {
    results.setAside.push_back({entry, reason});
    holdEntry(entry, results);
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

// A rename on the same drive, a copy and delete across drives. The tool error number of
// the failure, 0 when the file was moved.
int moveFile(const std::string& name, const std::string& targetPath) {
    const std::string source = sortdesk.control.uploadDir + name;
    const std::string destination = targetPath + name;
    if (driveOf(sortdesk.control.uploadDir) != driveOf(targetPath)) return copyAndDelete(source, destination);
    // The rename never replaces a file: an existing one gives tool error 58.
    rename_file(source, destination);
    if (!error_pending()) return 0;
    // Two drive letters on separate host file systems cannot rename: copy instead.
    if (tool_error_number() == tool_not_same_drive) return copyAndDelete(source, destination);
    return tool_error_number();
}

std::string unmovedReason(int toolError) {
    if (toolError == tool_file_not_found) return "file missing in upload directory";
    if (toolError == tool_file_exists) return "already in target directory";
    return "could not be moved";
}

void moveEntry(const UploadEntry& entry, MoveResults& results) {
    const std::string name = fileNameOf(entry.line);
    const std::string targetPath = targetPathOf(entry.assignment.target);
    if (!isPlainName(name)) return setAside(entry, "not a plain file name", results);
    if (targetPath.empty() || entry.assignment.dirNumber < 1)
        return setAside(entry, "no such target in this control directory", results);
    if (!enterTargetDirectory(targetPath)) return setAside(entry, "target directory missing", results);
    const int failure = moveFile(name, targetPath);
    if (failure != 0) return setAside(entry, unmovedReason(failure), results);
    if (!appendToDirFile(entry)) results.kept.push_back(entry);
}

void processEntry(const UploadEntry& entry, MoveResults& results) {
    locate(14, 10);
    print_text("Processing: \x1b[1;37;41m");
    print_text(entry.line.substr(0, 12));
    print_line("     ");
    if (entry.held)
        holdEntry(entry, results);
    else
        moveEntry(entry, results);
    close_files({tmpFile});
}

void backUpListing() {
    const std::string& bbsDir = sortdesk.config.bbsDir;
    std::string buffer(8192, ' ');
    int stage = 0;
    copy_file(bbsDir + "\\uploads", bbsDir + "\\uploads.bac", buffer, stage);
}

// The entries kept, as they stood in the listing, written in full before they replace it.
bool writeKeptListing(const std::vector<UploadEntry>& kept) {
    const std::string& bbsDir = sortdesk.config.bbsDir;
    std::string staged = bbsDir + "\\UPLOADS.NEW";
    close_files({tmpFile});
    open_file(staged, tmpFile, 0, mode_output);
    if (file_error_code() != 0) return false;
    bool written = true;
    for (const UploadEntry& entry : kept)
        written = written && printTo(tmpFile, entry.line) && printLines(tmpFile, entry.continuations);
    end_output();
    written = closeFile(tmpFile) && written;
    if (written) replace_file(staged, bbsDir + "\\UPLOADS");
    if (!written || error_pending()) {
        delete_file(staged);
        return false;
    }
    return true;
}

// False when UPLOADS could not be emptied (read-only, disk full).
bool emptyListing() {
    close_files({tmpFile});
    open_file(sortdesk.config.bbsDir + "\\UPLOADS", tmpFile, 0, mode_output);
    if (file_error_code() != 0) return false;
    bool written = printLines(tmpFile, {" "});
    return closeFile(tmpFile) && written;
}

// Rows 16 to 23 list what was not moved or not filed.
void reportRow(int row, const std::string& text) {
    locate(row, 10);
    print_line(text + "\x1b[K");
}

void reportUnmovedEntries(const MoveResults& results, bool listingWritten) {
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
        if (!listingWritten) reportRow(row, "UPLOADS could not be emptied: every entry was filed, empty it by hand");
        return;
    }
    if (listingWritten)
        reportRow(row, "Could not be filed, kept in UPLOADS: " +
                           number_text(static_cast<int>(results.kept.size())) + " entries");
    else
        reportRow(row, "Could not be filed, and UPLOADS could not be rewritten: left as it was");
}

}  // namespace

void moveUploads() {
    const std::string& bbsDir = sortdesk.config.bbsDir;
    MoveResults results;
    showStatusMessage("Moving all files as directed. Please wait");
    enterBbsDir();
    backUpListing();
    for (int number = 1; number <= sortdesk.listing.entryCount; ++number) processEntry(uploadEntry(number), results);
    locate(14, 10);
    print_line("Sortdesk has completed its work!");
    close_files({tmpFile, dirFile});
    enterBbsDir();
    if (file_exists(bbsDir + "\\uploads.dat")) delete_files(bbsDir + "\\uploads.dat");
    bool listingWritten = results.kept.empty() ? emptyListing() : writeKeptListing(results.kept);
    reportUnmovedEntries(results, listingWritten);
    enterBbsDir();
    pressEnterPrompt();
    change_directory(bbsDir);
    close_files();
    storeRelease();
    closingScreen();
}

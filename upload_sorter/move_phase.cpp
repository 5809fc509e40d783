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

#include "browse.h"

#include <vector>

namespace {

struct SetAside {
    int entry;
    std::string reason;
};

std::vector<SetAside> setAsideEntries;   // not moved, lines appended to Uploads.tmp
std::vector<int> keptEntries;            // lines not written anywhere: they stay in UPLOADS

inline constexpr int tmpFile = 1, dirFile = 4;
int moveFailure = 0;   // the tool error number of a move that failed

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

bool isHeld(const std::string& line) { return line.size() >= 23 && line[22] == '/'; }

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

std::vector<std::string> continuationsOf(int entry) {
    std::vector<std::string> lines;
    for (int k = 1; k <= entryContinuations[entry]; ++k) lines.push_back(continuationLine(entry, k));
    if (!lines.empty()) lines.push_back(" ");
    return lines;
}

bool closeFile(int fileNumber) {
    close_files({fileNumber});
    return file_error_code() == 0;
}

// The Uploads.tmp form: a held entry's "/" in column 23 becomes a blank. An entry set
// aside is written as it stood.
bool appendToUploadsTmp(int entry) {
    std::string line = entryLine(entry);
    close_files({tmpFile});
    open_file(bbsDir + "\\Uploads.tmp", tmpFile, 0, mode_append);
    if (file_error_code() != 0) return false;
    bool written = isHeld(line) ? printTo(tmpFile, line.substr(0, 22), false) && printTo(tmpFile, " ", false) &&
                                      printTo(tmpFile, line.substr(23))
                                : printTo(tmpFile, line);
    written = written && printLines(tmpFile, continuationsOf(entry));
    end_output();
    return closeFile(tmpFile) && written;
}

bool appendToDirFile(int entry) {
    close_files({dirFile});
    open_file(control.dirFilePrefix + number_text(entryDirNumberOf(entry)), dirFile, 0, mode_append);
    if (file_error_code() != 0) return false;
    std::vector<std::string> lines{entryLine(entry)};
    for (std::string& line : continuationsOf(entry)) lines.push_back(line);
    bool written = printLines(dirFile, lines);
    end_output();
    return closeFile(dirFile) && written;
}

void holdEntry(int entry) {
    if (!appendToUploadsTmp(entry)) keptEntries.push_back(entry);
}

void setAside(int entry, const std::string& reason) {
    setAsideEntries.push_back({entry, reason});
    holdEntry(entry);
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
        if (tool_error_number() == 64) return false;
        missingDirectoryDialog(targetPath);
        if (lastKey == 0 && input_ended()) return false;
    }
}

// Copies across drives, never over a file already there; the source goes only once its
// copy is complete.
bool copyAndDelete(const std::string& source, const std::string& destination) {
    if (file_exists(destination) != 0) {
        moveFailure = 58;
        return false;
    }
    std::string buffer(16384, ' ');
    int stage = 0;
    copy_file(source, destination, buffer, stage);
    if (error_pending() || stage != 2) {
        moveFailure = tool_error_number();
        return false;
    }
    delete_file(source);
    return true;
}

std::string unmovedReason(int toolError) {
    if (toolError == 53) return "file missing in upload directory";
    if (toolError == 58) return "already in target directory";
    return "could not be moved";
}

void moveEntry(int entry) {
    std::string line = entryLine(entry);
    std::string name = fileNameOf(line);
    std::string targetPath = targetPathOf(entryTargetOf(entry));
    if (!isPlainName(name)) return setAside(entry, "not a plain file name");
    if (targetPath.empty() || entryDirNumberOf(entry) < 1)
        return setAside(entry, "no such target in this control directory");
    if (!enterTargetDirectory(targetPath)) return setAside(entry, "target directory missing");
    std::string source = control.uploadDir + name;
    std::string destination = targetPath + name;
    bool moved;
    moveFailure = 0;
    if (driveOf(control.uploadDir) == driveOf(targetPath)) {
        // The rename never replaces a file: an existing one gives tool error 58.
        rename_file(source, destination);
        moved = !error_pending();
        if (!moved) moveFailure = tool_error_number();
        // Two drive letters on separate host file systems cannot rename: copy instead.
        if (moveFailure == 74) moved = copyAndDelete(source, destination);
    } else {
        moved = copyAndDelete(source, destination);
    }
    if (!moved) return setAside(entry, unmovedReason(moveFailure));
    if (!appendToDirFile(entry)) keptEntries.push_back(entry);
}

void processEntry(int entry) {
    std::string line = entryLine(entry);
    locate(14, 10);
    print_text("Processing: \x1b[1;37;41m");
    print_text(line.substr(0, 12));
    print_line("     ");
    if (isHeld(line))
        holdEntry(entry);
    else
        moveEntry(entry);
    close_files({tmpFile});
}

void backUpListing() {
    std::string buffer(8192, ' ');
    int stage = 0;
    copy_file(bbsDir + "\\uploads", bbsDir + "\\uploads.bac", buffer, stage);
}

// The entries kept, as they stood in the listing, written in full before they replace it.
bool writeKeptListing() {
    std::string staged = bbsDir + "\\UPLOADS.NEW";
    close_files({tmpFile});
    open_file(staged, tmpFile, 0, mode_output);
    if (file_error_code() != 0) return false;
    bool written = true;
    for (int entry : keptEntries) {
        std::vector<std::string> lines{entryLine(entry)};
        for (int k = 1; k <= entryContinuations[entry]; ++k) lines.push_back(continuationLine(entry, k));
        written = written && printLines(tmpFile, lines);
    }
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
    open_file(bbsDir + "\\UPLOADS", tmpFile, 0, mode_output);
    if (file_error_code() != 0) return false;
    bool written = printLines(tmpFile, {" "});
    return closeFile(tmpFile) && written;
}

// Rows 16 to 23 list what was not moved or not filed.
void reportRow(int row, const std::string& text) {
    locate(row, 10);
    print_line(text + "\x1b[K");
}

void reportUnmovedEntries(bool listingWritten) {
    int row = 16;
    int lastRow = keptEntries.empty() ? 23 : 22;
    print_text(ansiWhite);
    if (!setAsideEntries.empty()) reportRow(row++, "Not moved, set aside in Uploads.tmp:");
    int count = static_cast<int>(setAsideEntries.size());
    for (int i = 0; i < count; ++i) {
        if (row == lastRow && i + 1 < count) {
            reportRow(row++, "  ... and " + number_text(count - i) + " more");
            break;
        }
        std::string name = fileNameOf(entryLine(setAsideEntries[i].entry));
        name.resize(14, ' ');
        reportRow(row++, "  " + name + setAsideEntries[i].reason);
    }
    if (keptEntries.empty()) {
        if (!listingWritten) reportRow(row, "UPLOADS could not be emptied: every entry was filed, empty it by hand");
        return;
    }
    if (listingWritten)
        reportRow(row, "Could not be filed, kept in UPLOADS: " + number_text(static_cast<int>(keptEntries.size())) +
                           " entries");
    else
        reportRow(row, "Could not be filed, and UPLOADS could not be rewritten: left as it was");
}

}  // namespace

void moveUploads() {
    showStatusMessage("Moving all files as directed. Please wait");
    enterBbsDir();
    backUpListing();
    for (int entry = 1; entry <= entryCount; ++entry) processEntry(entry);
    locate(14, 10);
    print_line("Sortdesk has completed its work!");
    close_files({tmpFile, dirFile});
    enterBbsDir();
    if (file_exists(bbsDir + "\\uploads.dat")) delete_files(bbsDir + "\\uploads.dat");
    bool listingWritten = keptEntries.empty() ? emptyListing() : writeKeptListing();
    reportUnmovedEntries(listingWritten);
    enterBbsDir();
    pressEnterPrompt();
    change_directory(bbsDir);
    close_files();
    storeRelease();
    closingScreen();
}

// The entry browser: the help screen, then one entry at a time on rows 10 to 20, where
// the sysop looks through the control and download directories, accepts the entry with
// ESC (DIRxx number, then target directory), goes back with "-" or quits.
#include "sortdesk.h"

#include "dosfiles.h"
#include "line_store.h"
#include "screen.h"

#include "browse.h"
#include "vetting.h"

namespace {

const char* const helpRows[] = {
    "   This Utility is provided to assist in properly distributing newly",
    "   uploaded files to the various Control and Download directories. ",
    "   Each file listing in the `UPLOADS' directory listing file will be",
    "   presented to you. You can Page thru the file directory listings",
    "   with the up/down arrow keys and the Control directories with the",
    "   RIGHT/LEFT arrow keys to select the proper directory for each file.",
    "   Enter the DIR # for each selection.",
};

// The keys that act on the entry shown, below the help text in its colours.
const char* const keyHelpRows[] = {
    "   On each entry:  <V> View the upload",
    "                   </> Hold the entry (set aside, its file left), or release it",
    "                   <D> Its FILE_ID.DIZ as the description; again: the caller's",
    "                   <E> Edit the description, line by line; <ESC> ends the edit",
    "   Uploads not in the listing come after the listed entries.",
};

const std::string browserKeys =
    "\x18\x19 Change DL Dir \xB3 \x1A\x1B Change CTRL Dir \xB3 <-> Back \xB3 <ESC> Target Dir \xB3 <Q>uit ";

// The input has ended while the DIRxx field was edited: nothing is moved or written.
[[noreturn]] void quitWithoutMoving() {
    storeRelease();
    closingScreen();
}

std::string controlFileName(int index) {
    const std::vector<std::string>& files = sortdesk.config.controlFiles;
    if (index < 0 || index >= static_cast<int>(files.size())) return "";
    return files[static_cast<std::size_t>(index)];
}

void showHelpScreen() {
    pressEnterPrompt();
    clear_area(2, 1, 25, 80, attrText);
    for (int i = 0; i < 7; ++i) write_screen(helpRows[i], 10 + i, 1, attrValue);
    for (int i = 0; i < 5; ++i) write_screen(keyHelpRows[i], 18 + i, 1, attrValue);
    measureDriveSpace();
    readBoard();
    startVetting();
    // The checks start while the sysop reads the help.
    pressEnterPrompt(true);
    print_text("\x1b[3H");
    locate(omit, omit, 0);
}

// The entry line and its first ten continuation lines, from column 34.
void showEntry(const UploadEntry& entry) {
    clear_area(10, 1, 22, 80, attrText);
    write_screen(shownEntryLine(entry), 10, 1, -1);
    const std::size_t shown = entry.continuations.size() < 10 ? entry.continuations.size() : 10;
    for (std::size_t k = 1; k <= shown; ++k) {
        const std::string& line = entry.continuations[k - 1];
        if (line.size() > 33) write_screen(line.substr(33), 10 + static_cast<int>(k), 34, -1);
    }
}

void showEntryScreen(const UploadEntry& entry) {
    clear_area(5, 1, 18, 80, attrText);
    // Row 3 is blanked first: a shorter status ("9 of 10") leaves nothing of a longer one.
    clear_area(3, 1, 3, 80, attrText);
    write_screen("Processing " + number_text(entry.number) + " of " + number_text(offeredCount()) + " files", 3, 26,
                 attrBar);
    showKeyBar(browserKeys);
    showEntry(entry);
    sortdesk.currentDownload = 1;
    // Rows 5 and 6 erased, then the headings: one print.
    print_line(std::string("\x1b[5;1H") + ansiRed + "\x1b[K\x1b[6;1H" + ansiWhite + "\x1b[K" +
               "\x1b[7H\x1b[K\x1b[8H\x1b[K\x1b[5H       " + ansiHeading + "Current Control Directory\x1b[5;47H" +
               ansiHeading + "Directories Available\x1b[44m\x1b[K");
}

// "Already on board: " and the directory on row 9, which the browser leaves free,
// cut to fit the row.
void showBoardHint(const UploadEntry& entry) {
    const BoardMatch match = boardMatch(entry);
    if (match.directory.empty()) return;
    const std::string label = "Already on board: ", sameSize = match.sameSize ? " (same size)" : "";
    const std::string directory = upperCase(match.directory).substr(0, 80 - label.size() - sameSize.size());
    write_screen(label, 9, 1, attrText);
    write_screen(directory, 9, 1 + static_cast<int>(label.size()), attrValue);
    write_screen(sameSize, 9, 1 + static_cast<int>(label.size() + directory.size()), attrText);
}

// An upload nobody listed is marked on row 3, right of the longest status text.
void showUnlistedMark(const UploadEntry& entry) {
    clear_area(3, 60, 3, 80, attrText);
    if (entry.unlisted) write_screen("not in the listing", 3, 60, attrBar);
}

// A note on row 23 (why a key did nothing), until the next key.
bool noteShown = false;

void showNote(const std::string& text) {
    write_screen(text.substr(0, 80 - 12 + 1), 23, 12, attrBar);
    noteShown = true;
}

void clearNote() {
    if (noteShown) clear_area(23, 1, 23, 80, attrText);
    noteShown = false;
}

// The entry again after its description changed.
void showChangedEntry(UploadEntry& entry) {
    entry = uploadEntry(entry.number);
    showEntry(entry);
}

// Row 6: the control directory in columns 8 to 46, the download directory in columns 47
// to 80, each part blanked to its end (a longer name shown before leaves nothing) and
// its name cut to fit.
void showDirectoriesRow() {
    const std::string blanks(80, ' ');
    std::string t = number_text(sortdesk.currentControl + 1) + ": ";
    write_screen(fitBetween(t + blanks, 8, 46), 6, 8, attrText);
    const int controlColumn = 8 + static_cast<int>(t.size());
    write_screen(fitBetween(upperCase(controlFileName(sortdesk.currentControl)), controlColumn, 46), 6, controlColumn,
                 attrValue);
    std::string d = number_text(sortdesk.currentDownload) + ":";
    write_screen(fitBetween(d + blanks, 47, 80), 6, 47, attrText);
    const int downloadColumn = 48 + static_cast<int>(d.size());
    write_screen(fitBetween(downloadNameOf(sortdesk.currentDownload), downloadColumn, 80), 6, downloadColumn, attrValue);
}

// The DIRxx question on row 22: the number accepted, or 0 when none can be accepted
// because the control directory has no download directories (the entry stays shown).
int askDirNumber() {
    const int downloadCount = sortdesk.control.downloadCount;
    std::string prompt = "Choose DIRxx file to move this entry's description to (1-" +
                         number_text(downloadCount) + "): ";
    // The prompt ends at the field's column: its 4 blanks follow in the same print.
    print_text(std::string("\x1b[22H\x1b[K") + ansiBlue + ansiWhite + prompt + "    ");
    int column = static_cast<int>(prompt.size()) + 1;
    for (bool again = false;; again = true) {
        if (again) {
            locate(22, column);
            print_text("    ");
        }
        locate(22, column);
        std::string field = "   ";
        edit_in_place(field, attrBar);
        std::int32_t number = number_value(field);
        if (number >= 1 && number <= downloadCount) {
            locate(omit, omit, 0);
            print_text(std::string(ansiBlue) + "\x1b[22H\x1b[K");
            return number;
        }
        if (input_ended()) quitWithoutMoving();
        play_effect(6);
        if (downloadCount < 1) {
            locate(omit, omit, 0);
            print_text(std::string(ansiBlue) + "\x1b[22H\x1b[K");
            return 0;
        }
    }
}

// Returns only when the answer is not Y or y. (waitKey and readKeyChar end the run
// themselves when the input ends.)
void askQuit() {
    write_screen("Quit!  No items will be processed. Are you Sure (Y/N)", 23, 12, attrBar);
    locate(omit, omit, 0);
    std::string answer = readKeyChar();
    if (answer == "Y" || answer == "y") {
        storeRelease();
        print_line("\x1b[1;37;40m");
        closingScreen();
    }
    locate(23, 12);
    print_line("\x1b[K");
}

void switchControl(int step) {
    const int controlCount = sortdesk.config.controlCount;
    if (controlCount < 1) return;   // no control directory file to switch to
    int next = sortdesk.currentControl + step;
    if (next >= controlCount) next = 0;
    if (next < 0) next = controlCount - 1;
    sortdesk.currentControl = static_cast<std::int16_t>(next);
    loadControlDirectory();
}

// Down and Up step through the download directories.
void stepDownload(int step) {
    sortdesk.currentDownload = stepRound(sortdesk.currentDownload, sortdesk.control.downloadCount, step);
}

// What the sysop did with the entry shown.
enum class EntryChoice { accepted, back };

// The key loop of one entry: ESC asks for the DIRxx number and the target (the entry's
// assignment), "-" goes back one entry (not from the first).
EntryChoice browseEntry(UploadEntry& entry) {
    for (;;) {
        showDirectoriesRow();
        const int key = waitKeyOrFindings(entry.number);
        if (key == key_none) {
            showChecks(entry);   // a finding came (the scanner's may have held the entry)
            continue;
        }
        clearNote();
        if (key == '/') {
            holdEntry(entry.number, !entryHeld(entry.number));
            showChecks(entry);
            continue;
        }
        if (key == folded_esc) {
            const int dirNumber = askDirNumber();
            if (dirNumber == 0) continue;
            assignEntry(entry.number, pickTargetDirectory(dirNumber));
            return EntryChoice::accepted;
        }
        switch (key) {
        case '-':
            if (entry.number > 1) return EntryChoice::back;
            break;
        case 'Q':
        case 'q': askQuit(); break;
        case folded_right: switchControl(1); break;
        case folded_left: switchControl(-1); break;
        case folded_down: stepDownload(-1); break;
        case folded_up: stepDownload(1); break;
        case 'V':
        case 'v':
            viewUpload(entry);
            showChecks(entry);   // what the checks found meanwhile
            break;
        case 'D':
        case 'd': {
            const std::string problem = toggleDizDescription(entry.number);
            if (problem.empty()) {
                showChangedEntry(entry);
            } else {
                play_effect(6);
                showNote(problem);
            }
            break;
        }
        case 'E':
        case 'e':
            editDescription(entry.number);
            showChangedEntry(entry);
            showKeyBar(browserKeys);
            break;
        default: break;
        }
    }
}

}  // namespace

std::string downloadNameOf(int n) {
    const std::vector<std::string>& names = sortdesk.control.downloadNames;
    if (n < 1 || n >= static_cast<int>(names.size())) return "";
    return names[static_cast<std::size_t>(n)];
}

void browseEntries() {
    showHelpScreen();
    int current = 1;
    while (current <= offeredCount()) {
        lookForUnlistedDescription(current);
        UploadEntry entry = uploadEntry(current);
        showEntryScreen(entry);
        showBoardHint(entry);
        showUnlistedMark(entry);
        lookAtUpload(entry.number);
        showChecks(entry);
        current += browseEntry(entry) == EntryChoice::accepted ? 1 : -1;
    }
    finishVetting();
    moveUploads();
}

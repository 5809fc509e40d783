// The entry browser: the help screen, then one entry at a time on rows 10 to 20, where
// the sysop looks through the control and download directories, accepts the entry with
// ESC (DIRxx number, then target directory), goes back with "-" or quits.
#include "sortdesk.h"

#include "dosfiles.h"
#include "line_store.h"
#include "screen.h"

#include "browse.h"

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

const std::string browserKeys =
    "\x18\x19 Change DL Dir \xB3 \x1A\x1B Change CTRL Dir \xB3 <-> Back \xB3 <ESC> Target Dir \xB3 <Q>uit ";

inline constexpr int keyEsc = 27, keyBack = 45, keyQuit = 81, keyQuitLower = 113;
inline constexpr int keyRight = 77, keyLeft = 75, keyDown = 80, keyUp = 72;

// The input has ended while the DIRxx field was edited: nothing is moved or written.
[[noreturn]] void quitWithoutMoving() {
    storeRelease();
    closingScreen();
}

std::string controlFileName(int index) {
    if (index < 0 || index >= static_cast<int>(controlFiles.size())) return "";
    return controlFiles[index];
}

void showHelpScreen() {
    pressEnterPrompt();
    clear_area(2, 1, 25, 80, attrText);
    for (int i = 0; i < 7; ++i) write_screen(helpRows[i], 10 + i, 1, attrValue);
    measureDriveSpace();
    pressEnterPrompt();
    print_text("\x1b[3H");
    locate(omit, omit, 0);
}

void showEntry() {
    clear_area(10, 1, 22, 80, attrText);
    write_screen(entryLine(currentEntry), 10, 1, -1);
    int shown = entryContinuations[currentEntry] < 10 ? entryContinuations[currentEntry] : 10;
    for (int k = 1; k <= shown; ++k) {
        std::string line = continuationLine(currentEntry, k);
        if (line.size() > 33) write_screen(line.substr(33), 10 + k, 34, -1);
    }
}

void showEntryScreen() {
    write_screen(std::string(1120, ' '), 5, 1, attrText);
    write_screen("Processing " + number_text(currentEntry) + " of " + number_text(entryCount) + " files",
                 3, 26, attrBar);
    showKeyBar(browserKeys);
    showEntry();
    print_text(std::string("\x1b[5;1H") + ansiRed + "\x1b[K\x1b[6;1H" + ansiWhite + "\x1b[K");
    currentDownload = 1;
    print_line(std::string("\x1b[7H\x1b[K\x1b[8H\x1b[K\x1b[5H       ") + ansiHeading +
               "Current Control Directory\x1b[5;47H" + ansiHeading + "Directories Available\x1b[44m\x1b[K");
}

void showDirectoriesRow() {
    std::string t = number_text(currentControl + 1) + ": ";
    write_screen(t + std::string(12, ' '), 6, 8, attrText);
    write_screen(upperCase(controlFileName(currentControl)), 6, 8 + static_cast<int>(t.size()), attrValue);
    std::string d = number_text(currentDownload) + ":";
    write_screen(d + std::string(26, ' '), 6, 47, attrText);
    write_screen(downloadNameOf(currentDownload), 6, 48 + static_cast<int>(d.size()), attrValue);
}

// The DIRxx question on row 22. Returns false when no number can be accepted because
// the control directory has no download directories: the entry stays shown.
bool askDirNumber() {
    std::string prompt = "Choose DIRxx file to move this entry's description to (1-" +
                         number_text(control.downloadCount) + "): ";
    print_text(std::string("\x1b[22H\x1b[K") + ansiBlue + ansiWhite + prompt);
    int column = static_cast<int>(prompt.size()) + 1;
    for (;;) {
        locate(22, column);
        print_text("    ");
        locate(22, column);
        std::string field = "   ";
        edit_in_place(field, attrBar);
        std::int32_t number = number_value(field);
        if (number >= 1 && number <= control.downloadCount) {
            locate(omit, omit, 0);
            setEntryDirNumber(currentEntry, number);
            print_text(std::string(ansiBlue) + "\x1b[22H\x1b[K");
            return true;
        }
        if (input_ended()) quitWithoutMoving();
        play_effect(6);
        if (control.downloadCount < 1) {
            locate(omit, omit, 0);
            print_text(std::string(ansiBlue) + "\x1b[22H\x1b[K");
            return false;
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
    if (controlCount < 1) return;   // no control directory file to switch to
    int next = currentControl + step;
    if (next >= controlCount) next = 0;
    if (next < 0) next = controlCount - 1;
    currentControl = static_cast<std::int16_t>(next);
    loadControlDirectory();
}

// The key loop of one entry; returns when the entry was accepted or the sysop went back
// one entry (currentEntry then names the entry to show).
void browseEntry() {
    lastKey = 0;
    for (;;) {
        if (lastKey == keyEsc) {
            if (askDirNumber()) {
                pickTargetDirectory();
                ++currentEntry;
                return;
            }
            lastKey = 0;
        }
        showDirectoriesRow();
        waitKey();
        switch (lastKey) {
        case keyBack:
            if (currentEntry > 1) {
                --currentEntry;
                return;
            }
            break;
        case keyQuit:
        case keyQuitLower:
            askQuit();
            lastKey = 0;
            break;
        case keyRight: switchControl(1); break;
        case keyLeft: switchControl(-1); break;
        case keyDown:
            currentDownload = currentDownload <= 1 ? control.downloadCount
                                                   : static_cast<std::int16_t>(currentDownload - 1);
            break;
        case keyUp:
            currentDownload = currentDownload >= control.downloadCount
                                  ? 1 : static_cast<std::int16_t>(currentDownload + 1);
            break;
        default: break;
        }
    }
}

}  // namespace

std::string downloadNameOf(int n) {
    if (n < 1 || n >= static_cast<int>(control.downloadNames.size())) return "";
    return control.downloadNames[n];
}

int entryDirNumberOf(int entry) {
    if (entry < 0 || entry >= static_cast<int>(entryDirNumber.size())) return 0;
    return entryDirNumber[entry];
}

int entryTargetOf(int entry) {
    if (entry < 0 || entry >= static_cast<int>(entryTarget.size())) return 0;
    return entryTarget[entry];
}

void setEntryDirNumber(int entry, int dirNumber) {
    if (entry < 0) return;
    if (entry >= static_cast<int>(entryDirNumber.size())) entryDirNumber.resize(entry + 1, 0);
    entryDirNumber[entry] = static_cast<std::int16_t>(dirNumber);
}

void setEntryTarget(int entry, int target) {
    if (entry < 0) return;
    if (entry >= static_cast<int>(entryTarget.size())) entryTarget.resize(entry + 1, 0);
    entryTarget[entry] = static_cast<std::int16_t>(target);
}

void browseEntries() {
    showHelpScreen();
    currentEntry = 1;
    while (currentEntry <= entryCount) {
        showEntryScreen();
        browseEntry();
    }
    moveUploads();
}

// The target directory picker: one target shown at a time on row 8, with the free space
// of its drive as measured before the first entry.
#include "sortdesk.h"

#include <algorithm>

#include "dosfiles.h"
#include "letter_case.h"
#include "screen.h"

#include "browse.h"

namespace {

// Free bytes by drive letter code, from 67 ("C") to the last drive measured: the full
// figure, not the 32-bit one, which stops at 2,147,483,647.
std::vector<std::int64_t> driveFreeSpace;
// Offset between a drive letter's code and its slot in driveFreeSpace: C (67) is slot 0, E (69)
// slot 2.
inline constexpr int firstMeasuredDrive = 67;

// Targets are numbered through both lists, downloads first: with 12 downloads and 3 extras, target
// 13 is the first extra.
int targetCount() { return sortdesk.control.downloadCount + sortdesk.control.extraCount; }

void setUpPickerScreen(int dirNumber) {
    showKeyBar("\x18\x19 to Change Target Dos Directory.  Press 'ENTER' to Select");
    sortdesk.currentDownload = 1;
    // The headings and the area name place themselves: one print.
    print_text(std::string("\x1b[5;5H\x1b[K") + ansiHeading + "Target Directory\x1b[44m      " + ansiHeading +
               "\x1b[5;55HSpace Available on Disk" + ansiHeading +
               "\x1b[7;27HDos Directories Available\x1b[6;1H\x1b[44m\x1b[K    " + ansiCyan +
               downloadNameOf(dirNumber) + "\x1b[44m");
    locate(5, 5, 0);
}

// Row 8 is blanked to its end, so no longer path shown before leaves its tail, and the
// path is cut to the row. The free space stands centred under its heading, or as far
// right as the row lets a figure longer than the heading stand.
void showTargetItem() {
    std::string number = number_text(sortdesk.currentDownload) + ": ";
    write_screen(fitBetween(number + std::string(80, ' '), 27, 80), 8, 27, attrText);
    std::string path = targetPathOf(sortdesk.currentDownload);
    const int pathColumn = 27 + static_cast<int>(number.size());
    write_screen(fitBetween(upperCase(path), pathColumn, 80), 8, pathColumn, attrValue);
    std::string free = freeSpaceText(path);
    print_text("\x1b[6;45H\x1b[K");
    const int length = static_cast<int>(free.size());
    write_screen(free, 6, std::min(55 + (23 - length) / 2, 81 - length), -1);
}

}  // namespace

std::string upperCase(std::string text) { return dos_upper(text); }

void measureDriveSpace() {
    int last = last_drive();
    driveFreeSpace.assign(last >= firstMeasuredDrive ? last - firstMeasuredDrive + 1 : 0, 0);
    for (int drive = firstMeasuredDrive; drive <= last; ++drive) {
        std::int64_t bytes = disk_free_64(std::string(1, static_cast<char>(drive)));
        driveFreeSpace[drive - firstMeasuredDrive] = error_pending() ? 0 : bytes;
    }
}

std::string freeSpaceText(const std::string& path) {
    // An empty path gives drive 0, whose negative slot falls to the unmeasured text below.
    int drive = path.empty() ? 0 : static_cast<unsigned char>(upperCase(path.substr(0, 1))[0]);
    int slot = drive - firstMeasuredDrive;
    if (slot < 0 || slot >= static_cast<int>(driveFreeSpace.size())) return unmeasuredDriveText;
    return groupThousands(number_text(driveFreeSpace[slot])) + " Bytes";
}

std::string fitBetween(const std::string& text, int column, int last) {
    return text.substr(0, static_cast<std::size_t>(std::max(0, last - column + 1)));
}

// Only the sign of step counts. The ends wrap: with 5 targets, back from 1 gives 5 and on from 5
// gives 1.
std::int16_t stepRound(int current, int count, int step) {
    if (step < 0) return static_cast<std::int16_t>(current <= 1 ? count : current - 1);
    return static_cast<std::int16_t>(current >= count ? 1 : current + 1);
}

std::string groupThousands(const std::string& digits) {
    std::string grouped;
    int length = static_cast<int>(digits.size());
    for (int i = 0; i < length; ++i) {
        // A comma goes in wherever the digits left are a multiple of three: "1234567" gets one at
        // i = 1 and i = 4. The test on i keeps "123456" from starting with one.
        if (i > 0 && (length - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

Assignment pickTargetDirectory(int dirNumber) {
    setUpPickerScreen(dirNumber);
    // A reference to the shared state, because showTargetItem reads the target to draw from there.
    std::int16_t& current = sortdesk.currentDownload;
    for (;;) {
        showTargetItem();
        const int key = waitKey();
        const int last = targetCount();
        if (key == folded_down) {
            current = stepRound(current, last, -1);
        } else if (key == folded_up) {
            current = stepRound(current, last, 1);
        } else if (key == folded_enter) {
            // The control index goes with the target because the number means something only
            // within that control directory's lists; planMoves resolves it there.
            return {static_cast<std::int16_t>(dirNumber), current, sortdesk.currentControl};
        }
    }
}

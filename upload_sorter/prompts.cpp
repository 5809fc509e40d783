// Keys, the key bar, the press-enter prompt and the closing screen.
#include <cstdint>
#include <string>
#include <vector>

#include "dosfiles.h"
#include "screen.h"
#include "sortdesk.h"
#include "vetting.h"

namespace {

// While only a scanner runs, how often it is looked at.
constexpr int scanPollMs = 20;

std::vector<std::uint8_t> savedScreen;
std::int16_t savedCursorRow = 1;

// The key input has ended (standard input closed, connection lost): nothing more can be
// decided, so the run ends the way quitting does, with nothing moved or written.
[[noreturn]] void endAtInputEnd() {
    storeRelease();
    closingScreen();
}

// The uploads' checks go on until a key waits (true), or until a finding of the entry
// changes (false; entry 0 watches none).
bool checkUntilKey(int entry) {
    const std::uint32_t seen = findingsVersion(entry);
    for (;;) {
        if (key_waiting(0) != 0) return true;
        const VetWork work = vetSlice(entry);
        if (entry != 0 && findingsVersion(entry) != seen) return false;
        if (work == VetWork::none) return true;
        if (work == VetWork::waiting && key_waiting(scanPollMs) != 0) return true;
    }
}

}  // namespace

void saveStartScreen() {
    save_area(1, 1, 25, 80, savedScreen);
    savedCursorRow = static_cast<std::int16_t>(cursor_row() - 2);
}

int waitKeyOrFindings(int entry) {
    if (!checkUntilKey(entry)) return key_none;
    const int key = read_key_wait();
    if (key == key_none) endAtInputEnd();
    return folded_key(key);
}

int waitKey() { return waitKeyOrFindings(0); }

std::string readKeyChar() {
    const int key = read_key_wait();
    if (key == key_none) endAtInputEnd();
    return std::string(1, static_cast<char>(key & 0xFF));
}

void showKeyBar(const std::string& text) {
    write_screen(std::string(80, ' '), 25, 1, attrBar);
    const long lead = (80 - static_cast<long>(text.size())) / 2;
    write_screen(std::string(lead > 0 ? static_cast<std::size_t>(lead) : 0, ' ') + text, 25, 1, -1);
}

void pressEnterPrompt(bool checking) {
    write_screen(std::string(26, ' ') + "Press <ENTER> to Continue..." + std::string(26, ' '), 25, 1, attrBar);
    print_text(ansiWhite);
    locate(25, 55, 1);
    if (checking) checkUntilKey(0);
    read_key_wait();   // any key goes on; so does the end of the input
    locate(omit, omit, 0);
    set_color(15);
}

void closingScreen() {
    stopVetting();
    // Nothing is looked up any more: the kept listings go while the screen waits.
    keep_no_listings();
    set_color(15, 0);
    clear_screen(-1);
    storeRelease();
    print_line("\x1b[10;11H\x1b[1;36;40mThanks for using and supporting \x1b[1;5;33mSORTDESK\x1b[0;1;36m.  We trust that your");
    print_line("\x1b[10Chours spent maintaining your BBS has been made more enjoyable");
    print_line("\x1b[10Cand less time consuming through the use of this program.");
    print_line("");
    print_line("\x1b[10C\x1b[1;35mControl Directory Support");
    print_line("\x1b[10C\x1b[1;32mRevision 39Fa for Varnell by \x1b[1;37mOskarby\x1b[0m");
    pressEnterPrompt();
    if (!savedScreen.empty()) restore_area(1, 1, 25, 80, savedScreen);
    print_text("\x1b[0m");
    // Started on row 1 or 2 there is no row two above: the cursor goes to row 1.
    locate(savedCursorRow < 1 ? 1 : savedCursorRow, 1, 1);
    end_with_code(sortdesk.exitCode);
}

// The dialog shown when the move phase cannot enter a target directory: it offers a
// shell in which the sysop makes or repairs the directory, then the move phase tests
// the directory again.
#include "sortdesk.h"

#include "dosfiles.h"
#include "screen.h"

#include <cstdint>
#include <vector>

namespace {

// readKeyChar, except that the end of the input gives "" instead of ending the run: the
// move phase must go on to the end of the listing whatever happens to the terminal.
std::string readAnswer() {
    const int key = read_key_wait();
    if (key == key_none) return "";
    return std::string(1, static_cast<char>(key & 0xFF));
}

}  // namespace

DialogOutcome missingDirectoryDialog(const std::string& targetPath) {
    beep();
    std::vector<std::uint8_t> dialogScreen;
    save_area(1, 1, 25, 80, dialogScreen);
    int column = cursor_column();
    int row = cursor_row();
    clear_screen();
    print_line();
    print_text("'");
    print_text(targetPath);
    set_color(11, 1);
    print_line("' apparently does not exist.  Do you wish to SHELL to dos now ");
    print_text("and correct the problem? (Y/N):");
    locate(omit, omit, 1);
    std::string answer = readAnswer();
    if (answer == "N") return DialogOutcome::declined;
    // With the input gone no shell could be used; the move phase sets the entry aside.
    if (answer.empty()) return DialogOutcome::inputEnded;
    clear_screen();
    print_line("Type 'EXIT' to return to SORTDESK");
    run_command("");
    restore_area(1, 1, 25, 80, dialogScreen);
    locate(row, column);
    return DialogOutcome::shellUsed;
}

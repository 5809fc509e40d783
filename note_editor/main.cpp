// QUILLPAD: edits the note file `notefile` in the current directory, one record at a
// time in a one-line field on row 10. Every record is written back when the field is
// left, whatever key left it; the cursor and paging keys move through the file, ESC ends.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "dosfiles.h"
#include "note_file.h"
#include "screen.h"

namespace {

// What --help and --version say.
const ProgramHelp help{"QUILLPAD", "usage: QUILLPAD",
    "Edits the note file 'notefile' of the current directory (the main BBS directory)\n"
    "in place, one 80-character record at a time. Up/Down/Enter, PgUp/PgDn move, Ins\n"
    "toggles insert, Alt-C clears, Alt-R restores, ESC ends. See man QUILLPAD.\n",
    false};

constexpr int notefileFile = 2;
constexpr int fieldRow = 10, fieldColumn = 1, fieldWidth = 79;
constexpr int leaveAttribute = 0x1B, editAttribute = 0x1F, statusAttribute = 0x4B;
constexpr int problemRow = 14, problemAttribute = 0x4F;

int currentIndex = 0;
std::int16_t recordCount = 0;
std::string recordBuffer;
std::string fieldText;
int exitCode = 0;      // how the field was left
int runExitCode = 0;   // 1 when an edit could not be saved
int trimmedLength = 0;
std::string blankText;
// The field holds an edit that could not be written; it stays on screen until it is.
bool editUnsaved = false;

// The run could not start: the message on the screen, and on standard error at the end.
[[noreturn]] void endWithMessage(std::string_view message) {
    clear_screen(-1);
    print_line(message);
    print_line("");
    report_at_end(message);
    end_with_code(1);
}

// As root, the editor works as the user whose note file this is (or refuses): see
// work_as_owner.
void workAsOwner() {
    if (work_as_owner("notefile") == 0) return;
    clear_screen(-1);
    print_line(owner_refusal());
    report_at_end(owner_refusal());
    end_with_code(1);
}

void paintFixedTexts() {
    write_screen("Marshlight 'notefile' Editor", 1, 27, 0x36);
    write_screen("Version 1.0", 2, 35, 0x3F);
    write_screen("Press 'ESC' to End. \x18 \x19 to move thru file.  PgUp= -10  PgDn= +10", 24, 8,
                 0x78);
    write_screen("Editing ", 12, 29, statusAttribute);
}

void paintStatus() {
    std::string status = number_text(currentIndex + 1) + " of " + number_text(recordCount) + "   ";
    write_screen(status, 12, 37, statusAttribute);
}

void showWriteProblem() {
    write_screen("Record NOT saved: writing 'notefile' failed. ESC again ends without saving.",
                 problemRow, 3, problemAttribute);
}

void clearWriteProblem() { clear_area(problemRow, 1, problemRow, 80, 0x07); }

// Records that lie in the file now (it grows when an empty file gets its first record).
std::int32_t recordsOnDisk() {
    return std::min(file_length(notefileFile) / noteRecordLength, noteRecordLimit);
}

void moveByKey() {
    switch (exitCode) {
    case key_pgup:
        currentIndex = std::max(currentIndex - 10, 0);
        break;
    case key_pgdn:
        currentIndex += 10;
        if (currentIndex >= recordCount) currentIndex = recordCount - 1;
        if (currentIndex < 0) currentIndex = 0;
        break;
    case key_up:
        if (currentIndex > 0) --currentIndex;
        break;
    case key_down:
    case key_enter:
        if (currentIndex < recordsOnDisk() - 1) ++currentIndex;
        break;
    default:
        break;
    }
}

std::string creditLine() {
    std::string credit = std::string("Writ") + "ten ";
    credit += "by ";
    for (int code : {86, 97, 114, 110, 101, 108, 108}) credit += static_cast<char>(code);
    return credit;
}

}  // namespace

int main(int argc, char** argv) {
    console_start(argc, argv, help);
    workAsOwner();

    if (file_exists("notefile") == 0)
        endWithMessage(
            "'NOTEFILE' Not found! You must run 'QUILLPAD' from the main bbs directory.");
    blankText.assign(noteRecordLength, ' ');
    open_file("notefile", notefileFile, noteRecordLength, mode_binary);
    if (file_error_code() != 0)
        endWithMessage("'NOTEFILE' cannot be opened for writing (read-only?): nothing was changed.");

    clear_screen(-1);
    paintFixedTexts();
    currentIndex = 0;
    recordCount = noteRecordCount(notefileFile);

    for (;;) {
        if (!editUnsaved) {
            readNoteRecord(notefileFile, currentIndex, recordBuffer);
            fieldText = recordBuffer.substr(0, fieldWidth);
        }
        paintStatus();
        edit_field(fieldText, trimmedLength, exitCode, 0, 0, leaveAttribute, editAttribute,
                   fieldRow, fieldColumn);
        recordBuffer = (fieldText + blankText).substr(0, noteRecordLength);
        if (!writeNoteRecord(notefileFile, currentIndex, recordBuffer)) {
            if (editUnsaved && exitCode == key_esc) {
                report_at_end("Record " + number_text(currentIndex + 1) + " NOT saved: writing 'notefile' failed.");
                runExitCode = 1;
                break;
            }
            editUnsaved = true;
            showWriteProblem();
            continue;
        }
        if (editUnsaved) {
            editUnsaved = false;
            clearWriteProblem();
        }
        if (exitCode == key_esc) break;
        moveByKey();
    }

    write_screen(creditLine(), 3, 30, 0x24);
    print_text("\x1b[10H\x1b[K\x1b[12H\x1b[K\x1b[24H\x1b[K\x1b[A\x1b[0H");
    close_files({notefileFile});
    end_with_code(runExitCode);
}

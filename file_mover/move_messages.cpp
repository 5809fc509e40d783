/*
 * Writes the move program's messages as coloured ANSI text and queues the plain wording of usage
 * and failures through report_at_end. The overwrite question leaves its line unfinished, so one
 * shared flag lets a later failure message begin on a new line.
 */
#include "move_messages.h"

#include "dosfiles.h"
#include "letter_case.h"
#include "screen.h"

namespace {

// Set by askOverwrite and cleared by whichever function next ends that line; a run that asked
// nothing gets no extra blank line.
bool questionLineOpen = false;

void startFreshLine() {
    if (!questionLineOpen) return;
    print_text("\r");
    print_text("\n");
    questionLineOpen = false;
}

// Also on standard error at the end, without its colours.
void showFailure(std::string_view text) {
    // Must come before the bell and text: after a Y whose copy then fails, the reason would
    // otherwise run on behind the question.
    startFreshLine();
    print_text("\a\x1b[0;1;31m");
    print_text(text);
    print_line("\x1b[1;37m");
    report_at_end(text);
}

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace

void showStartLines() {
    print_line("");
    print_line("Marshlight Move Utility v1.3");
    print_line("");
}

void showUsage() {
    print_line("Usage: move </B> <source path/name> <destination path/name>");
    report_at_end("Usage: move </B> <source path/name> <destination path/name>");
    print_line("\x1b[1;37mUse \x1b[1;32m/B\x1b[1;37m option to bypass check for existing file.");
    print_line("\x1b[1;37mExample: \x1b[1;36mmove /B c:\\mlbs\\dirdata h:\\mlbs1\x1b[1;37m");
}

void showSourceNotFound(std::string_view source) {
    print_text("\a\x1b[0;1;37m'");
    print_text(source);
    print_line("'\x1b[1;32m (Source file not found!)\x1b[1;37m");
    report_at_end("'" + std::string(source) + "' (Source file not found!)");
}

int askOverwrite(std::string_view fileName) {
    print_text("\x1b[1;37m'\x1b[0;1;35m");
    print_text(fileName);
    print_text("\x1b[1;37m'\x1b[1;34m already Exists! Overwrite (N,y)? \x1b[1;37m");
    questionLineOpen = true;
    // Sleeps until a key arrives; 0 means the input has ended.
    int key = read_key_wait();
    key = upper_case(key);
    // Cursor and function keys are negative (Up is -72) and ended input is 0, so both become 'N'.
    // Other keys pass through, Enter as 13; the caller goes on only for 'Y'.
    return key > 0 ? key : 'N';
}

void showPermissionDenied() {
    print_text("\r");
    print_text("\n");
    // The line was just ended here, whether or not a question was asked, so the flag must not
    // cause a second break.
    questionLineOpen = false;
    print_line("\a\x1b[0;1;31mPermission Denied!\x1b[1;37m");
    report_at_end("Permission Denied!");
}

void showNotMoved(std::string_view source, std::string_view target, std::string_view reason) {
    showFailure(quoted(source) + " not moved to " + quoted(target) + " (" + std::string(reason) + ").");
}

void showNotDeleted(std::string_view source, std::string_view target, std::string_view reason) {
    showFailure(quoted(source) + " copied to " + quoted(target) + " but not deleted (" +
                std::string(reason) + ").");
}

std::string failureReason(int toolError, bool sourceSide) {
    // The source is blamed only if the caller says the failing step concerned it; otherwise the
    // same number gets its general words.
    if (toolError == tool_file_not_found && sourceSide) return "source file not found";
    std::string words = tool_error_words(toolError);
    // A number without words still gives a reason, such as "error 99" for 99.
    return words.empty() ? "error " + number_text(toolError) : words;
}

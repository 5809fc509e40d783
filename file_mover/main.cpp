// move [/B] source [target]: moves one file to another directory, drive or name.
//
// A target written with a leading backslash (a directory of the current drive) is
// reached by a rename; every other move copies the file, keeping its date and time, and
// deletes the source once the copy is complete. An existing target is replaced only
// after the question is answered Y, or at once with /B; the copy replaces it in one step
// once the new file is complete. Directories are never moved.
//
// Exit code 0 when the file was moved, was already in place, or the question was answered
// no; 1 when it was not moved (or not deleted after its copy), the reason on the screen
// and on standard error at the end; 2 for a command line it does not take.
#include <string>

#include "dosfiles.h"
#include "letter_case.h"
#include "screen.h"
#include "trailing_blanks.h"
#include "move_messages.h"
#include "move_names.h"

namespace {

// What --help and --version say.
const ProgramHelp help{"move", "usage: move [/B] source [target]",
    "Moves one file to another directory, drive or name. A target with a leading\n"
    "backslash is reached by a rename, any other by a copy (date and time kept) and a\n"
    "delete of the source. /B replaces an existing target without asking.\n"
    "See man move.\n",
    true};

std::string arguments;           // the command tail, upper case
bool bypass = false;             // /B: no question before replacing a target
bool single = false;             // only a source: the target is the current directory
bool replaceHere = false;        // the file of that name here is replaced without a question
std::string source;              // as typed
std::string target;              // completed step by step into the full target name
std::string name;                // the source's file name, without directory or drive
std::string startDrive;          // the current drive's letter at start
std::string startDirectory;      // start drive, ":" and its current directory
int answer = 'Y';                // the key given to the overwrite question
std::string copyBuffer(16384, ' ');

constexpr int notMoved = 1, wrongCommandLine = 2;

void readArguments() {
    arguments = dos_upper(command_tail());
    if (arguments == "/B" || arguments.starts_with("/B ")) {
        bypass = true;
        arguments = arguments.size() > 3 ? arguments.substr(3) : std::string();
    }
    // Blanks after the last name are no part of it, as DOS reads a command line.
    arguments = without_trailing_blanks(arguments);
}

// Returns where the source ends: at the first blank, or after a lone existing source.
std::size_t checkArguments() {
    std::size_t blank = arguments.find(' ');
    if (blank != std::string::npos) return blank;
    if (file_exists(arguments) == 0) {
        if (arguments.empty()) {
            showUsage();
            end_with_code(wrongCommandLine);
        }
        showSourceNotFound(arguments);
        end_with_code(notMoved);
    }
    single = true;
    return arguments.size();
}

void noteStartDirectory() {
    startDrive = std::string(1, static_cast<char>(current_drive()));
    startDirectory = startDrive + ":" + current_directory(startDrive);
}

void splitArguments(std::size_t split) {
    source = arguments.substr(0, split);
    target = split < arguments.size() ? arguments.substr(split + 1) : std::string();
    name = fileNameOf(source);
}

[[noreturn]] void refuse(const std::string& reason, int exitCode = notMoved) {
    showNotMoved(source, target.empty() ? joinName(startDirectory, name) : target, reason);
    end_with_code(exitCode);
}

// A name pattern would never name one file; refuse it before anything is deleted.
void refuseWildcards() {
    if (containsWildcard(source) || containsWildcard(target)) refuse("wildcards are not accepted", wrongCommandLine);
}

// A directory is never moved, in any form. The test enters it and goes back to the
// current directory of its drive.
void refuseDirectorySource() {
    std::string drive = hasDrive(source) ? source.substr(0, 1) : startDrive;
    std::string before = drive + ":" + current_directory(drive);
    change_directory(source);
    if (error_pending() != 0) return;
    change_directory(before);
    refuse("the source is a directory");
}

// Without a target the file is to come into the current directory: a file of that name
// there is replaced without a question, by the copy once it is complete (so a failed
// copy keeps it). Unless it is the source itself, however the source is written (another
// drive can lead here too): then the next step ends the run. The source typed as a name
// in the current directory cannot be moved onto itself.
void clearCurrentDirectory() {
    if (!target.empty() || file_exists(name) == 0) return;
    if (source == name) {
        if (!bypass) {
            answer = askOverwrite(name);
            if (answer != 'Y') end_program();
        }
        showPermissionDenied();
        end_with_code(notMoved);
    }
    replaceHere = same_file(source, name) == 0;
}

void endWhenAlreadyHere() {
    if (single && !replaceHere && file_exists(source) != 0 && file_exists(joinName(startDirectory, name)) != 0)
        end_program();
}

// A bare name lies in the start directory, or in the current directory of its drive.
void completeBareTarget() {
    if (containsSeparator(target)) return;
    if (hasDrive(target))
        target = target.substr(0, 2) + joinName(current_directory(target.substr(0, 1)), target.substr(2));
    else
        target = joinName(startDirectory, target);
}

// An existing directory gets its backslash. The change leaves the current directory of
// the target's drive there when that is not the start drive.
void markDirectoryTarget() {
    change_directory(target);
    if (error_pending() == 0 && !endsWithSeparator(target)) target += '\\';
    change_directory(startDirectory);
}

void refuseSameFile() {
    if (same_file(source, target) != 0) refuse("the target is the source file itself");
}

// A path on the current drive: the file is renamed there, keeping its name when the
// target is a directory. A rename never replaces an existing file.
[[noreturn]] void renameToTarget() {
    target = startDrive + ":" + target;
    if (endsWithSeparator(target)) target += name;
    refuseSameFile();
    rename_file(source, target);
    if (error_pending() != 0) refuse(failureReason(tool_error_number(), true));
    end_program();
}

[[noreturn]] void copyToTarget() {
    refuseSameFile();
    answer = 'Y';
    if (file_exists(target) != 0 && !bypass && !replaceHere) answer = askOverwrite(target);
    if (answer != 'Y') end_program();
    int stage = 0;
    copy_file(source, target, copyBuffer, stage);
    if (error_pending() != 0 || stage != 2) refuse(failureReason(tool_error_number(), stage == 1));
    delete_file(source);
    if (error_pending() != 0) {
        showNotDeleted(source, target, failureReason(tool_error_number(), true));
        end_with_code(notMoved);
    }
    end_program();
}

}  // namespace

int main(int argc, char** argv) {
    console_start(argc, argv, help);
    showStartLines();
    readArguments();
    std::size_t split = checkArguments();
    noteStartDirectory();
    splitArguments(split);
    if (target == "/") {
        showUsage();
        end_with_code(wrongCommandLine);
    }
    refuseWildcards();
    refuseDirectorySource();
    clearCurrentDirectory();
    endWhenAlreadyHere();
    completeBareTarget();
    markDirectoryTarget();
    if (!startsWithSeparator(target) && endsWithSeparator(target)) target += name;
    if (startsWithSeparator(target)) renameToTarget();
    copyToTarget();
}

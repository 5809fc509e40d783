// RECFORGE: builds the note file `notefile` from its text source `rawnote` in the
// current directory, one 80-byte record per line, showing a running count.
//
// The new note file grows beside the old one and takes its place only once it is
// complete, so a missing `rawnote` or a failed write leaves the old note file as it was.
#include <cstdint>
#include <string>
#include <string_view>

#include "dosfiles.h"
#include "note_file.h"
#include "record_batch.h"
#include "screen.h"

namespace {

// What --help and --version say.
const ProgramHelp help{"RECFORGE", "usage: RECFORGE",
    "Builds the note file 'notefile' of the current directory from its text source\n"
    "'rawnote', one 80-byte record per line. The old notefile is replaced only once the\n"
    "new one is complete. See man RECFORGE.\n",
    false};

constexpr int rawnoteFile = 1;
constexpr int notefileFile = 2;
constexpr int probeFile = 3;
constexpr std::string_view notefileName = "notefile";
constexpr std::string_view newNotefileName = "notefile.@@@";

std::string line;
std::string record;
long count = 0;   // the true count: the screen shows past 32,767 lines too
bool allWritten = true;

// The note file was not built: why, on the screen and on standard error at the end;
// exit code 1.
[[noreturn]] void endUnchanged(std::string_view why) {
    write_screen(why, 14, 30, 0x3C);
    report_at_end(why);
    close_files();
    end_with_code(1);
}

// As root, the run works as the user whose note file this is (or refuses): see
// work_as_owner.
void workAsOwner() {
    for (std::string_view name : {notefileName, newNotefileName})
        if (work_as_owner(name) != 0) {
            clear_screen(-1);
            print_line(owner_refusal());
            report_at_end(owner_refusal());
            end_with_code(1);
        }
}

constexpr std::string_view damagedMessage = "'notefile' damaged: new one in 'notefile.@@@'.";

// A run stopped in the middle of rewriting a notefile of several names (a disk error, a
// power loss) left the whole new file in notefile.@@@: that rewrite is finished first.
void finishStoppedRewrite() {
    if (unfinished_replace(newNotefileName) == 0) return;
    replace_file(newNotefileName, notefileName);
    if (error_pending() != 0) {
        clear_screen(-1);
        endUnchanged(damagedMessage);
    }
}

bool notefileWritable() {
    if (file_exists(notefileName) == 0) return true;
    open_file(notefileName, probeFile, noteRecordLength, mode_binary);
    if (file_error_code() != 0) return false;
    close_files({probeFile});
    return true;
}

// The count stops at the record whose write failed, as if each record had been
// written on its own: the digits of the later records shown meanwhile are blanked.
void showFailedRecord() {
    std::string shown = number_text(count);
    count = failedRecordNumber(notefileFile);
    std::string failed = number_text(count);
    write_screen(failed, 12, 40, 0x3E);
    if (shown.size() > failed.size())
        write_screen(std::string(shown.size() - failed.size(), ' '), 12,
                     40 + static_cast<int>(failed.size()), 0x07);
}

// An old notefile.@@@ goes first: should it be a link to notefile, cutting it to length
// 0 would empty the note file itself.
void openNewNotefile() {
    if (file_exists(newNotefileName)) delete_file(newNotefileName);
    guard_work_file(newNotefileName);
    open_file(newNotefileName, notefileFile, noteRecordLength, mode_output);
    close_files({notefileFile});
    open_file(newNotefileName, notefileFile, noteRecordLength, mode_binary);
}

}  // namespace

int main(int argc, char** argv) {
    console_start(argc, argv, help);
    workAsOwner();

    if (file_exists("rawnote") == 0) {
        clear_screen(-1);
        endUnchanged("'rawnote' not found: 'notefile' left unchanged.");
    }
    open_file("rawnote", rawnoteFile, 0, mode_input);
    if (file_error_code() != 0) {
        clear_screen(-1);
        endUnchanged("'rawnote' cannot be read: 'notefile' unchanged.");
    }
    if (!notefileWritable()) {
        clear_screen(-1);
        endUnchanged("'notefile' is read-only: left unchanged.");
    }
    if (lock_for_run(notefileName) == 0) {
        clear_screen(-1);
        endUnchanged("Another RECFORGE is building 'notefile': unchanged.");
    }
    // A run killed while it replaced a notefile linked to another file system left a
    // copy's work file under the packer's mark beside the file the link leads to.
    mark_copy_work_files("RCFORG");
    remove_replace_leftovers("notefile", "RCFORG");
    finishStoppedRewrite();
    openNewNotefile();
    if (file_error_code() != 0) {
        clear_screen(-1);
        endUnchanged("Cannot create 'notefile.@@@': 'notefile' unchanged.");
    }

    clear_screen(-1);
    write_screen("Writing # ", 12, 30, 0x3C);
    do {
        select_input(rawnoteFile);
        read_line(line);
        ++count;
        record = noteRecordFromLine(line);
        write_screen(number_text(count), 12, 40, 0x3E);
        if (!batchRecord(notefileFile, record)) allWritten = false;
    } while (allWritten && at_end_of_file(rawnoteFile) == 0);
    if (allWritten && !writeBatch(notefileFile)) allWritten = false;
    if (!allWritten) showFailedRecord();

    close_files({notefileFile});
    if (file_error_code() != 0) allWritten = false;
    close_files();
    if (!allWritten) {
        delete_file(newNotefileName);
        endUnchanged("Writing failed (disk full?): 'notefile' unchanged.");
    }
    replace_file(newNotefileName, notefileName);
    if (tool_error_number() == tool_target_unfinished) endUnchanged(damagedMessage);
    if (error_pending() != 0) {
        delete_file(newNotefileName);
        endUnchanged("Cannot replace 'notefile': left unchanged.");
    }
    end_program();
}

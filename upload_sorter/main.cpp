// SORTDESK, the upload sorter: started with the node home directory as its argument.
#include "dosfiles.h"
#include "screen.h"
#include "sortdesk.h"

namespace {

// What --help and --version say.
const ProgramHelp help{"SORTDESK", "usage: SORTDESK NODE-DIRECTORY",
    "Sorts the new uploads of a Marshlight BBS into its download areas. NODE-DIRECTORY\n"
    "(the whole command tail, e.g. 'C:\\MLBS\\NODE1') holds srconfig, dirmast and the\n"
    "control directory files; the uploads listing UPLOADS lies in the BBS directory.\n"
    "Keys: Up/Down step through the download areas, Left/Right through the control\n"
    "directories, - goes back, Q quits without writing, ESC accepts the entry; V\n"
    "looks into the upload, / holds the entry or releases it, D takes its\n"
    "FILE_ID.DIZ as the description (again: the caller's words), E edits the\n"
    "description (ESC ends the edit). Uploads no line of the listing names follow\n"
    "the listed entries. Every upload is checked meanwhile (archive test, same\n"
    "contents on the board, SORTDESK_SCAN's scanner). Each run's record:\n"
    "SORTDESK.LOG.\n"
    "Drives map to host folders through DOS_DRIVES (\"C=/srv/bbs;D=/mnt/files\").\n"
    "See man SORTDESK.\n",
    true};

}  // namespace

// The steps share the global sortdesk, and a step can end the run from inside, so nothing placed
// after one is certain to execute.
int main(int argc, char** argv) {
    console_start(argc, argv, help);
    use_alternate_screen();
    runStartUp();
    // Needs sortdesk.config.bbsDir, from which it builds the listing's path. It comes back only
    // with an entry, an unlisted upload or a journal of unlisted uploads to finish; otherwise it
    // shows its message and closes the run itself.
    loadListing();
    browseEntries();
    // Does not return: the [[noreturn]] endings of the load and the move phase rely on it too,
    // after putting any failure in sortdesk.exitCode.
    closingScreen();
}

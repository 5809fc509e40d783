// SORTDESK, the upload sorter: started with the node home directory as its argument.
#include "dosfiles.h"
#include "screen.h"
#include "sortdesk.h"

int main(int argc, char** argv) {
    console_start(argc, argv);
    use_alternate_screen();
    runStartUp();
    loadListing();
    browseEntries();
    closingScreen();
}

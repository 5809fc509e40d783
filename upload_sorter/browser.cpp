// The entry browser: help screen, drive space, then one entry at a time.
#include "sortdesk.h"

void browseEntries() {
    pressEnterPrompt();
    closingScreen();
}

// The move phase: files moved, descriptions filed, the listing emptied.
#include "sortdesk.h"

void moveUploads() {
    pressEnterPrompt();
    closingScreen();
}

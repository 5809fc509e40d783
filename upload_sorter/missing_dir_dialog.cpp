// The dialog shown when a target directory cannot be entered.
#include "sortdesk.h"

void missingDirectoryDialog(const std::string& targetPath) { (void)targetPath; }

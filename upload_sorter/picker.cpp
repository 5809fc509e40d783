// The target directory picker and the free space of the drives.
#include "sortdesk.h"

void measureDriveSpace() {}

void pickTargetDirectory() {}

std::string groupThousands(const std::string& digits) { return digits; }

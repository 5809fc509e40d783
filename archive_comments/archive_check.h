// Whether an archive carries a given archive comment, read through the console's files.
#pragma once

#include <string>

// True when the named archive ends in an end-of-central-directory record whose comment
// is exactly `comment` (the comment is the last thing in a ZIP archive).
bool archiveHasComment(const std::string& archiveName, const std::string& comment);

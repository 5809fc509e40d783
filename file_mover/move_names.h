// Text operations on the DOS names that move takes from its command line.
//
// A backslash separates the parts of a name; on the host a forward slash does too.
// "X:" in front of a name picks a drive.
#pragma once

#include <string>
#include <string_view>

bool isSeparator(char c);
bool containsSeparator(std::string_view name);
bool startsWithSeparator(std::string_view name);
bool endsWithSeparator(std::string_view name);
bool containsWildcard(std::string_view name);
// "X:" at the start of the name.
bool hasDrive(std::string_view name);

// The part after the last separator, or after the drive ("D:FILE.TXT" gives FILE.TXT);
// the whole name when it has neither.
std::string fileNameOf(std::string_view name);

// Directory and name with exactly one backslash between them (a root directory already
// ends with its backslash).
std::string joinName(std::string_view directory, std::string_view name);

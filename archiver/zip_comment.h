// The archive comment of a ZIP archive held in memory, set through libzip.
#pragma once

#include <string>

// Returns the archive with its comment replaced by `comment` (at most 65,535 bytes, any
// bytes), every entry copied unchanged. On failure returns false and puts a short
// reason into `problem`; `result` is then unspecified.
bool replaceArchiveComment(const std::string& archive, const std::string& comment,
                           std::string& result, std::string& problem);

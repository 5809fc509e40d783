// The words programs show for an error number: one table for the tool error numbers and
// the file error codes that stand for the same fault.
#include <string>

#include "dosfiles.h"

namespace {

struct ErrorWords {
    int toolError;
    int fileError;   // 0: no file error code is worded by this row
    const char* words;
};

constexpr ErrorWords errorWords[] = {
    {tool_file_not_found, 2, "file not found"},
    {76, 3, "path not found"},
    {78, 4, "too many open files"},
    {75, 5, "access denied"},
    {70, 19, "write protected"},
    {61, 61, "disk full"},
    {87, 0, "target file is read-only"},
    {67, 0, "target file cannot be created"},
    {tool_not_same_drive, 0, "not the same drive"},
    {tool_target_unfinished, 0, "target file only partly rewritten"},
    {tool_file_exists, 0, "target file exists"},
    {tool_name_too_long, 0, "name too long"},
    {77, 0, "invalid drive"},
    {85, 0, "file in use"},
    {86, 0, "file in use"},
};

}  // namespace

std::string tool_error_words(int tool_error_number) {
    for (const ErrorWords& row : errorWords)
        if (row.toolError == tool_error_number) return row.words;
    return {};
}

std::string file_error_words(int file_error_code) {
    for (const ErrorWords& row : errorWords)
        if (row.fileError != 0 && row.fileError == file_error_code) return row.words;
    return {};
}

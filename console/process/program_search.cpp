/*
 * Splits the program's PATH at its colons into directories and tests whether a host file can be
 * run.
 */
#include "program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include "dosfiles.h"

std::vector<std::string> path_directories() {
    std::vector<std::string> directories;
    const std::string path = environment_value("PATH");
    // For "/a:b:/c" start goes 0, 3, 5, then 8, past the size of 7: /a and /c are kept, b is
    // dropped.
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string entry = path.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/') directories.push_back(entry);
        start = end + 1;
    }
    return directories;
}

bool is_executable_file(const std::string& path) {
    struct stat info {};
    // The regular file test is needed because access also grants X_OK on a directory that may be
    // searched.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           (info.st_mode & 0111) != 0 && access(path.c_str(), X_OK) == 0;
}

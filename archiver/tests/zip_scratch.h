// Reading archives back for the archiver's and ARCNOTES's tests: Info-ZIP's unzip on an
// archive in a scratch directory, the entry listing, file dates and the folder's names.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace zip_test {

inline const std::string zipProgram = "/usr/bin/zip";
inline const std::string unzipProgram = "/usr/bin/unzip";
inline constexpr time_t oldTime = 1262347445;   // 2010-01-01 12:04:05 UTC

inline std::string unzip(const harness::ScratchDir& dir, const std::vector<std::string>& options) {
    std::vector<std::string> argv = {unzipProgram};
    argv.insert(argv.end(), options.begin(), options.end());
    return harness::run(argv, dir.path()).out;
}

// The entry listing (sizes, methods, dates, CRCs, names) without the comment.
inline std::string entries(const harness::ScratchDir& dir, const std::string& name) {
    std::string listing = unzip(dir, {"-v", name});
    return listing.substr(std::min(listing.size(), listing.find(" Length")));
}

inline bool setTime(const harness::ScratchDir& dir, const std::string& name, time_t when) {
    struct timespec times[2] = {{when, 0}, {when, 0}};
    return utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0) == 0;
}

inline time_t modified(const harness::ScratchDir& dir, const std::string& name) {
    struct stat status {};
    stat(dir.file(name).c_str(), &status);
    return status.st_mtime;
}

// The names in the folder, sorted.
inline std::vector<std::string> files(const harness::ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zip_test

// Finding a program that comes with the package, for a command line that must not run
// a file of the current directory in its place.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "dos/dos_names.h"
#include "dosfiles.h"
#include "host_paths.h"

namespace {

std::string realDirectory(const std::string& directory) {
    char real[PATH_MAX];
    return realpath(directory.c_str(), real) != nullptr ? std::string(real) : std::string();
}

bool isProgram(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A blank would split the command word, < > | redirect, % take a batch parameter.
bool fitsACommandLine(const std::string& name) {
    for (unsigned char c : name)
        if (c <= ' ' || c == 127 || c == '<' || c == '>' || c == '|' || c == '%') return false;
    return !name.empty();
}

std::string runningProgramsDirectory() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    return host_parent(std::string_view(self, static_cast<std::size_t>(length)));
}

}  // namespace

std::string package_program(std::string_view name, std::string_view package_folder) {
    std::vector<std::string> directories{runningProgramsDirectory(), std::string(package_folder)};
    std::string path = environment_value("PATH");
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string entry = path.substr(start, end - start);
        if (!entry.empty() && entry[0] == '/') directories.push_back(entry);
        start = end + 1;
    }
    const std::string here = realDirectory(drive_host_directory(current_drive_letter()));
    for (const std::string& directory : directories) {
        std::string real = directory.empty() ? std::string() : realDirectory(directory);
        if (real.empty() || real == here) continue;
        std::string program = host_join(real, name);
        if (!isProgram(program)) continue;
        std::string dosName = dos_name_of_host_path(program);
        // A program on no drive (drive C mapped to the BBS's own tree) gets a drive of
        // its own for this run.
        if (dosName.empty() && map_spare_drive(real) != 0) dosName = dos_name_of_host_path(program);
        if (fitsACommandLine(dosName)) return dosName;
    }
    return {};
}

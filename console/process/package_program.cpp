// Finding a program that comes with the package, for a command line that must not run
// a file of the current directory in its place.
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "dos/dos_names.h"
#include "dosfiles.h"
#include "host_paths.h"
#include "program_search.h"

namespace {

std::string realDirectory(const std::string& directory) {
    char real[PATH_MAX];
    return realpath(directory.c_str(), real) != nullptr ? std::string(real) : std::string();
}

std::string runningProgramsDirectory() {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return {};
    return host_parent(std::string_view(self, static_cast<std::size_t>(length)));
}

}  // namespace

bool fits_command_line(std::string_view word) {
    for (unsigned char c : word)
        if (c <= ' ' || c == 127 || c == '<' || c == '>' || c == '|' || c == '%') return false;
    return !word.empty();
}

std::string package_program(std::string_view name, std::string_view package_folder) {
    std::vector<std::string> directories{runningProgramsDirectory(), std::string(package_folder)};
    for (std::string& entry : path_directories()) directories.push_back(std::move(entry));
    const std::string here = realDirectory(drive_host_directory(current_drive_letter()));
    for (const std::string& directory : directories) {
        std::string real = directory.empty() ? std::string() : realDirectory(directory);
        if (real.empty() || real == here) continue;
        std::string program = host_join(real, name);
        if (!is_executable_file(program)) continue;
        std::string dosName = dos_name_of_host_path(program);
        // A program on no drive (drive C mapped to the BBS's own tree) gets a drive of
        // its own for this run.
        if (dosName.empty() && map_spare_drive(real) != 0) dosName = dos_name_of_host_path(program);
        if (fits_command_line(dosName)) return dosName;
    }
    return {};
}

// Whether an upload is already on the board: the names in every download directory of
// every control directory are read once, before the first entry, into one table keyed
// by the upper-case name. Showing an entry then costs one look-up in that table, and a
// name found there is checked on the disk again (it may have gone since).
#include "sortdesk.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dosfiles.h"

#include "browse.h"

namespace {

constexpr int sizeFile = 2;
// The tool error of a file search with more names than its table holds.
constexpr int toolTableFull = 83;

// The download directories of all control directories, in the order of dirmast and of
// each control directory file, each directory once.
std::vector<std::string> boardDirectories;
// Upper-case name -> the directories (indexes into boardDirectories) that hold it, in order.
std::unordered_map<std::string, std::vector<std::uint32_t>> boardNames;

std::string withSeparator(std::string path) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
    return path;
}

}  // namespace

// The names of the files in one directory, upper case, as the file search gives them.
// Most directories fit the first table; a larger one is listed again into a larger one.
std::vector<std::string> namesIn(const std::string& directory) {
    const std::string pattern = directory + "*.*";
    std::size_t room = 4096;
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 3; ++attempt) {
        names.assign(room + 1, std::string(12, ' '));
        names[0] = pattern;
        list_files(names);
        if (!error_pending()) break;
        names.clear();
        if (tool_error_number() != toolTableFull) break;   // no such directory, or unreadable
        room *= 8;
    }
    std::vector<std::string> found;
    for (std::size_t k = 1; k < names.size(); ++k) {
        std::string name = withoutTrailingBlanks(names[k]);
        if (name.empty()) break;
        found.push_back(std::move(name));
    }
    return found;
}

namespace {

void addDirectory(const std::string& path) {
    const std::string directory = withSeparator(path);
    if (directory.empty()) return;
    const std::string key = upperCase(directory);
    for (const std::string& known : boardDirectories)
        if (upperCase(known) == key) return;
    const auto index = static_cast<std::uint32_t>(boardDirectories.size());
    boardDirectories.push_back(directory);
    for (const std::string& name : namesIn(directory)) {
        std::vector<std::uint32_t>& holders = boardNames[name];
        if (holders.empty() || holders.back() != index) holders.push_back(index);
    }
}

// The size of a file, -1 when it cannot be opened.
std::int64_t sizeOf(const std::string& name) {
    close_files({sizeFile});
    open_file(name, sizeFile, 0, mode_input);
    if (file_error_code() != 0) return -1;
    const std::int32_t length = file_length(sizeFile);
    close_files({sizeFile});
    return length;
}

}  // namespace

void readBoard() {
    boardDirectories.clear();
    boardNames.clear();
    const Configuration& config = sortdesk.config;
    for (int i = 0; i < config.controlCount; ++i) {
        ControlDirectory control;
        readControlFile(config.controlFiles[static_cast<std::size_t>(i)], control);
        for (int d = 1; d <= control.downloadCount; ++d) addDirectory(control.downloadPaths[static_cast<std::size_t>(d)]);
    }
}

BoardMatch boardMatch(const UploadEntry& entry) {
    const std::string name = fileNameOf(entry.line);
    if (!isPlainName(name)) return {};
    const auto found = boardNames.find(upperCase(name));
    if (found == boardNames.end()) return {};
    const std::string upload = uploadPathOf(entry);
    for (std::uint32_t index : found->second) {
        const std::string& directory = boardDirectories[index];
        const std::string onBoard = directory + name;
        if (file_exists(onBoard) == 0 || same_file(onBoard, upload) != 0) continue;
        const std::int64_t size = sizeOf(onBoard);
        return {directory, size >= 0 && size == sizeOf(upload)};
    }
    return {};
}

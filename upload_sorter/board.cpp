// Whether an upload is already on the board: the names in every download directory of
// every control directory are read once, before the first entry, into one table keyed
// by the upper-case name. Showing an entry then costs one look-up in that table, and a
// name found there is checked on the disk again (it may have gone since). The sizes of
// the files are read afterwards, a few hundred at a time while the sysop reads the
// entries, for the uploads of the same contents as a file on the board.
#include "sortdesk.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "dosfiles.h"
#include "trailing_blanks.h"

#include "browse.h"
#include "move_plan.h"

namespace {

constexpr int sizeFile = 2;
// The tool error of a file search with more names than its table holds.
constexpr int toolTableFull = 83;

// The download directories of all control directories, in the order of dirmast and of
// each control directory file, each directory once.
std::vector<std::string> boardDirectories;
// Upper-case name -> the directories (indexes into boardDirectories) that hold it, in order.
std::unordered_map<std::string, std::vector<std::uint32_t>> boardNames;
// By directory: its names as listed, and their sizes as far as they are read.
std::vector<std::vector<std::string>> boardDirectoryNames;
std::vector<std::vector<std::int64_t>> boardDirectorySizes;
// Where the sizes are read next: directory, name.
std::size_t sizingDirectory = 0, sizingName = 0;
// Size -> the files of that size, as (directory, name) indexes, in board order.
std::unordered_map<std::int64_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> boardBySize;
// Names sized in one call: well under a millisecond when the names are found as they
// are written, one look at the directory's names more when they are not.
constexpr std::size_t sizesAtOnce = 64;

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
        std::string name = without_trailing_blanks(names[k]);
        if (name.empty()) break;
        found.push_back(std::move(name));
    }
    return found;
}

namespace {

void addDirectory(const std::string& path) {
    // A download area is the folder the move phase files into ("C:" is C:'s root).
    const std::string directory = asDirectory(path);
    if (directory.empty()) return;
    const std::string key = upperCase(directory);
    for (const std::string& known : boardDirectories)
        if (upperCase(known) == key) return;
    const auto index = static_cast<std::uint32_t>(boardDirectories.size());
    boardDirectories.push_back(directory);
    std::vector<std::string> names = namesIn(directory);
    for (const std::string& name : names) {
        std::vector<std::uint32_t>& holders = boardNames[name];
        if (holders.empty() || holders.back() != index) holders.push_back(index);
    }
    boardDirectoryNames.push_back(std::move(names));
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
    boardDirectoryNames.clear();
    boardDirectorySizes.clear();
    boardBySize.clear();
    sizingDirectory = sizingName = 0;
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

bool sizeBoardSlice(std::chrono::steady_clock::time_point deadline) {
    while (sizingDirectory < boardDirectoryNames.size()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        const std::vector<std::string>& names = boardDirectoryNames[sizingDirectory];
        if (boardDirectorySizes.size() <= sizingDirectory) boardDirectorySizes.resize(sizingDirectory + 1);
        const std::size_t count = std::min(sizesAtOnce, names.size() - sizingName);
        std::vector<std::int64_t> sizes;
        file_sizes(boardDirectories[sizingDirectory],
                   std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(sizingName),
                                            names.begin() + static_cast<std::ptrdiff_t>(sizingName + count)),
                   sizes);
        std::vector<std::int64_t>& kept = boardDirectorySizes[sizingDirectory];
        for (std::size_t k = 0; k < count; ++k) {
            kept.push_back(sizes[k]);
            if (sizes[k] > 0)
                boardBySize[sizes[k]].emplace_back(static_cast<std::uint32_t>(sizingDirectory),
                                                   static_cast<std::uint32_t>(sizingName + k));
        }
        sizingName += count;
        if (sizingName >= names.size()) {
            ++sizingDirectory;
            sizingName = 0;
        }
    }
    return true;
}

std::vector<std::string> boardFilesOfSize(std::int64_t size) {
    std::vector<std::string> files;
    const auto found = boardBySize.find(size);
    if (found == boardBySize.end()) return files;
    for (const auto& [directory, name] : found->second)
        files.push_back(boardDirectories[directory] + boardDirectoryNames[directory][name]);
    return files;
}

// Uploads nobody listed: files that came in by FTP or a web form, or whose line the BBS
// never wrote, lie in an upload directory with no line of the listing naming them. They
// are offered after the listed entries, each with an entry line made in the listing's
// own columns (name, size, date), and filed like any other entry.
//
// Only what is certainly an upload is offered: a plain file (no folder, no link) with a
// plain DOS name, that neither UPLOADS nor Uploads.tmp (entries held or set aside before)
// names, that is no work file of this package or of the nodes, and that has not changed in
// the last minutes (a node may still be receiving it). Folders where other files live
// are not looked through at all: the BBS directory, the node home directory, and any
// upload directory that is also a download directory or a target.
#include "sortdesk.h"

#include <climits>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "browse.h"
#include "dosfiles.h"
#include "move_plan.h"
#include "screen.h"
#include "trailing_blanks.h"

namespace {

constexpr int probeFile = 9;
// A file changed less than this long ago may still be arriving; one dated a little ahead
// of the clock too.
constexpr std::int64_t arrivingSeconds = 300, clockSkewSeconds = 60;

// The names of the package's and the nodes' own files, wherever they lie.
const char* const workFiles[] = {"SORTDESK.LOG", "SRCONFIG", "DIRMAST", "NOTEFILE",
                                 "RAWNOTE", "PRIV.DAT", "PRIV.@@@", "ZCMT.BAT"};

// A name DOS could have given: up to eight characters, then a dot and up to three, of
// the letters, digits and signs DOS allows in a name.
bool isDosName(const std::string& name) {
    const std::size_t dot = name.find('.');
    const std::size_t base = dot == std::string::npos ? name.size() : dot;
    const std::size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
    if (base < 1 || base > 8 || extension > 3 || (dot != std::string::npos && extension == 0)) return false;
    for (std::size_t k = 0; k < name.size(); ++k) {
        const char c = name[k];
        if (k == dot) continue;
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && std::string("!#$%&'()-@^_`{}~").find(c) == std::string::npos) return false;
    }
    return true;
}

// The upper-case names of the entry lines of a listing file (UPLOADS as loaded, or
// Uploads.tmp read now).
void addNamesOfFile(const std::string& path, std::set<std::string>& names) {
    close_files({probeFile});
    open_file(path, probeFile, 0, mode_input);
    if (file_error_code() != 0) return;
    std::string line;
    while (at_end_of_file(probeFile) == 0 && file_error_code() == 0) {
        select_input(probeFile);
        read_line(line);
        if (classifyLine(line) == LineKind::entry) names.insert(upperCase(fileNameOf(line)));
    }
    end_input();
    close_files({probeFile});
}

// The folders around the uploads, from the configuration.
struct Surroundings {
    std::vector<std::string> folders;            // looked through: of the control directories, in order, each once
    std::vector<std::string> dirFilePrefixes;    // upper case
    std::set<std::string> controlFiles;          // upper case
};

// The upload directories of the control directories, but for those where other files
// live: the BBS directory, the node home directory, a download directory or a target.
Surroundings surroundings() {
    Surroundings around;
    const Configuration& config = sortdesk.config;
    std::set<std::string> notLookedThrough{upperCase(asDirectory(config.bbsDir)),
                                           upperCase(asDirectory(config.nodeHomeDir))};
    std::vector<std::string> uploadDirs;
    std::set<std::string> seen;
    for (int i = 0; i < config.controlCount; ++i) {
        const std::string& file = config.controlFiles[static_cast<std::size_t>(i)];
        around.controlFiles.insert(upperCase(file.substr(file.find_last_of("\\/:") + 1)));
        ControlDirectory control;
        readControlFile(file, control);
        for (int t = 1; t <= control.downloadCount + control.extraCount; ++t)
            notLookedThrough.insert(upperCase(asDirectory(targetPathOf(control, t))));
        if (!control.dirFilePrefix.empty()) around.dirFilePrefixes.push_back(upperCase(control.dirFilePrefix));
        const std::string uploadDir = asDirectory(control.uploadDir);
        if (!uploadDir.empty() && seen.insert(upperCase(uploadDir)).second) uploadDirs.push_back(uploadDir);
    }
    for (const std::string& folder : uploadDirs)
        if (!notLookedThrough.count(upperCase(folder))) around.folders.push_back(folder);
    return around;
}

// The names the listing or Uploads.tmp gives, upper case: those uploads are listed.
std::set<std::string> listedNames() {
    std::set<std::string> named;
    for (int entry = 1; entry <= sortdesk.listing.entryCount; ++entry)
        named.insert(upperCase(fileNameOf(entryLine(entry))));
    addNamesOfFile(uploadsTmpPath(), named);
    return named;
}

bool isWorkFile(const Surroundings& around, const std::string& directory, const std::string& name) {
    for (const char* work : workFiles)
        if (name == work) return true;
    if (name.starts_with("UPLOADS") || around.controlFiles.count(name)) return true;
    // A DIRxx file: the prefix of a control directory followed by a number.
    const std::string path = upperCase(directory) + name;
    for (const std::string& prefix : around.dirFilePrefixes)
        if (path.size() > prefix.size() && path.starts_with(prefix) &&
            path.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            return true;
    return false;
}

// The entry line the BBS would have written: the name in columns 1 to 12, the size ending
// in column 21 (a longer one fills column 22), the date MM-DD-YY in columns 24 to 31.
std::string madeEntryLine(const std::string& name, std::int32_t size, const DosTime& date) {
    std::string line = name;
    line.resize(12, ' ');
    const std::string digits = number_text(size);
    const std::size_t width = digits.size() < 10 ? 9 : digits.size();
    line += std::string(width - digits.size(), ' ') + digits;
    line.resize(23, ' ');
    return line + twoDigits(date.month) + "-" + twoDigits(date.day) + "-" + twoDigits(date.year % 100);
}

// The upload's entry line; "" when it is no upload to offer (no plain file, not to be
// opened, still arriving).
std::string entryLineOf(const std::string& directory, const std::string& name, const DosTime& now) {
    const std::string path = directory + name;
    if (plain_file(path) == 0) return "";
    close_files({probeFile});
    open_file(path, probeFile, 0, mode_input);
    if (file_error_code() != 0) return "";
    const std::int32_t size = file_length(probeFile);
    const DosTime changed = file_time(probeFile);
    close_files({probeFile});
    const std::int64_t age = now.seconds - changed.seconds;
    if (age < arrivingSeconds && age > -clockSkewSeconds) return "";
    return madeEntryLine(name, size, changed);
}

}  // namespace

std::string twoDigits(int value) {
    const std::string digits = number_text(value % 100);
    return digits.size() < 2 ? "0" + digits : digits;
}

std::vector<std::string> unlistedUploadFolders() { return surroundings().folders; }

bool isMadeEntryLine(const std::string& line) {
    if (line.size() != 31 || !isDosName(fileNameOf(line))) return false;
    std::string size = without_trailing_blanks(line.substr(12, 10));
    size.erase(0, size.find_first_not_of(' '));
    if (size.empty() || size.size() > 10 || size.find_first_not_of("0123456789") != std::string::npos ||
        std::stoll(size) > INT32_MAX)
        return false;
    DosTime date;
    date.month = number_value(line.substr(23, 2));
    date.day = number_value(line.substr(26, 2));
    date.year = number_value(line.substr(29, 2));
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
    // Made again from what it says, it is the same line byte for byte.
    return madeEntryLine(fileNameOf(line), static_cast<std::int32_t>(std::stoll(size)), date) == line;
}

void findUnlistedUploads() {
    std::vector<UnlistedUpload>& unlisted = sortdesk.listing.unlisted;
    try {
        const Surroundings around = surroundings();
        const std::set<std::string> named = listedNames();
        const DosTime now = clock_time();
        for (const std::string& directory : around.folders) {
            std::set<std::string> offered;
            for (const std::string& name : namesIn(directory)) {
                if (!isDosName(name) || named.count(name) || isWorkFile(around, directory, name) ||
                    !offered.insert(name).second)
                    continue;
                const std::string line = entryLineOf(directory, name, now);
                if (!line.empty()) unlisted.push_back({directory, line, false});
            }
        }
    } catch (const std::bad_alloc&) {
        // Without the memory to look them all up this run offers none; a later run will.
        std::vector<UnlistedUpload>().swap(unlisted);
        close_files({probeFile});
    }
}

int adoptUnlistedUpload(const std::string& uploadDir, const std::string& line) {
    std::vector<UnlistedUpload>& unlisted = sortdesk.listing.unlisted;
    const std::string key = upperCase(uploadDir + fileNameOf(line));
    for (std::size_t i = 0; i < unlisted.size(); ++i) {
        if (upperCase(unlisted[i].uploadDir + fileNameOf(unlisted[i].line)) != key) continue;
        unlisted[i].line = line;
        return sortdesk.listing.entryCount + static_cast<int>(i) + 1;
    }
    unlisted.push_back({uploadDir, line, true});
    return offeredCount();
}

bool unlistedUploadChanged(const std::string& path, const std::string& line) {
    close_files({probeFile});
    open_file(path, probeFile, 0, mode_input);
    if (file_error_code() != 0) return false;
    const std::int32_t size = file_length(probeFile);
    close_files({probeFile});
    return line.size() < 22 || size != number_value(line.substr(12, 10));
}

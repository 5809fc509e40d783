/*
 * Turns DOS names into host paths, and host errors into DOS and tool error numbers. A table of 26
 * drives gives each mapped letter a host root and a current directory; start_drives fills it, at
 * the latest on first use. A name is split into parts, which are looked up one after another from
 * the drive's root without regard to case, through kept listings where there are some and by lstat
 * otherwise. Patterns use the same walk for their directory and then match the names in it. The
 * table, the count of walks and the last root looked at are shared between calls without locks.
 */
#include "dos_names.h"

#include "dir_cache.h"
#include "error_state.h"
#include "host_paths.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

// A drive's root as last stated, kept while the path to it is followed (dir_cache.h):
// a lookup then needs no stat of its own.
struct KnownRoot {
    std::uint64_t generation = 0;   // 0: not followed, stated for each lookup
    std::int64_t statedAt = 0;
    struct stat root {};
};

// root is an absolute host path, empty while the drive is not mapped. parts are the host names
// from the root down to the drive's current directory.
struct Drive {
    bool mapped = false;
    std::string root;
    std::vector<std::string> parts;
    KnownRoot known;
};

std::array<Drive, 26> drives;
int currentDrive = 'C';
bool drivesStarted = false;

// Used before console_start (which reports a bad table): the table as it stands, else
// drive C as the host's root.
void ensureStarted() {
    // start_drives sets drivesStarted before it reads the table, so a bad table is not tried at
    // each call. The second call below passes no table, which leaves C at /, a root that holds
    // every absolute path.
    if (drivesStarted) return;
    std::string problem;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr || !start_drives(std::getenv("DOS_DRIVES"), cwd, problem))
        start_drives(nullptr, getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/", problem);
}

int driveIndex(int letter) {
    letter = upper_case(letter);
    if (letter < 'A' || letter > 'Z') return -1;
    return letter - 'A';
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string joinHost(const std::string& root, const std::vector<std::string>& parts) {
    std::string path = root;
    for (const std::string& part : parts) append_host_name(path, part);
    return path.empty() ? "/" : path;
}

// "/srv//bbs/" -> "/srv/bbs"; false when not absolute.
bool normaliseRoot(std::string_view text, std::string& root) {
    if (text.empty() || text[0] != '/') return false;
    std::string out;
    for (char c : text) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    // start_drives passes the working directory through followed_host_path as well, so that
    // pathBelow compares roots and paths in the same form.
    root = followed_host_path(out);
    return true;
}

// The part of path below root, split into parts; false when path is not on root.
bool pathBelow(const std::string& root, const std::string& path,
               std::vector<std::string>& parts) {
    if (root != "/") {
        if (path.compare(0, root.size(), root) != 0) return false;
        // The match must end at a whole part: with root /srv/bbs, the path /srv/bbsold begins with
        // the root but goes on with o, so it is not below it.
        if (path.size() > root.size() && path[root.size()] != '/') return false;
    }
    parts.clear();
    std::string part;
    for (std::size_t k = root == "/" ? 0 : root.size(); k <= path.size(); ++k) {
        if (k == path.size() || path[k] == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += path[k];
        }
    }
    return true;
}

// The drive whose root holds the host path most closely (the longest root), and the
// path's parts below it; 0 when it lies on no drive.
int driveHolding(const std::string& path, std::vector<std::string>& parts) {
    std::size_t best = 0;
    int bestLetter = 0;
    for (int index = 0; index < 26; ++index) {
        Drive& drive = drives[static_cast<std::size_t>(index)];
        std::vector<std::string> below;
        if (!drive.mapped || !pathBelow(drive.root, path, below)) continue;
        // With C=/ and D=/srv/bbs, the path /srv/bbs/files lies on both; D has the longer root and
        // wins, with the one part files. Of two drives with the same root the earlier letter
        // stays.
        if (bestLetter == 0 || drive.root.size() > best) {
            best = drive.root.size();
            bestLetter = 'A' + index;
            parts = below;
        }
    }
    return bestLetter;
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The host name of one part inside directory: an exact match first, then the first
// match without regard to case; "" when none. isDirectoryPart tells whether what was
// found is a directory (or a link to one).
std::string findPart(const std::string& directory, const std::string& part, bool& isDirectoryPart) {
    struct stat info {};
    std::string exact = host_join(directory, part);
    // lstat, so that a link that leads nowhere still counts as an existing name.
    if (lstat(exact.c_str(), &info) == 0) {
        isDirectoryPart = S_ISDIR(info.st_mode) || (S_ISLNK(info.st_mode) && isDirectory(exact));
        return part;
    }
    std::string host = name_in_directory(directory, part);
    if (!host.empty()) isDirectoryPart = isDirectory(host_join(directory, host));
    return host;
}

// Directories met on a walk are read and kept only once a program has resolved
// lookups_before_keeping names (dir_cache.h).
unsigned walks = 0;

// One part looked up in a kept listing of directory, which is exact, so a name it does
// not hold does not exist. A kind not yet known is found by lstat and remembered. Sets
// next to the kept listing of the part when it is a directory (null when there is none).
std::string findKeptPart(const DirectoryListing& listing, const std::string& directory,
                         const std::string& part, bool& isDirectoryPart,
                         const DirectoryListing*& next, unsigned char& knownKind, std::int64_t& lookedSize) {
    next = nullptr;
    knownKind = 0;
    lookedSize = -1;
    std::string host = part;
    // kinds is keyed by host name, so this is the exact match; names is keyed by the upper-case
    // form and gives the first name seen.
    auto entry = listing.kinds.find(part);
    if (entry == listing.kinds.end()) {
        auto found = listing.names.find(dos_upper(part));
        if (found == listing.names.end()) return {};
        host = found->second.front();
        entry = listing.kinds.find(host);
        if (entry == listing.kinds.end()) return {};
    }
    NameKind kind = entry->second;
    if (kind.type == DT_UNKNOWN) {
        struct stat info {};
        // When lstat fails, the part is looked up on the disk as if no listing were kept. next
        // stays null, so the walk goes on without listings from here.
        if (lstat(host_join(directory, host).c_str(), &info) != 0) return findPart(directory, part, isDirectoryPart);
        kind = {info.st_ino, static_cast<unsigned char>(S_ISDIR(info.st_mode)   ? DT_DIR
                                                        : S_ISLNK(info.st_mode) ? DT_LNK
                                                        : S_ISREG(info.st_mode) ? DT_REG
                                                                                : DT_UNKNOWN)};
        if (kind.type == DT_REG) lookedSize = info.st_size;
        if (kind.type != DT_UNKNOWN) remember_kind(listing, host, kind);
        else kind.type = DT_CHR;   // some other kind of file: never a directory
    }
    // DT_CHR also stands for a kind that could not be told, so it is not passed on: known_kind
    // stays 0 and callers look for themselves.
    if (kind.type != DT_CHR) knownKind = kind.type;
    isDirectoryPart = kind.type == DT_DIR || (kind.type == DT_LNK && isDirectory(host_join(directory, host)));
    // A link to a directory gets no next listing, since kind.inode is the link's own.
    if (kind.type == DT_DIR) {
        // Copied out, because by the pointer rule in dir_cache.h listing may end with the next
        // call to kept_listing or keep_listing. Nothing below may read listing again.
        const dev_t device = listing.device;
        next = kept_listing(device, kind.inode);
        if (next == nullptr && walks > lookups_before_keeping)
            next = keep_listing(host_join(directory, host), device, kind.inode);
        if (next != nullptr && !next->searchable) next = nullptr;
    }
    return host;
}

// The names in a listing that a pattern matches. A pattern without wildcards matches only
// its own name, and that name with or without a final dot when it has no extension.
std::vector<std::string> matchingNames(const DirectoryListing& listing, const std::string& pattern) {
    std::vector<std::string> names;
    auto take = [&](const std::vector<std::string>& hosts) {
        for (const std::string& host : hosts)
            if (dos_wildcard_match(pattern, host)) names.push_back(host);
    };
    // Every name is tried, in the order of the hash map, so callers that need a fixed order sort
    // the result.
    if (has_wildcards(pattern)) {
        for (const auto& [key, hosts] : listing.names) take(hosts);
        return names;
    }
    std::string key = dos_upper(pattern);
    // back() needs a pattern that is not empty; find_files turns away an empty one before it
    // calls.
    if (key.back() == '.') key.pop_back();
    // README is looked up with and without a final dot. For A.TXT the second key ends in a dot as
    // well, but take refuses such a name, as its last dot leaves an empty extension.
    for (const std::string& candidate : {key, key + "."}) {
        auto found = listing.names.find(candidate);
        if (found != listing.names.end()) take(found->second);
    }
    return names;
}

bool isNulDevice(std::string_view part) {
    std::string_view base = part.substr(0, part.find('.'));
    return same_name_ignoring_case(base, "NUL");
}

// Matches one part (base or extension) of a name against the same part of a pattern.
bool matchPart(std::string_view pattern, std::string_view name) {
    std::size_t k = 0;
    for (; k < pattern.size(); ++k) {
        char p = pattern[k];
        // The star takes the rest of this part, whatever follows it in the pattern: A*B matches
        // AC.
        if (p == '*') return true;
        if (k >= name.size()) {
            // "?" also matches nothing at the end of the part
            for (std::size_t rest = k; rest < pattern.size(); ++rest)
                if (pattern[rest] != '?' && pattern[rest] != '*') return false;
            return true;
        }
        if (p != '?' && upper_case(p) != upper_case(name[k])) return false;
    }
    return k == name.size();
}

void splitAtLastDot(std::string_view text, std::string_view& base, std::string_view& ext) {
    // A.B.C splits into A.B and C. README with and without a final dot gives an empty extension,
    // so both match the same patterns.
    std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        base = text;
        ext = {};
    } else {
        base = text.substr(0, dot);
        ext = text.substr(dot + 1);
    }
}

}  // namespace

// ---- drives ------------------------------------------------------------------------

bool start_drives(const char* dos_drives, const std::string& working_directory,
                  std::string& problem) {
    // The table starts afresh at each call, with C at / until an entry for C replaces it. A later
    // entry for the same letter replaces an earlier one. When an entry is bad, false is returned
    // with the ones before it already mapped.
    drives = {};
    drivesStarted = true;
    drives['C' - 'A'].mapped = true;
    drives['C' - 'A'].root = "/";
    std::string_view table = dos_drives != nullptr ? dos_drives : "";
    while (!table.empty()) {
        std::size_t end = table.find(';');
        std::string_view entry = table.substr(0, end);
        table = end == std::string_view::npos ? std::string_view{} : table.substr(end + 1);
        while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
        if (entry.empty()) continue;
        std::string root;
        int index = driveIndex(entry[0]);
        // The size test comes first, so that entry[1] is there to read. C=/ is the shortest kind
        // of entry that passes; a relative root is refused by normaliseRoot.
        if (entry.size() < 3 || index < 0 || entry[1] != '=' ||
            !normaliseRoot(entry.substr(2), root)) {
            problem = "DOS_DRIVES: \"" + std::string(entry) +
                      "\" is not a drive mapping like C=/srv/bbs";
            return false;
        }
        drives[static_cast<std::size_t>(index)].mapped = true;
        drives[static_cast<std::size_t>(index)].root = root;
    }
    const std::string cwd = followed_host_path(working_directory);
    std::vector<std::string> parts;
    int letter = driveHolding(cwd, parts);
    if (letter == 0) {
        problem = "the working directory " + cwd +
                  " lies on no DOS drive (see DOS_DRIVES)";
        return false;
    }
    currentDrive = letter;
    // The working directory sets this drive's current directory; the other drives start at their
    // roots.
    drives[static_cast<std::size_t>(letter - 'A')].parts = parts;
    return true;
}

int map_spare_drive(const std::string& host_directory) {
    ensureStarted();
    std::string root;
    if (!normaliseRoot(host_directory, root)) return 0;
    // Searched from Z down, so last_drive, which stops at the first gap, does not reach the spare
    // drive from a lower one while a letter between them is free.
    for (int index = 25; index >= 0; --index) {
        Drive& drive = drives[static_cast<std::size_t>(index)];
        if (drive.mapped) continue;
        drive.mapped = true;
        drive.root = root;
        drive.parts.clear();
        return 'A' + index;
    }
    return 0;
}

std::string dos_name_of_host_path(const std::string& host_path) {
    ensureStarted();
    std::vector<std::string> parts;
    int letter = driveHolding(host_path, parts);
    if (letter == 0) return {};
    std::string name(1, static_cast<char>(letter));
    name += ":";
    for (const std::string& part : parts) name += "\\" + part;
    return parts.empty() ? name + "\\" : name;
}

bool drive_mapped(int letter) {
    ensureStarted();
    int index = driveIndex(letter);
    return index >= 0 && drives[static_cast<std::size_t>(index)].mapped;
}

const std::string& drive_root(int letter) {
    static const std::string none;
    ensureStarted();
    int index = driveIndex(letter);
    return index >= 0 ? drives[static_cast<std::size_t>(index)].root : none;
}

int current_drive_letter() {
    ensureStarted();
    return currentDrive;
}

void set_current_drive_letter(int letter) {
    if (drive_mapped(letter)) currentDrive = 'A' + driveIndex(letter);
}

const std::vector<std::string>& drive_parts(int letter) {
    static const std::vector<std::string> none;
    ensureStarted();
    int index = driveIndex(letter);
    return index >= 0 ? drives[static_cast<std::size_t>(index)].parts : none;
}

// Nothing is checked here: the parts must be the host names of a directory below the root, as
// enter_directory makes sure before it calls.
void set_drive_parts(int letter, std::vector<std::string> parts) {
    int index = driveIndex(letter);
    if (index >= 0) drives[static_cast<std::size_t>(index)].parts = std::move(parts);
}

void follow_host_directory(const std::string& path) {
    // The path of the last successful chdir, which saves a call when it has not changed. A failed
    // chdir empties it, so the next call tries again. This holds as long as the process changes
    // its directory through this function alone.
    static std::string entered;
    if (path == entered) return;
    entered = chdir(path.c_str()) == 0 ? path : std::string();
}

std::string drive_host_directory(int letter) {
    return joinHost(drive_root(letter), drive_parts(letter));
}

std::string drive_dos_directory(int letter) {
    std::string text;
    for (const std::string& part : drive_parts(letter)) text += "\\" + dos_upper(part);
    return text.empty() ? "\\" : text;
}

// ---- names -------------------------------------------------------------------------

namespace {

// The start of the last walk: its drive, whether its root was found, and the root's identity.
struct WalkStart {
    int letter = 0;
    bool found = false;
    struct stat root {};
};
WalkStart lastStart;

// A known root is stated again at least this often, so that even a file system mounted
// over its path is met soon.
constexpr std::int64_t root_restat_ns = 100'000'000;

std::int64_t monotonicNs() {
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// States the drive's root, or takes it from the last stat while nothing on its path has
// changed since; every change reported so far is applied to the kept listings either way.
void lookAtRoot(int letter, WalkStart& start) {
    start.letter = letter;
    KnownRoot& known = drives[static_cast<std::size_t>(driveIndex(letter))].known;
    const std::int64_t now = monotonicNs();
    // A root stated 40 ms ago can be taken from memory, one stated 120 ms ago is stated again.
    // path_followed_since is asked last and applies the waiting change reports itself, so no
    // refresh is needed on this way.
    if (known.generation != 0 && now - known.statedAt < root_restat_ns && path_followed_since(known.generation)) {
        start.found = true;
        start.root = known.root;
        return;
    }
    const std::string& root = drive_root(letter);
    // Followed once lookups are many enough to keep listings (lookups_before_keeping).
    known.generation = walks > lookups_before_keeping ? follow_path(root) : 0;
    known.statedAt = now;
    start.found = stat(root.c_str(), &start.root) == 0 && S_ISDIR(start.root.st_mode);
    if (!start.found) known.generation = 0;
    known.root = start.root;
    if (start.found) refresh_directory_listings();
}

int resolveName(std::string_view name, ResolvedName& out, bool sameStart) {
    out = ResolvedName{};
    // Cleared before the early returns below, so that a failed name leaves nothing for
    // resolve_next_name to reuse.
    if (!sameStart) lastStart.letter = 0;
    ensureStarted();
    // The path goes to the host as a C string, which would end at a zero byte and name something
    // else.
    if (name.find('\0') != std::string_view::npos) return 2;
    int letter = currentDrive;
    if (name.size() >= 2 && name[1] == ':') {
        if (driveIndex(name[0]) < 0 || !drive_mapped(name[0])) return 15;
        letter = 'A' + driveIndex(name[0]);
        name.remove_prefix(2);
    }
    out.drive = letter;
    std::vector<std::string> parts;
    // With D at \FILES, D:A.TXT becomes the parts FILES and A.TXT, while D:\A.TXT starts at the
    // root.
    if (name.empty() || !isSeparator(name[0])) parts = drive_parts(letter);
    std::string part;
    for (std::size_t k = 0; k <= name.size(); ++k) {
        if (k < name.size() && !isSeparator(name[k])) {
            part += name[k];
            continue;
        }
        // A wildcard in the last part gives 2, one in a part before a separator gives 3: DIR\A* is
        // 2, A*\B is 3.
        if (has_wildcards(part)) return name.find_first_of("\\/", k) == std::string_view::npos ? 2 : 3;
        if (part == "..") {
            // Worked out on the text before the walk: LINK\.. is the directory that holds LINK,
            // wherever the link leads, and \..\A is \A.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    }

    // Walk the host directories; a part that does not exist is kept as written. While
    // the walk is in kept listings (from the drive's root on), no part needs a stat.
    std::string path = drive_root(letter);
    path.reserve(path.size() + name.size() + 128);   // the parts, grown once
    // Reuse skips the look at the root and the refresh that goes with it, so both names of a
    // rename are seen as of the same refresh.
    const bool reuse = sameStart && lastStart.letter == letter;
    if (!reuse) lookAtRoot(letter, lastStart);
    const struct stat rootInfo = lastStart.root;
    bool found = lastStart.found;
    out.parent_exists = found;
    const DirectoryListing* kept = nullptr;
    if (found) {
        // The count stops at 129, so start_keeping_listings is called once, on the walk that takes
        // it from 128 to 129, and the counter cannot overflow.
        if (walks <= lookups_before_keeping && ++walks > lookups_before_keeping) start_keeping_listings();
        kept = kept_listing(rootInfo.st_dev, rootInfo.st_ino);
        if (kept == nullptr && walks > lookups_before_keeping)
            kept = keep_listing(path, rootInfo.st_dev, rootInfo.st_ino);
        if (kept != nullptr && !kept->searchable) kept = nullptr;
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        bool last = k + 1 == parts.size();
        bool isDirectoryPart = false;
        if (found) {
            // Set whether or not the last part exists, so that a rename can also make its new name
            // through the kept folder.
            if (last && kept != nullptr) {
                out.in_kept_folder = true;
                out.folder_device = kept->device;
                out.folder_inode = kept->inode;
            }
            const DirectoryListing* next = nullptr;
            unsigned char knownKind = 0;
            std::int64_t lookedSize = -1;
            std::string host = kept != nullptr
                                   ? findKeptPart(*kept, path, parts[k], isDirectoryPart, next, knownKind, lookedSize)
                                   : findPart(path, parts[k], isDirectoryPart);
            if (last && !host.empty()) {
                out.known_kind = knownKind;
                out.looked_size = lookedSize;
            }
            // findPart leaves next null, so once the walk has left the kept listings it does not
            // come back to them.
            kept = next;
            // The host's spelling replaces the one given. From the first missing part on, the rest
            // is appended as written without a look at the disk.
            if (!host.empty()) parts[k] = host;
            else found = false;
        }
        append_host_name(path, parts[k]);
        // For A\B\C, a missing B or a file B clears parent_exists and leads to error 3; a missing
        // C keeps it and leads to 2.
        if (!last && !(found && isDirectoryPart)) {
            found = false;
            out.parent_exists = false;
        }
    }
    // kept is now the listing of the named directory itself, or of the drive's root when there are
    // no parts.
    out.known_searchable_directory = found && kept != nullptr;
    if (out.known_searchable_directory) {
        out.device = kept->device;
        out.inode = kept->inode;
    }
    out.parts = std::move(parts);
    out.path = std::move(path);
    out.exists = found;
    out.is_device_nul = !out.parts.empty() && isNulDevice(out.parts.back());
    return 0;
}

}  // namespace

int resolve_name(std::string_view name, ResolvedName& out) { return resolveName(name, out, false); }

int resolve_next_name(std::string_view name, ResolvedName& out) { return resolveName(name, out, true); }

int resolve_existing(std::string_view name, ResolvedName& out, int root_error) {
    int dosError = resolve_name(name, out);
    if (dosError == 0 && !out.exists) dosError = out.parent_exists ? 2 : 3;
    // A drive's root exists but has no last part, so callers that use parts.back() pass a
    // root_error other than 0.
    if (dosError == 0 && out.parts.empty()) dosError = root_error;
    return dosError;
}

int resolve_pattern(std::string_view name, ResolvedPattern& out) {
    out = ResolvedPattern{};
    std::size_t cut = name.find_last_of("\\/");
    // D:*.TXT has no separator, so it is cut after the colon: the directory becomes that drive's
    // current one, and the pattern is *.TXT.
    if (cut == std::string_view::npos && name.size() >= 2 && name[1] == ':') cut = 1;
    std::string_view directory = cut == std::string_view::npos ? std::string_view{} : name.substr(0, cut + 1);
    out.pattern = std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
    std::string directoryName(directory);
    if (directoryName.empty()) directoryName = ".";
    else if (directoryName.back() == ':') directoryName += ".";
    int error = resolve_name(directoryName, out.directory);
    if (error == 2) error = 3;
    if (error != 0) return error;
    if (!out.directory.exists ||
        !(out.directory.known_searchable_directory || isDirectory(out.directory.path)))
        return 3;
    return 0;
}

int find_files(const ResolvedPattern& where, std::vector<std::string>& names) {
    names.clear();
    // These name no file. The test also keeps an empty pattern from matchingNames.
    if (where.pattern.empty() || where.pattern == "." || where.pattern == "..") return 0;
    const DirectoryListing* listing = nullptr;
    if (where.directory.known_searchable_directory) {
        refresh_directory_listings();
        listing = kept_listing(where.directory.device, where.directory.inode);
    }
    if (listing == nullptr) listing = directory_listing(where.directory.path);
    if (listing == nullptr) return dos_error_from_errno(errno, true);
    for (std::string& name : matchingNames(*listing, where.pattern)) {
        auto kind = listing->kinds.find(name);
        // The listing's word is enough for a regular file. Other kinds are stated, so a link to a
        // regular file counts and a directory drops out.
        if (kind != listing->kinds.end() && kind->second.type == DT_REG) {
            names.push_back(std::move(name));   // a regular file, not a link
            continue;
        }
        struct stat info {};
        std::string path = host_join(where.directory.path, name);
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        names.push_back(std::move(name));
    }
    return 0;
}

// The pattern *.* also matches README, since a star matches an empty extension; a star alone has
// an empty extension and so does not match A.TXT.
bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
    std::string_view patternBase, patternExt, nameBase, nameExt;
    splitAtLastDot(pattern, patternBase, patternExt);
    splitAtLastDot(name, nameBase, nameExt);
    return matchPart(patternBase, nameBase) && matchPart(patternExt, nameExt);
}

bool has_wildcards(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

// ---- files -------------------------------------------------------------------------

bool is_read_only(const std::string& host_path, const struct stat& info) {
    // Tested before the access check, because root passes that one even for a file without write
    // bits.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return faccessat(AT_FDCWD, host_path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT;
}

// ---- error numbers -----------------------------------------------------------------

int dos_error_from_errno(int host_errno, bool parent_missing) {
    switch (host_errno) {
    case 0: return 0;
    // ENOENT alone does not tell a missing file from a missing directory, so the caller has to
    // say.
    case ENOENT: return parent_missing ? 3 : 2;
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return 3;
    case EMFILE: case ENFILE: return 4;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: case EEXIST: case ENOSPC:
    case EDQUOT: case EFBIG: case ENOTEMPTY: case EBUSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EXDEV: return 17;
    case EROFS: return 19;                                   // write protected
    case ENXIO: case ENODEV: case ENOMEDIUM: case ETIMEDOUT: return 21;   // not ready
    case EAGAIN: return 33;                                  // lock violation
    case EINVAL: return 1;
    default: return 31;                                      // general failure
    }
}

bool disk_full(int host_errno) { return host_errno == ENOSPC || host_errno == EDQUOT || host_errno == EFBIG; }

// The second step after dos_error_from_errno: ENOENT becomes 2 and then 53, EACCES becomes 5 and
// then 75. Numbers without an entry, such as 1 from EINVAL, become 127.
int tool_error_from_dos(int dos_error) {
    switch (dos_error) {
    case 0: return 0;
    case 2: case 18: return 53;
    case 3: return 76;
    case 4: return 78;
    case 5: case 16: return 75;
    case 6: return 52;
    case 15: return 77;
    case 17: return 74;
    case 19: return 70;
    case 20: return 68;
    case 21: return 71;
    case 22: case 23: case 24: case 25: case 27: case 30: case 31: return 57;
    case 26: return 72;
    case 28: return 27;
    case 29: return 25;
    case 32: return 86;
    case 33: return 85;
    default: return 127;
    }
}

void fail_tool_with_dos_error(int dos_error) {
    // 0 does nothing, so results can be passed on untested; an error set earlier is not cleared.
    if (dos_error != 0) fail_tool_operation(tool_error_from_dos(dos_error));
}

bool tool_name_usable(std::string_view name) {
    if (!name.empty() && name.size() <= dos_name_limit) return true;
    fail_tool_operation(64);
    return false;
}

// Whose rights a root run has (work_as_owner): before a run first uses a place, who
// besides root could have put it there or changed it is looked up; the one such user
// becomes the run's user for good, and a place that another user as well may change is
// refused.
#include <cerrno>
#include <climits>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "dos/dir_cache.h"
#include "dos/dos_names.h"
#include "dos/file_writers.h"
#include "dosfiles.h"
#include "host_paths.h"
#include "printable_text.h"
#include "process_state.h"

namespace {

constexpr uid_t everyUser = static_cast<uid_t>(-1);
constexpr int linkLimit = 40;   // as the kernel follows them

// Somebody other than root who may change a place: where, and (for an owner) the group
// of what they own there.
struct Hand {
    uid_t user;
    std::string where;
    gid_t group;
};

const bool startedAsRoot = geteuid() == 0;
bool switched = false;
uid_t runUser = 0;
std::string refusal;
// Folders and files already looked at (with how far they count): a folder on the way to
// many places is counted once.
std::set<std::string> counted;
// Places looked at and found to be the run's: nobody else may change where they lead.
std::set<std::string> claimed;
std::vector<Hand> hands;   // of the place being looked at

std::vector<uid_t> usersOfGroup(gid_t group) {
    static std::vector<std::pair<gid_t, std::vector<uid_t>>> known;
    for (const auto& entry : known)
        if (entry.first == group) return entry.second;
    known.emplace_back(group, users_of_group(group));
    return known.back().second;
}

void addHand(uid_t user, const std::string& where, gid_t group) {
    if (user != 0) hands.push_back({user, where, group});
}

// Who may change what is at path: its owner, and everyone its mode and access list let
// write, except in a sticky folder whose name for the place exists (its other users may
// make names in it, but never replace one that is not theirs).
void countWriters(const std::string& path, const struct stat& info, bool nameExists) {
    const bool ownerOnly = nameExists && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
    if (!counted.insert((ownerOnly ? "o " : "w ") + path).second) return;
    const FileWriters writers = writers_of(path, info);
    addHand(writers.owner, path, info.st_gid);
    if (ownerOnly) return;
    for (uid_t user : writers.users) addHand(user, path, info.st_gid);
    for (gid_t group : writers.groups)
        for (uid_t user : usersOfGroup(group)) addHand(user, path, group);
    if (writers.everyone) addHand(everyUser, path, info.st_gid);
}

std::vector<std::string> partsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Walks the host path as the kernel does, following links: every folder a name is
// looked up in counts, every link its owner, and what the path leads to. The walk ends
// where a name is missing (or the run may not look further): whoever may write that
// folder may make the name.
void countPath(const std::string& hostPath) {
    std::vector<std::string> rest = partsOf(hostPath);
    std::string folder = "/";
    struct stat folderInfo {};
    if (lstat(folder.c_str(), &folderInfo) != 0) return;
    int links = 0;
    while (!rest.empty()) {
        const std::string part = rest.front();
        rest.erase(rest.begin());
        if (part == ".") continue;
        if (part == "..") {
            folder = host_parent(folder);
            if (lstat(folder.c_str(), &folderInfo) != 0) return;
            continue;
        }
        const bool last = rest.empty();
        const std::string path = host_join(folder, part);
        struct stat info {};
        const bool exists = lstat(path.c_str(), &info) == 0;
        countWriters(folder, folderInfo, exists);
        if (!exists) return;
        if (S_ISLNK(info.st_mode)) {
            countWriters(path, info, true);
            char target[PATH_MAX];
            ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
            if (length <= 0 || ++links > linkLimit) return;
            const std::string to(target, static_cast<std::size_t>(length));
            std::vector<std::string> more = partsOf(to);
            rest.insert(rest.begin(), more.begin(), more.end());
            if (to[0] == '/') {
                folder = "/";
                if (lstat(folder.c_str(), &folderInfo) != 0) return;
            }
            continue;
        }
        if (last) countWriters(path, info, false);
        if (!S_ISDIR(info.st_mode)) return;
        folder = path;
        folderInfo = info;
    }
}

std::string quotedForShell(const std::string& word) {
    if (!word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-./:=@%+,") ==
                             std::string::npos)
        return word;
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string programName() {
    const std::vector<std::string>& arguments = program_arguments();
    return arguments.empty() ? "the program" : host_base_name(arguments[0]);
}

// "sudo -u bbs SORTDESK 'C:\MLBS\NODE1'": the program's own command line, as that user.
std::string commandAs(const std::string& user) {
    std::string command = "sudo -u " + quotedForShell(user) + " " + quotedForShell(programName());
    const std::vector<std::string>& arguments = program_arguments();
    for (std::size_t k = 1; k < arguments.size(); ++k) command += " " + quotedForShell(arguments[k]);
    return command;
}

std::string nameOf(uid_t user) { return user == everyUser ? "every user" : user_name(user); }

// The places named in `why` are folder names, the tree's users' words: they come in
// through printable_text, so they reach neither the screen's driver nor the terminal.
int refuse(const std::string& why, uid_t suggested) {
    refusal = "Not run as root: " + why + ". Run " + programName() + " as the user whose files these are, e.g. " +
              commandAs(suggested == everyUser ? std::string("USER") : user_name(suggested));
    return -1;
}

// Becomes the user for good: its groups, its group and user ids (real, effective and
// saved), and no program started from now on may gain rights (set-user-id programs
// included). The kept directory listings knew what root could search: they go.
bool become(const Hand& hand, std::string& problem) {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    const bool known = getpwuid_r(hand.user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
    const gid_t group = known ? entry.pw_gid : hand.group;
    bool done = (known ? initgroups(entry.pw_name, group) : setgroups(1, &group)) == 0 &&
                setresgid(group, group, group) == 0 && setresuid(hand.user, hand.user, hand.user) == 0 &&
                prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
    if (!done) problem = std::strerror(errno);
    uid_t real = 0, effective = 0, saved = 0;
    if (done && (getresuid(&real, &effective, &saved) != 0 || real != hand.user || effective != hand.user ||
                 saved != hand.user || setuid(0) == 0)) {
        done = false;
        problem = "the user ids did not change";
    }
    if (!done) return false;
    forget_directory_listings();
    if (known) {
        set_environment_value("HOME", entry.pw_dir);
        set_environment_value("USER", entry.pw_name);
        set_environment_value("LOGNAME", entry.pw_name);
    }
    return true;
}

}  // namespace

int work_as_owner(std::string_view name) {
    if (!startedAsRoot) return 0;
    if (!refusal.empty()) return -1;
    ResolvedName resolved;
    // No name, or one that leads nowhere, is no place: nothing is used there.
    if (name.empty() || resolve_name(name, resolved) != 0 || resolved.path.empty()) return 0;
    if (claimed.count(resolved.path) != 0) return 0;
    hands.clear();
    countPath(resolved.path);
    const Hand* first = nullptr;   // the first hand that is not the run's user
    const Hand* other = nullptr;   // the first hand of another user than that one
    const Hand* anyone = nullptr;
    for (const Hand& hand : hands) {
        if (switched && hand.user == runUser) continue;
        if (hand.user == everyUser && anyone == nullptr) anyone = &hand;
        if (first == nullptr) first = &hand;
        else if (other == nullptr && hand.user != first->user) other = &hand;
    }
    if (first == nullptr) {
        claimed.insert(resolved.path);
        return 0;
    }
    if (anyone != nullptr) {
        uid_t suggested = switched ? runUser : everyUser;   // the user the run is for, when one is known
        for (const Hand& hand : hands)
            if (suggested == everyUser) suggested = hand.user;
        return refuse(printable_text(anyone->where) + " may be changed by every user", suggested);
    }
    if (switched)
        return refuse(printable_text(first->where) + " may be changed by " + nameOf(first->user) + ", and the run works for " +
                          nameOf(runUser),
                      runUser);
    if (other != nullptr)
        return refuse(other->where == first->where
                          ? printable_text(first->where) + " may be changed by " + nameOf(first->user) + " and " +
                                nameOf(other->user)
                          : printable_text(other->where) + " may be changed by " + nameOf(other->user) + ", and " +
                                printable_text(first->where) + " by " + nameOf(first->user),
                      first->user);
    std::string problem;
    if (!become(*first, problem))
        return refuse(programName() + " cannot take the rights of " + nameOf(first->user) + ", who may change " +
                          printable_text(first->where) + " (" + problem + ")",
                      first->user);
    switched = true;
    runUser = first->user;
    claimed.insert(resolved.path);
    return 0;
}

std::string owner_refusal() { return refusal; }

// The run lock (lock_for_run): one run at a time per file, held only by a program of a
// user who may write that file. It is taken without opening the file anew (an open would
// break a hold of the file, hold_others_off), and a name the program holds already is
// held again with the file it names now (a run that put a new file in its place).
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>

#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "file_writers.h"
#include "host_files.h"
#include "host_paths.h"
#include "letter_case.h"
#include "numbered_files.h"
#include "operation_start.h"

namespace {

// Opens a file (or folder) and locks it without waiting; -1 when it cannot, with taken 0 when
// another program holds it, -1 when there is nothing to hold (the run's own steps then
// meet the cause). A file the program has open as a numbered file is locked through that
// open.
int lockedOpen(const std::string& path, int& taken) {
    taken = -1;
    struct stat info {};
    int fd = stat(path.c_str(), &info) == 0 ? own_open_of(info) : -1;
    if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    if (errno == EWOULDBLOCK) taken = 0;
    close(fd);
    return -1;
}

// A hold is a socket bound to an abstract address (no file anywhere) under the prefix
// "marshlight-run/<key>/", ended by a random part of its own, so that nobody can take
// an address before a run does. Whether a hold counts is asked of the kernel's list of
// Unix sockets, which names each socket's owner: only a user who may write the file
// (or, while there is none, make it in its folder) holds it; anybody else's socket under
// the prefix is passed over. The kernel frees the address with its program. Programs in
// another network namespace do not see it.
const std::string holdPrefix = "marshlight-run/";

struct BoundSocket {
    ino_t inode;
    uid_t owner;
};

// The sockets bound under the prefix and their owners; false when the kernel does not
// list them.
bool boundUnder(const std::string& prefix, std::vector<BoundSocket>& found) {
    found.clear();
    int netlink = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (netlink < 0) return false;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask {};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = ~0u;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    bool listed = send(netlink, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask);
    alignas(nlmsghdr) char buffer[32768];
    bool done = false;
    while (listed && !done) {
        ssize_t got = recv(netlink, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            listed = false;
            break;
        }
        std::size_t left = static_cast<std::size_t>(got);
        for (nlmsghdr* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_type == NLMSG_DONE) done = true;
            if (message->nlmsg_type == NLMSG_ERROR) listed = false;
            if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
            const auto* socketFound = static_cast<const unix_diag_msg*>(NLMSG_DATA(message));
            int length = static_cast<int>(message->nlmsg_len - NLMSG_LENGTH(sizeof *socketFound));
            bool named = false, owned = false;
            BoundSocket bound {socketFound->udiag_ino, 0};
            for (auto* attribute = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(socketFound) + 1);
                 RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
                const char* data = static_cast<const char*>(RTA_DATA(attribute));
                std::size_t size = RTA_PAYLOAD(attribute);
                if (attribute->rta_type == UNIX_DIAG_NAME)
                    named = size > prefix.size() && data[0] == '\0' && std::memcmp(data + 1, prefix.data(), prefix.size()) == 0;
                if (attribute->rta_type == UNIX_DIAG_UID && size >= sizeof(std::uint32_t)) {
                    std::uint32_t owner = 0;
                    std::memcpy(&owner, data, sizeof owner);
                    bound.owner = owner;
                    owned = true;
                }
            }
            if (named && owned) found.push_back(bound);
            if (named && !owned) listed = false;   // a kernel that does not say whose it is
        }
    }
    close(netlink);
    return listed;
}

struct Hold {
    int fd;
    ino_t inode;    // of the socket; 0 for a flock of the fallback below
    pid_t holder;   // a child made by fork shares the socket, but not the hold
    std::string key;
};

// Kept open (close-on-exec) until the program ends: the kernel lets a hold go with its
// program, however it ends, so a hold is never stale.
std::vector<Hold> holds;

// The file each name held leads to, as last held: held again, the name lets that file go.
struct HeldName {
    std::string name, file;
    pid_t holder;
};
std::vector<HeldName> heldNames;

bool ownSocket(ino_t inode) {
    for (const Hold& hold : holds)
        if (hold.inode != 0 && hold.inode == inode && hold.holder == getpid()) return true;
    return false;
}

bool holding(const std::string& key) {
    for (const Hold& hold : holds)
        if (hold.key == key && hold.holder == getpid()) return true;
    return false;
}

// Another program's hold that counts: one of a user among the writers.
bool heldByAWriter(const std::vector<BoundSocket>& bound, const FileWriters& writers) {
    for (const BoundSocket& socketFound : bound)
        if (!ownSocket(socketFound.inode) && may_write(writers, socketFound.owner)) return true;
    return false;
}

int bindUnder(const std::string& prefix) {
    std::uint64_t random = 0;
    if (getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "%s%016llx", prefix.c_str(),
                               static_cast<unsigned long long>(random));
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof address.sun_path - 1) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(length));
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

// Holds the key for this program: 1 when it does (or already did), 0 when a writer's
// program holds it, -1 when the kernel lists no socket owners or makes no sockets.
// Two runs that bind at once both see the other and step back for a random moment, so
// that one of them goes first; a run that went on never steps back, so two never both
// go on.
int holdKey(const std::string& key, const FileWriters& writers) {
    if (holding(key)) return 1;
    const std::string prefix = holdPrefix + key + "/";
    std::vector<BoundSocket> bound;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (!boundUnder(prefix, bound)) return -1;
        if (heldByAWriter(bound, writers)) return 0;
        int fd = bindUnder(prefix);
        if (fd < 0) return -1;
        struct stat info {};
        fstat(fd, &info);
        holds.push_back({fd, info.st_ino, getpid(), key});
        if (boundUnder(prefix, bound) && !heldByAWriter(bound, writers)) return 1;
        holds.pop_back();
        close(fd);
        std::uint32_t pause = 0;
        if (getrandom(&pause, sizeof pause, 0) != static_cast<ssize_t>(sizeof pause)) pause = 0;
        usleep(1000 + pause % 15000);
    }
    return 0;
}

void letGoOfKey(const std::string& key) {
    for (std::size_t k = holds.size(); k-- > 0;)
        if (holds[k].key == key && holds[k].holder == getpid()) {
            close(holds[k].fd);
            holds.erase(holds.begin() + static_cast<std::ptrdiff_t>(k));
        }
}

// The holds taken since there were `count`.
void letGoOfHoldsSince(std::size_t count) {
    while (holds.size() > count) {
        close(holds.back().fd);
        holds.pop_back();
    }
}

// The name now leads to this file ("" for none yet); the file it led to before, when
// no other name held leads there, is let go.
void nameLeadsTo(const std::string& name, const std::string& file) {
    std::string before;
    bool known = false;
    for (HeldName& held : heldNames)
        if (held.holder == getpid() && held.name == name) {
            before = held.file;
            held.file = file;
            known = true;
        }
    if (!known) heldNames.push_back({name, file, getpid()});
    if (before.empty() || before == file) return;
    for (const HeldName& held : heldNames)
        if (held.holder == getpid() && held.file == before) return;
    letGoOfKey(before);
}

std::string hex(unsigned long long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", value);
    return text;
}

// The name of a folder, whether a file has it yet or not: the folder's device and inode
// and a hash of the name in capitals, as DOS names compare.
std::string nameKey(const struct stat& folder, const std::string& name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : name) hash = (hash ^ upper_case(c)) * 1099511628211ull;
    char text[64];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return "n/" + hex(folder.st_dev) + "/" + hex(folder.st_ino) + "/" + text;
}

// The file itself, which its other names (hard links) lead to as well. Its birth time
// goes with its inode where the file system keeps one: a run that replaced its file holds
// the old inode until it ends, and a new file may get that inode meanwhile.
std::string fileKey(const std::string& path, const struct stat& file) {
    std::string key = "f/" + hex(file.st_dev) + "/" + hex(file.st_ino);
    struct statx born {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_INO | STATX_BTIME, &born) == 0 && (born.stx_mask & STATX_BTIME) != 0 &&
        born.stx_ino == file.st_ino)
        key += "/" + hex(static_cast<unsigned long long>(born.stx_btime.tv_sec)) + "." +
               hex(born.stx_btime.tv_nsec);
    return key;
}

// Where the kernel lists no socket owners, or sockets are barred (a confined service),
// the whole folder and the file itself are held by flock instead (which any user who
// may read them can take too). A folder or file this program holds so already is not
// locked again (a second lock of its own would meet the first).
int holdByFlock(const std::string& folder, const struct stat& folderInfo, const std::string& file, bool exists,
                const std::string& byFile) {
    const std::string byFolder = "d/" + hex(folderInfo.st_dev) + "/" + hex(folderInfo.st_ino);
    int taken = -1;
    if (!holding(byFolder)) {
        int held = lockedOpen(folder, taken);
        if (held < 0) return taken;
        holds.push_back({held, 0, getpid(), byFolder});
    }
    if (exists && !holding(byFile)) {
        int held = lockedOpen(file, taken);
        if (held < 0) return taken;
        holds.push_back({held, 0, getpid(), byFile});
    }
    return 1;
}

}  // namespace

int lock_for_run(std::string_view name) {
    begin_tool_operation();
    if (!tool_name_usable(name)) return -1;
    ResolvedName resolved;
    int dosError = resolve_name(name, resolved);
    if (dosError != 0 || resolved.parts.empty()) {
        fail_tool_with_dos_error(dosError != 0 ? dosError : 5);
        return -1;
    }
    // The file a link leads to is what a run rebuilds, so that is what is held: its name
    // (also before the file exists, and after a run installed a new file under it) and,
    // when it exists, the file itself (which its other names, hard links, lead to).
    // Between the look and the hold the name may have come to mean another file (a run
    // that just ended installed its new one): then that one is held instead.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat named {};
        bool exists = stat(resolved.path.c_str(), &named) == 0;
        if ((exists && !S_ISREG(named.st_mode)) || (!exists && errno != ENOENT)) return -1;
        const std::string path = exists ? followed_host_path(resolved.path) : resolved.path;
        const std::string folder = host_parent(path);
        struct stat folderInfo {};
        if (stat(folder.c_str(), &folderInfo) != 0) return -1;
        // Who may hold it: the writers of the file, or of the folder it is to be made in.
        const FileWriters writers = exists ? writers_of(path, named) : writers_of(folder, folderInfo);
        const std::string byName = nameKey(folderInfo, host_base_name(path));
        const std::string byFile = exists ? fileKey(path, named) : std::string();
        // What this attempt takes (never what was held before it) goes when it fails.
        const std::size_t holdsBefore = holds.size();
        int held = holdKey(byName, writers);
        if (held == 1 && exists) held = holdKey(byFile, writers);
        if (held < 0) {
            letGoOfHoldsSince(holdsBefore);
            held = holdByFlock(folder, folderInfo, path, exists, byFile);
        }
        if (held != 1) letGoOfHoldsSince(holdsBefore);
        if (held == 0) return 0;
        if (held < 0) return -1;
        struct stat now {};
        bool stillNamed = stat(resolved.path.c_str(), &now) == 0;
        if (exists ? stillNamed && same_host_file(now, named) : !stillNamed) {
            nameLeadsTo(byName, byFile);
            return -1;
        }
        letGoOfHoldsSince(holdsBefore);
    }
    return -1;
}


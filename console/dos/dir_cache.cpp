#include "dir_cache.h"

#include "dos_names.h"
#include "dosfiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <string_view>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

namespace {

struct CachedDirectory {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;   // permissions and owner when read: a change means read it again
    uid_t owner = 0;
    gid_t group = 0;
    int watch = -1;
    int folder = -1;   // the directory itself (O_PATH), which renames name files by
    std::uint64_t lastUse = 0;
    DirectoryListing listing;
};

// The changes that alter a listing.
// IN_ATTRIB tells when the directory's own permissions change (its listing is then read
// again); for the names inside it comes only with a change of their attributes (chmod,
// times set), never with a write.
// IN_MOVE_SELF changes no listing; it is there for the paths followed (follow_path), as
// one inode has one watch whose reports both use.
constexpr std::uint32_t watched_changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
// What may change where a followed path leads: a directory on it moved or removed, its
// file system unmounted (the kernel adds IN_UNMOUNT and IN_IGNORED by itself).
constexpr std::uint32_t path_changes = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

int notifier = -1;            // the inotify instance; -1 before the first use
bool notifierFailed = false;  // none could be made, or none is kept any more: nothing is kept
int spentNotifier = -1;       // the instance after keep_no_listings, its watches removed
bool keeping = false;         // start_keeping_listings was called
bool settled = false;         // the reports are taken in for the lookups of one step
std::vector<CachedDirectory> cache;
std::uint64_t useClock = 0;
DirectoryListing uncached;    // a directory read for one lookup only
// The watches of the directories on followed paths, and the count of reports that may
// have changed where one leads.
std::vector<int> pathWatches;
std::uint64_t pathGeneration = 1;
// Set while keep_listing reads: a directory is kept then only when it fits beside the
// others, so that keeping it never drops another.
bool onlyWithoutDropping = false;

std::size_t keptNames() {
    std::size_t names = 0;
    for (const CachedDirectory& entry : cache) names += entry.listing.count;
    return names;
}

// File systems on which every change to a directory goes through this machine's kernel,
// so the kernel reports it. Network and user-space file systems are read every time.
bool changesAreReported(int fd) {
    struct statfs info {};
    if (fstatfs(fd, &info) != 0) return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC: case XFS_SUPER_MAGIC: case BTRFS_SUPER_MAGIC: case TMPFS_MAGIC:
    case RAMFS_MAGIC: case F2FS_SUPER_MAGIC: case OVERLAYFS_SUPER_MAGIC: case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC: case REISERFS_SUPER_MAGIC: case NILFS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

void addName(DirectoryListing& listing, std::string_view name, NameKind kind = {}) {
    if (auto known = listing.kinds.find(name); known != listing.kinds.end()) {
        known->second = kind;
        return;
    }
    listing.kinds.emplace(name, kind);
    listing.names[dos_upper(name)].emplace_back(name);
    ++listing.count;
}

void removeName(DirectoryListing& listing, std::string_view name) {
    auto kind = listing.kinds.find(name);
    if (kind == listing.kinds.end()) return;
    listing.kinds.erase(kind);
    auto key = listing.names.find(dos_upper(name));
    if (key == listing.names.end()) return;
    auto host = std::find(key->second.begin(), key->second.end(), name);
    if (host != key->second.end()) key->second.erase(host);
    --listing.count;
    if (key->second.empty()) listing.names.erase(key);
}

// Reads an open directory (the descriptor is closed); false, errno set, when it could not
// be read to its end.
bool readNames(int fd, DirectoryListing& listing) {
    listing = {};
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        std::string_view name = entry->d_name;
        if (name != "." && name != "..") addName(listing, name, {entry->d_ino, entry->d_type});
    }
    int error = errno;
    closedir(dir);
    errno = error;
    return error == 0;
}

void closeFolder(int& folder) {
    if (folder >= 0) close(folder);
    folder = -1;
}

void forget(std::size_t index) {
    inotify_rm_watch(notifier, cache[index].watch);   // EINVAL when the kernel dropped it
    closeFolder(cache[index].folder);
    cache.erase(cache.begin() + static_cast<std::ptrdiff_t>(index));
}

// The listings and the followed paths go (their watches are the caller's to remove).
void dropEverything() {
    for (CachedDirectory& entry : cache) closeFolder(entry.folder);
    cache.clear();
    pathWatches.clear();
    ++pathGeneration;
}

void forgetAll() {
    while (!cache.empty()) forget(cache.size() - 1);
    dropEverything();
}

// A child made by fork without exec shares the parent's instance, and would take the
// parent's reports: it starts afresh.
void startAfreshInChild() {
    if (notifier >= 0) close(notifier);
    if (spentNotifier >= 0) close(spentNotifier);
    notifier = spentNotifier = -1;
    dropEverything();
}

// Removes every watch of the instance (the listings' and the followed paths'); whether
// there was any.
bool removeEveryWatch() {
    for (const CachedDirectory& entry : cache) inotify_rm_watch(notifier, entry.watch);
    // A directory both kept and on a followed path has one watch: EINVAL the second time.
    for (int watch : pathWatches) inotify_rm_watch(notifier, watch);
    const bool any = !cache.empty() || !pathWatches.empty();
    dropEverything();
    return any;
}

bool notifierReady() {
    if (notifier >= 0) return true;
    if (notifierFailed) return false;
    notifier = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notifier < 0) {
        notifierFailed = true;
        return false;
    }
    static bool registered = false;
    if (!registered) pthread_atfork(nullptr, nullptr, startAfreshInChild);
    registered = true;
    return true;
}

// Applies every change reported so far to the listings (while lookups are settled, only
// when asked to: a directory just read takes in what changed while it was read). A
// listing whose changes can no longer be followed is dropped.
void applyReportedChanges(bool evenSettled = false) {
    if (settled && !evenSettled) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(notifier, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return;
        if (got <= 0) {
            forgetAll();
            return;
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event event {};
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += static_cast<ssize_t>(sizeof event + event.len);
            if ((event.mask & IN_Q_OVERFLOW) != 0) {
                forgetAll();
                continue;
            }
            const int watch = event.wd;
            if (event.len == 0 && std::find(pathWatches.begin(), pathWatches.end(), watch) != pathWatches.end() &&
                (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0) {
                pathWatches.clear();   // followed again from the next stat on
                ++pathGeneration;
            }
            auto entry = std::find_if(cache.begin(), cache.end(),
                                      [watch](const CachedDirectory& c) { return c.watch == watch; });
            if (entry == cache.end()) continue;
            if (event.len == 0) {
                // The directory itself: removed or unmounted.
                if ((event.mask & (IN_DELETE_SELF | IN_IGNORED | IN_UNMOUNT | IN_ATTRIB)) != 0)
                    forget(static_cast<std::size_t>(entry - cache.begin()));
                continue;
            }
            if ((event.mask & IN_ATTRIB) != 0) continue;
            std::string_view host(name, strnlen(name, event.len));
            if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) addName(entry->listing, host);
            else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) removeName(entry->listing, host);
            if (entry->listing.count > cached_name_limit)
                forget(static_cast<std::size_t>(entry - cache.begin()));
        }
        // A change is queued before the call that makes it returns, and a read takes
        // every queued report that fits: room left for one more means none was left.
        if (static_cast<std::size_t>(got) + sizeof(inotify_event) + NAME_MAX + 1 <= sizeof buffer) return;
    }
}

CachedDirectory* cachedFor(const struct stat& info) {
    for (CachedDirectory& entry : cache)
        if (entry.device == info.st_dev && entry.inode == info.st_ino) return &entry;
    return nullptr;
}

// Starts following an open directory; -1 when its changes would not all be reported.
int watchDirectory(int fd) {
    if (!keeping || !changesAreReported(fd) || !notifierReady()) return -1;
    // Through the descriptor, so the watch is on the very directory that is read.
    std::string self = "/proc/self/fd/" + std::to_string(fd);
    int watch = inotify_add_watch(notifier, self.c_str(), watched_changes);
    if (watch < 0) return -1;
    for (const CachedDirectory& entry : cache)
        if (entry.watch == watch) return -1;   // already followed under another identity
    return watch;
}

// Drops the least recently used listings, never the one in use, until the cache is
// within its bounds.
void keepWithinBounds() {
    while (cache.size() > 1) {
        std::size_t names = 0;
        for (const CachedDirectory& entry : cache) names += entry.listing.count;
        if (cache.size() <= cached_directory_limit && names <= cached_name_limit) return;
        auto oldest = std::min_element(cache.begin(), cache.end(),
                                       [](const CachedDirectory& a, const CachedDirectory& b) {
                                           return a.lastUse < b.lastUse;
                                       });
        forget(static_cast<std::size_t>(oldest - cache.begin()));
    }
}

const DirectoryListing* readUncached(const std::string& directory) {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return readNames(fd, uncached) ? &uncached : nullptr;
}

}  // namespace

const DirectoryListing* directory_listing(const std::string& directory) {
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0) return nullptr;
    if (notifier >= 0) {
        applyReportedChanges();
        CachedDirectory* entry = cachedFor(info);
        if (entry != nullptr && (entry->mode != info.st_mode || entry->owner != info.st_uid ||
                                 entry->group != info.st_gid)) {
            forget(static_cast<std::size_t>(entry - cache.data()));
            entry = nullptr;
        }
        if (entry != nullptr) {
            entry->lastUse = ++useClock;
            keepWithinBounds();
            return &cachedFor(info)->listing;
        }
    }
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (fstat(fd, &info) != 0) {
        int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    int watch = watchDirectory(fd);
    if (watch < 0) return readNames(fd, uncached) ? &uncached : nullptr;

    // The watch is in place before the directory is read, so a change made while it is
    // read is reported and applied below.
    CachedDirectory fresh;
    fresh.device = info.st_dev;
    fresh.inode = info.st_ino;
    fresh.mode = info.st_mode;
    fresh.owner = info.st_uid;
    fresh.group = info.st_gid;
    fresh.watch = watch;
    fresh.lastUse = ++useClock;
    bool searchable = faccessat(fd, ".", X_OK, AT_EACCESS) == 0;
    fresh.folder = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (!readNames(fd, fresh.listing)) {
        int error = errno;
        inotify_rm_watch(notifier, watch);
        closeFolder(fresh.folder);
        errno = error;
        return nullptr;
    }
    if (fresh.listing.count > cached_name_limit ||
        (onlyWithoutDropping && (cache.size() >= cached_directory_limit ||
                                 keptNames() + fresh.listing.count > cached_name_limit))) {
        inotify_rm_watch(notifier, watch);
        closeFolder(fresh.folder);
        uncached = std::move(fresh.listing);
        return &uncached;
    }
    fresh.listing.device = info.st_dev;
    fresh.listing.inode = info.st_ino;
    fresh.listing.searchable = searchable;
    cache.push_back(std::move(fresh));
    applyReportedChanges(true);
    keepWithinBounds();
    if (CachedDirectory* entry = cachedFor(info)) return &entry->listing;
    return readUncached(directory);   // dropped at once (removed, grown too large)
}

std::string name_in_directory(const std::string& directory, std::string_view name) {
    if (keeping && !notifierFailed) {
        const DirectoryListing* listing = directory_listing(directory);
        if (listing == nullptr) return {};
        auto found = listing->names.find(dos_upper(name));
        return found == listing->names.end() ? std::string() : found->second.front();
    }
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) return {};
    std::string host;
    while (dirent* entry = readdir(dir)) {
        if (!same_name_ignoring_case(entry->d_name, name)) continue;
        host = entry->d_name;
        break;
    }
    closedir(dir);
    return host;
}

namespace {

// Identities that keep_listing could not keep (too large, changes not reported).
std::vector<std::pair<dev_t, ino_t>> refused;
constexpr std::size_t refused_limit = 64;

bool roomForAnother() {
    return cache.size() < cached_directory_limit && keptNames() < cached_name_limit;
}

}  // namespace

void refresh_directory_listings() {
    if (notifier >= 0) applyReportedChanges();
}

const DirectoryListing* kept_listing(dev_t device, ino_t inode) {
    for (CachedDirectory& entry : cache)
        if (entry.device == device && entry.inode == inode) {
            entry.lastUse = ++useClock;
            return &entry.listing;
        }
    return nullptr;
}

const DirectoryListing* keep_listing(const std::string& directory, dev_t device, ino_t inode) {
    if (notifierFailed || !roomForAnother()) return nullptr;
    const std::pair<dev_t, ino_t> identity{device, inode};
    if (std::find(refused.begin(), refused.end(), identity) != refused.end()) return nullptr;
    onlyWithoutDropping = true;
    const DirectoryListing* listing = directory_listing(directory);
    onlyWithoutDropping = false;
    if (listing != nullptr && listing != &uncached && listing->device == device && listing->inode == inode)
        return listing;
    if (listing != nullptr && refused.size() < refused_limit) refused.push_back(identity);
    return nullptr;
}

int kept_folder(dev_t device, ino_t inode) {
    for (const CachedDirectory& entry : cache)
        if (entry.device == device && entry.inode == inode) return entry.folder;
    return -1;
}

void remember_kind(const DirectoryListing& listing, const std::string& host, NameKind kind) {
    for (CachedDirectory& entry : cache)
        if (&entry.listing == &listing) {
            auto found = entry.listing.kinds.find(host);
            if (found != entry.listing.kinds.end()) found->second = kind;
        }
}

std::uint64_t follow_path(const std::string& path) {
    if (!notifierReady() || path.empty() || path[0] != '/') return 0;
    const std::uint64_t generation = pathGeneration;
    std::vector<std::string> directories{"/"};
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        directories.push_back(path.substr(0, at));
    if (path != "/") directories.push_back(path);
    std::vector<int> added;
    for (const std::string& directory : directories) {
        int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool reported = fd >= 0 && changesAreReported(fd);
        if (fd >= 0) close(fd);
        int watch = reported ? inotify_add_watch(notifier, directory.c_str(), path_changes | IN_MASK_ADD) : -1;
        if (watch < 0) return 0;
        added.push_back(watch);
    }
    // Checked once every directory is watched: a link put in later comes with a report.
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr || path != real) return 0;   // through a link
    for (int watch : added)
        if (std::find(pathWatches.begin(), pathWatches.end(), watch) == pathWatches.end()) pathWatches.push_back(watch);
    return generation;
}

bool path_followed_since(std::uint64_t generation) {
    if (notifier < 0 || generation == 0) return false;
    applyReportedChanges();
    return generation == pathGeneration;
}

void forget_directory_listings() { forgetAll(); }

void start_keeping_listings() { keeping = true; }

void settle_lookups() {
    settled = false;
    if (notifier >= 0) applyReportedChanges();
    settled = true;
}

void unsettle_lookups() { settled = false; }

void keep_no_listings() {
    if (notifier >= 0) {
        removeEveryWatch();
        spentNotifier = notifier;
        notifier = -1;
    }
    notifierFailed = true;
}

void let_go_of_listings() {
    if (notifier >= 0) {
        removeEveryWatch();
        spentNotifier = notifier;
        notifier = -1;
    }
    if (spentNotifier < 0) return;
    // The kernel frees removed watches in the background once this processor has been
    // through its scheduler; a close that finds them not yet freed waits for them (up to
    // some 20 ms on a busy machine). A pause of a microsecond lets it free them first.
    const timespec pause{0, 1000};
    nanosleep(&pause, nullptr);
    close(spentNotifier);
    spentNotifier = -1;
}

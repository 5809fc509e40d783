// Directory listings kept between name lookups, so that finding a name without regard to
// case (or a name that does not exist yet) does not read the whole directory every time.
//
// A listing is kept only for a directory on a local file system, and only while the kernel
// reports every change to it (inotify, for changes by any process on this machine, this
// one included). Before each use, every change reported so far is applied, so a listing is
// exact for every change that had finished when the lookup began. When a change cannot be
// known (no notifications, events lost, a network file system), the directory is read
// again for that lookup, as if nothing were kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

// What a directory says about one of its names: its inode and DT_ type as the directory
// read gave them, or as found later by lstat; type 0 (DT_UNKNOWN) while not known.
struct NameKind {
    ino_t inode = 0;
    unsigned char type = 0;
};

// Names as keys that a name in hand finds without a string of its own.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};
template <typename Value>
using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

// The names of one directory ("." and ".." left out), keyed by their upper-case form (a-z
// folded); names that differ only in case share a key, in the order they were seen.
struct DirectoryListing {
    NameMap<std::vector<std::string>> names;
    NameMap<NameKind> kinds;   // by host name
    std::size_t count = 0;
    dev_t device = 0;          // the directory itself
    ino_t inode = 0;
    bool searchable = false;   // this process may look up names in it (kept listings)
};

// The names in a host directory as they are now. Null, with errno set, when the directory
// cannot be read. The listing stays valid until the next call.
const DirectoryListing* directory_listing(const std::string& directory);

// The host name in a directory that is the name without regard to case (the first the
// directory gives); "" when none, or when the directory cannot be read. Through the
// listing (directory_listing) once listings are kept, else by one read of the directory
// that keeps nothing of it.
std::string name_in_directory(const std::string& directory, std::string_view name);

// Walking a name part by part from a directory whose identity is known, through kept
// listings only, so that no part needs a stat of its own. refresh_directory_listings
// applies every change reported so far, once at the start of the walk; kept_listing finds
// a kept directory by its identity as of that refresh (null when it is not kept); and
// keep_listing reads a directory met on the walk and keeps it, when there is room and it
// can be kept (null otherwise, and never again for that identity). A kind found by lstat
// is remembered with remember_kind: every later change to the name is reported.
// The pointers stay valid until the next call of any of these.
void refresh_directory_listings();
const DirectoryListing* kept_listing(dev_t device, ino_t inode);
const DirectoryListing* keep_listing(const std::string& directory, dev_t device, ino_t inode);
void remember_kind(const DirectoryListing& listing, const std::string& host, NameKind kind);
// A descriptor of the kept directory of that identity (opened with O_PATH), through which
// a name in it is changed without the path walk; -1 when it is not kept. Valid until the
// next call of any of the operations above.
int kept_folder(dev_t device, ino_t inode);

// Following where an absolute path leads, so that it need not be stated again for each
// lookup. follow_path watches every directory on it (before the caller states it) and
// returns a generation, 0 when the path cannot be followed: it goes through a link, or
// lies partly on a file system whose changes are not all reported. path_followed_since
// applies every change reported so far and answers whether, since that generation, no
// directory on any followed path was moved, removed or unmounted; the path then leads
// where the stat taken after follow_path found. (A file system mounted over a directory
// on the path is not reported.)
std::uint64_t follow_path(const std::string& path);
bool path_followed_since(std::uint64_t generation);

// Lookups settled (settle_lookups in dosfiles.h) take in no change reports until
// unsettle_lookups, which every operation but a lookup calls at its start, and a rename
// after its rename.
void unsettle_lookups();

// The program's rights changed (it took another user's): what the listings know of what
// it may search no longer holds, so they go, with the followed paths.
void forget_directory_listings();

// The program ends: the listings and their watches go (those that keep_no_listings let
// go of earlier are freed by now). The watches are removed first and the kernel given a
// moment to free them, so that the close need not wait for it.
void let_go_of_listings();

// At most this many directories, and this many names in all of them, are kept; a larger
// directory is read again each time.
inline constexpr std::size_t cached_directory_limit = 32;
inline constexpr std::size_t cached_name_limit = 50000;

// Listings are kept only once the program has resolved this many names: a short run's
// lookups cost less by lstat and a directory read for each than by reading, watching and
// at the end letting go of every directory on their way. start_keeping_listings is
// called then; before it no directory is kept and no change report is followed.
inline constexpr unsigned lookups_before_keeping = 128;
void start_keeping_listings();

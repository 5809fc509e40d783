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
#include <string>
#include <unordered_map>
#include <vector>

// The names of one directory ("." and ".." left out), keyed by their upper-case form (a-z
// folded); names that differ only in case share a key, in the order they were seen.
struct DirectoryListing {
    std::unordered_map<std::string, std::vector<std::string>> names;
    std::size_t count = 0;
};

// The names in a host directory as they are now. Null, with errno set, when the directory
// cannot be read. The listing stays valid until the next call.
const DirectoryListing* directory_listing(const std::string& directory);

// At most this many directories, and this many names in all of them, are kept; a larger
// directory is read again each time.
inline constexpr std::size_t cached_directory_limit = 8;
inline constexpr std::size_t cached_name_limit = 50000;

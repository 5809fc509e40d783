// For a tool that works on a host file with host calls of its own (the archiver rewrites
// an archive in place): where a DOS name lies on the host, and whether the user may
// write it there.
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

// The host path of the existing file or directory that a DOS name leads to; false when
// the name does not resolve or nothing of that name exists (a file named like the null
// device is a file).
bool existing_host_path(std::string_view dos_name, std::string& host_path);

// The host path a DOS name leads to, whether anything has that name or not (the parts
// that exist as the host spells them); "" when it leads nowhere (a drive that is not
// mapped, a wildcard).
std::string host_path_of(std::string_view dos_name);
// Whether an absolute host path lies inside the root of a mapped drive.
bool on_a_drive(const std::string& host_path);

// The host path with every link on it followed (realpath), or the path as it is when
// that cannot be done (nothing of that name yet, a folder that cannot be searched).
std::string followed_host_path(const std::string& host_path);

// True when two stats are of one file (its device and inode), whatever names led to it.
inline bool same_host_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file is read-only when the user may not write it (or it carries no write bit).
bool is_read_only(const std::string& host_path, const struct stat& info);

// Deleting, renaming and finding files; directories, drives and free space.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "dir_cache.h"
#include "dos_names.h"
#include "dosfiles.h"
#include "error_state.h"
#include "host_paths.h"
#include "letter_case.h"
#include "no_replace_rename.h"
#include "numbered_files.h"
#include "operation_start.h"

namespace {

// How often byte occurs in [from, end).
std::size_t countOf(char byte, const char* from, const char* end) {
    // Each memchr starts at the byte after the last hit. A hit on the final byte leaves 0 bytes to
    // search, which ends the loop.
    std::size_t count = 0;
    while ((from = static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)))) != nullptr) {
        ++count;
        ++from;
    }
    return count;
}

// Resolves a name of one existing file for a tool operation; false with the tool error
// set.
bool existingFile(std::string_view name, ResolvedName& resolved, struct stat& info) {
    if (!tool_name_usable(name)) return false;
    int dosError = resolve_existing(name, resolved, 2);
    // stat follows a link, so info describes the file it leads to. A link that leads nowhere
    // passes resolve_existing, fails here with ENOENT and becomes error 2.
    if (dosError == 0 && stat(resolved.path.c_str(), &info) != 0)
        dosError = dos_error_from_errno(errno, !resolved.parent_exists);
    if (dosError == 0 && S_ISDIR(info.st_mode)) dosError = 2;   // not a file
    fail_tool_with_dos_error(dosError);
    return dosError == 0;
}

// The drive named by the first letter of a text ("" the current drive); 0 when that
// drive is not mapped.
int namedDrive(std::string_view drive) {
    if (drive.empty()) return current_drive_letter();
    const int letter = upper_case(static_cast<unsigned char>(drive[0]));
    return drive_mapped(letter) ? letter : 0;
}

// Matches of a pattern for the tool operations, sorted; false with the tool error set.
bool matchesOf(std::string_view pattern, std::vector<std::string>& names) {
    names.clear();
    if (!tool_name_usable(pattern)) return false;
    ResolvedPattern where;
    int dosError = resolve_pattern(pattern, where);
    if (dosError == 0) dosError = find_files(where, names);
    fail_tool_with_dos_error(dosError);
    // Names that differ only in letter case compare equal here, so their order among themselves is
    // not fixed.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return dos_upper(a) < dos_upper(b);
    });
    return dosError == 0;
}

}  // namespace

// Failures go to fail_file_operation as DOS numbers, not as tool errors. The first file that
// cannot be deleted ends the work, and the files deleted before it stay deleted. A pattern that
// matches nothing is error 2, and so is an empty pattern, for which find_files returns no names.
void delete_files(std::string_view pattern) {
    begin_file_operation();
    ResolvedPattern where;
    std::vector<std::string> names;
    int dosError = resolve_pattern(pattern, where);
    if (dosError == 0) dosError = find_files(where, names);
    if (dosError != 0) return fail_file_operation(dosError);
    if (names.empty()) return fail_file_operation(2);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = host_join(where.directory.path, name);
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) continue;   // gone meanwhile
        // unlink asks for write rights on the directory, not on the file, so a read-only file has
        // to be refused before it.
        if (is_read_only(path, info)) return fail_file_operation(5);
        if (unlink(path.c_str()) != 0) return fail_file_operation(dos_error_from_errno(errno));
    }
}

void delete_file(std::string_view name) {
    begin_tool_operation();
    ResolvedName resolved;
    struct stat info {};
    if (!existingFile(name, resolved, info)) return;
    if (is_read_only(resolved.path, info)) return fail_tool_with_dos_error(5);
    if (unlink(resolved.path.c_str()) != 0) fail_tool_with_dos_error(dos_error_from_errno(errno));
}

void rename_file(std::string_view old_name, std::string_view new_name) {
    begin_lookup_operation();
    ResolvedName from, to;
    if (!tool_name_usable(old_name) || !tool_name_usable(new_name)) return;
    int dosError = resolve_name(old_name, from);
    if (dosError == 0 && !from.exists) dosError = from.parent_exists ? 2 : 3;
    // resolve_next_name takes over the look at the drive's root made for old_name when both are on
    // one drive. Its error 2 (a wildcard in the last part, or a zero byte) becomes 3, so that it
    // does not read as a missing old file.
    if (dosError == 0 && (dosError = resolve_next_name(new_name, to)) == 2) dosError = 3;
    if (dosError == 0 && (from.parts.empty() || to.parts.empty())) dosError = 5;
    if (dosError == 0 && from.drive != to.drive) dosError = 17;
    if (dosError == 0 && !to.parent_exists) dosError = 3;
    if (dosError != 0) return fail_tool_with_dos_error(dosError);
    // Names are found without regard to case, so giving README.TXT the new name readme.txt in its
    // own folder also ends here with 58.
    if (to.exists) return fail_tool_operation(58);
    // Through the kept folders the names were found in, where both are: no path walk.
    const int fromFolder = from.in_kept_folder ? kept_folder(from.folder_device, from.folder_inode) : -1;
    const int toFolder = to.in_kept_folder ? kept_folder(to.folder_device, to.folder_inode) : -1;
    // The descriptors are used as a pair: when one folder is not kept (-1), both names go by their
    // full paths.
    int error = fromFolder >= 0 && toFolder >= 0
                    ? rename_without_replacing(fromFolder, from.parts.back().c_str(), toFolder, to.parts.back().c_str())
                    : rename_without_replacing(AT_FDCWD, from.path.c_str(), AT_FDCWD, to.path.c_str());
    // A rename starts as a lookup, which leaves settled lookups settled. They are unsettled after
    // the host rename, or later lookups could still show the old name.
    unsettle_lookups();
    if (error == 0) return;
    // The new name was taken after it was looked up. Tested before the general mapping, which
    // would turn EEXIST into 5 and so into tool error 75.
    if (error == EEXIST) return fail_tool_operation(58);
    fail_tool_with_dos_error(dos_error_from_errno(error, !to.parent_exists));
}

int file_exists(std::string_view name) {
    begin_lookup_operation();
    std::vector<std::string> names;
    if (!matchesOf(name, names)) return 0;
    return names.empty() ? 0 : -1;
}

int plain_file(std::string_view name) {
    begin_lookup_operation();
    if (!tool_name_usable(name)) return 0;
    ResolvedName resolved;
    struct stat info {};
    if (resolve_existing(name, resolved, 2) != 0) return 0;
    // A kind known from a kept listing saves the lstat. A link answers 0 on both ways, even one to
    // a regular file.
    if (resolved.known_kind != 0) return resolved.known_kind == DT_REG ? -1 : 0;
    if (lstat(resolved.path.c_str(), &info) != 0) return 0;
    return S_ISREG(info.st_mode) ? -1 : 0;
}

std::int64_t plain_file_size(std::string_view name) {
    begin_lookup_operation();
    if (!tool_name_usable(name)) return -1;
    ResolvedName resolved;
    if (resolve_existing(name, resolved, 2) != 0) return -1;
    if (resolved.known_kind != 0 && resolved.known_kind != DT_REG) return -1;
    // This size comes from an lstat made during this same walk, so no second look is needed.
    if (resolved.looked_size >= 0) return resolved.looked_size;
    struct stat info {};
    // resolve_existing refuses a drive's root here, so parts.back() exists. The descriptor has to
    // be used before the next call into the listings, which may end it.
    const int folder = resolved.in_kept_folder ? kept_folder(resolved.folder_device, resolved.folder_inode) : -1;
    const int looked = folder >= 0 ? fstatat(folder, resolved.parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW)
                                   : lstat(resolved.path.c_str(), &info);
    return looked == 0 && S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : -1;
}

int name_taken(std::string_view name) {
    begin_lookup_operation();
    if (!tool_name_usable(name)) return 0;
    ResolvedName resolved;
    struct stat info {};
    if (resolve_name(name, resolved) != 0 || resolved.parts.empty()) return 0;
    // A kind of 0 does not mean that the name is free: its directory may not be kept. lstat then
    // decides, and counts a directory or a link that leads nowhere as taken.
    if (resolved.known_kind != 0) return -1;
    return lstat(resolved.path.c_str(), &info) == 0 ? -1 : 0;
}

int same_file(std::string_view first, std::string_view second) {
    begin_tool_operation();
    if (!tool_name_usable(first) || !tool_name_usable(second)) return 0;
    ResolvedName a, b;
    struct stat infoA {}, infoB {};
    if (resolve_name(first, a) != 0 || resolve_name(second, b) != 0 || stat(a.path.c_str(), &infoA) != 0 ||
        stat(b.path.c_str(), &infoB) != 0)
        return 0;
    return S_ISREG(infoA.st_mode) && same_host_file(infoA, infoB) ? -1 : 0;
}

int count_files(std::string_view pattern) {
    begin_tool_operation();
    std::vector<std::string> names;
    // The result is not needed: on a failure the list is empty, so 0 is returned with the tool
    // error set.
    matchesOf(pattern, names);
    return names.size() > 32767 ? 32767 : static_cast<int>(names.size());
}

// The first element carries the pattern in, and the matches go out from the second on. Each
// element is checked as its turn comes, so after error 83 the elements before it are already
// filled; those beyond the last match keep their old text.
void list_files(std::vector<std::string>& names) {
    begin_tool_operation();
    if (names.empty()) return fail_tool_operation(83);
    std::vector<std::string> found;
    if (!matchesOf(names[0], found)) return;
    for (std::size_t k = 0; k < found.size(); ++k) {
        if (k + 1 >= names.size()) return fail_tool_operation(83);   // more than the array holds
        std::string& element = names[k + 1];
        if (element.size() < 12) return fail_tool_operation(83);
        element = dos_upper(found[k]);
        if (element.size() < 12) element.resize(12, ' ');
    }
}

void file_sizes(std::string_view directory, const std::vector<std::string>& names, std::vector<std::int64_t>& sizes) {
    begin_tool_operation();
    sizes.assign(names.size(), -1);
    std::string pattern(directory);
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' && pattern.back() != ':') pattern += '\\';
    pattern += "*.*";
    if (!tool_name_usable(pattern)) return;
    ResolvedPattern where;
    int dosError = resolve_pattern(pattern, where);
    const int folder = dosError == 0 ? open(where.directory.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dosError == 0 && folder < 0) dosError = dos_error_from_errno(errno, true);
    if (dosError != 0) return fail_tool_with_dos_error(dosError);
    // A file as the file search finds it: a regular file, or a link to one.
    auto sizeOf = [folder](const std::string& host, std::int64_t& size) {
        struct stat info {};
        // 0 means not found and sends the caller on to the directory's names; -1 is another
        // failure and 1 is a hit, and both settle the name. A hit that is no regular file leaves
        // size as it was.
        if (fstatat(folder, host.c_str(), &info, 0) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
        if (S_ISREG(info.st_mode)) size = info.st_size;
        return 1;
    };
    // Most names are found as they are written; the others through the directory's names,
    // read once, without regard to case.
    const DirectoryListing* listing = nullptr;
    // Kept apart from the pointer, so that a directory that cannot be read is tried once and not
    // for each name.
    bool listed = false;
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (sizeOf(names[k], sizes[k]) != 0) continue;
        if (!listed) {
            listed = true;
            if (where.directory.known_searchable_directory) {
                // kept_listing answers as of the last refresh, so the refresh comes first. The
                // pointer then serves the rest of the loop, which must make no further call into
                // the listings.
                refresh_directory_listings();
                listing = kept_listing(where.directory.device, where.directory.inode);
            }
            if (listing == nullptr) listing = directory_listing(where.directory.path);
        }
        if (listing == nullptr) continue;
        const auto found = listing->names.find(dos_upper(names[k]));
        if (found == listing->names.end()) continue;
        // With a directory Foo and a file foo, a search for FOO passes over Foo, whose size stays
        // -1, and takes foo.
        for (const std::string& host : found->second)
            if (host != names[k] && sizeOf(host, sizes[k]) > 0 && sizes[k] >= 0) break;
    }
    close(folder);
}

std::int32_t count_lines(std::string_view name, std::string& buffer) {
    begin_tool_operation();
    if (buffer.size() < 256) {
        fail_tool_operation(83);
        return -1;
    }
    ResolvedName resolved;
    struct stat info {};
    if (!existingFile(name, resolved, info)) return -1;
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place since it was
    // looked at; fstat on the descriptor then checks what was really opened.
    int fd = open(resolved.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        fail_tool_with_dos_error(dos_error_from_errno(errno));
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        fail_tool_with_dos_error(5);
        return -1;
    }
    // CRs are counted; a file that holds none at all has its lines end at LF, as
    // read_line reads it, so its LFs are counted too until the first CR shows.
    long long lines = 0, lfs = 0;
    bool anyByte = false;
    char lastNotLf = 0, lastByte = 0;
    bool sawNotLf = false;
    for (;;) {
        long got = read_some(fd, buffer.data(), buffer.size());
        if (got < 0) {
            int error = errno;
            close(fd);
            fail_tool_with_dos_error(dos_error_from_errno(error));
            return -1;
        }
        if (got == 0) break;
        anyByte = true;
        const char* const block = buffer.data();
        const char* const end = block + got;
        lines += countOf('\r', block, end);
        if (lines == 0) lfs += countOf('\n', block, end);
        lastByte = end[-1];
        // Goes back over the LFs at the end of the block. A block of LFs alone leaves lastNotLf
        // from the block before, so a CR and its LF split between two reads still count as one
        // line end.
        for (const char* last = end; last != block; --last) {
            if (last[-1] != '\n') {
                lastNotLf = last[-1];
                sawNotLf = true;
                break;
            }
        }
    }
    close(fd);
    // Without CRs, "a\nb" has 1 LF and ends in b, so 2 lines; "a\nb\n" has 2 as well. With CRs,
    // "a\r\nb" has 1 and text after it, so 2; "a\r\nb\r\n" has 2 and none is added. An empty file
    // has 0.
    if (lines == 0) lines = lfs + (anyByte && lastByte != '\n' ? 1 : 0);
    else if (!(sawNotLf && lastNotLf == '\r')) ++lines;
    return lines > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(lines);
}

// Gives back a DOS error and sets no tool error itself. The drive's directory changes only once
// the checks have passed, so a failure leaves it as it was.
int enter_directory(std::string_view path) {
    ResolvedName resolved;
    int dosError = resolve_name(path, resolved);
    if (dosError == 2) dosError = 3;
    struct stat info {};
    const bool known = resolved.exists && resolved.known_searchable_directory;
    if (dosError == 0 && !known && (!resolved.exists || stat(resolved.path.c_str(), &info) != 0 ||
                                    !S_ISDIR(info.st_mode)))
        dosError = 3;
    if (dosError == 0 && !known && access(resolved.path.c_str(), X_OK) != 0)
        dosError = dos_error_from_errno(errno);
    if (dosError != 0) return dosError;
    set_drive_parts(resolved.drive, resolved.parts);
    // Another drive's directory is noted in the drive table alone; the process moves only with the
    // current drive.
    if (resolved.drive == current_drive_letter()) follow_host_directory(resolved.path);
    return 0;
}

void change_directory(std::string_view path) {
    begin_lookup_operation();
    if (!tool_name_usable(path)) return;
    fail_tool_with_dos_error(enter_directory(path));
}

std::string current_directory(std::string_view drive) {
    begin_tool_operation();
    int letter = namedDrive(drive);
    if (letter == 0) {
        fail_tool_with_dos_error(15);
        return {};
    }
    return drive_dos_directory(letter);
}

int current_drive() {
    begin_tool_operation();
    return current_drive_letter();
}

int last_drive() {
    // Stops at the first gap above the current drive: with C, D and F mapped and C current, the
    // answer is D.
    int letter = current_drive_letter();
    while (letter < 'Z' && drive_mapped(letter + 1)) ++letter;
    return letter;
}

namespace {

// The free bytes of the file system under the drive's root, saturated at limit; 0 and
// tool error 77 for a drive that is not mapped or cannot be measured.
long long freeBytes(std::string_view drive, long long limit) {
    begin_tool_operation();
    int letter = namedDrive(drive);
    struct statvfs info {};
    if (letter == 0 || statvfs(drive_root(letter).c_str(), &info) != 0) {
        fail_tool_with_dos_error(15);
        return 0;
    }
    unsigned long long unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    unsigned long long blocks = info.f_bavail;
    // Tested by division, since the product could overflow. With limit 2147483647 and units of
    // 4096, 524287 blocks still fit, and 524288 or more give the limit.
    if (unit != 0 && blocks > static_cast<unsigned long long>(limit) / unit) return limit;
    return static_cast<long long>(blocks * unit);
}

}  // namespace

std::int32_t disk_free(std::string_view drive) { return static_cast<std::int32_t>(freeBytes(drive, INT32_MAX)); }

std::int64_t disk_free_64(std::string_view drive) { return freeBytes(drive, INT64_MAX); }

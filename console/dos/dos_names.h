// DOS drives, directories and names on the host.
//
// Drive letters map to host directories (DOS_DRIVES="C=/srv/bbs;D=/mnt/files"; C is /
// unless mapped). Each drive keeps its own current directory, held here. A name is
// resolved part by part: `\` and `/` separate, `X:` picks a drive, `.` and `..` are
// resolved on the DOS path (never above the drive's root, never through a host link's
// own `..`), and each part is found without regard to case, an exact match first.
// Parts that do not exist are kept as written, so new files are created as written.
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include "host_files.h"
#include "letter_case.h"

// ---- drives ------------------------------------------------------------------------

// Reads the drive table from dos_drives (may be null) and takes the current drive and
// its directory from the working directory. False with a message in problem when the
// table is malformed or the working directory lies on no drive.
bool start_drives(const char* dos_drives, const std::string& working_directory,
                  std::string& problem);

bool drive_mapped(int letter);                  // 'A'..'Z'; lower case accepted
const std::string& drive_root(int letter);      // host directory ("/" or "/srv/bbs")
int current_drive_letter();
void set_current_drive_letter(int letter);
// The parts of the drive's current directory, as they are named on the host.
const std::vector<std::string>& drive_parts(int letter);
void set_drive_parts(int letter, std::vector<std::string> parts);
// The host path of the drive's current directory.
std::string drive_host_directory(int letter);
// "\" followed by the drive's current directory, in upper case, as DOS shows it.
std::string drive_dos_directory(int letter);
// The DOS name ("C:\USR\BIN" in host spelling) of an absolute host path, on the drive
// whose root holds it most closely; "" when it lies on no drive.
std::string dos_name_of_host_path(const std::string& host_path);
// Maps the last free drive letter (from Z down) to a host directory, for this process
// only; returns the letter, or 0 when every letter is taken.
int map_spare_drive(const std::string& host_directory);

// ---- names -------------------------------------------------------------------------

struct ResolvedName {
    int drive = 'C';
    std::vector<std::string> parts;   // from the drive's root, host spelling
    std::string path;                 // the host path
    bool exists = false;              // the whole name exists on the host
    bool parent_exists = true;        // every directory part exists as a directory
    // NUL (any directory, any extension): the null device in a command line's
    // redirection, and for open_file when no host file has that name. A real file of
    // that name is a file like any other, and copy_file never copies into the device,
    // so no file is ever copied into nothing and then deleted.
    bool is_device_nul = false;
    // The whole name is known to be a directory (not through a link) that this process
    // may search, from the directory listings kept exact (dir_cache.h); false when not
    // known either way.
    bool known_searchable_directory = false;
    dev_t device = 0;   // that directory's identity, when known
    ino_t inode = 0;
    // The whole name's kind (DT_REG, DT_DIR, DT_LNK, ...) as a kept listing gives it,
    // exact like the listing; 0 when not known so.
    unsigned char known_kind = 0;
    // The whole name's length when the walk had to look at it (a plain file whose kind its
    // listing did not know yet), else -1.
    std::int64_t looked_size = -1;
    // The last part was looked up in a kept listing, of the folder of this identity
    // (kept_folder gives a descriptor of it).
    bool in_kept_folder = false;
    dev_t folder_device = 0;
    ino_t folder_inode = 0;
};

// Resolves one name (no wildcards allowed). Returns 0, or the DOS error: 15 invalid
// drive, 3 a wildcard or a missing directory part, 2 a wildcard in the last part.
int resolve_name(std::string_view name, ResolvedName& out);

// The same for a name that must lead to something that exists and is no drive's root:
// also 2 (3 when a directory part is missing) when nothing has the name, and root_error
// for a drive's root.
int resolve_existing(std::string_view name, ResolvedName& out, int root_error);

// The same for the second name of an operation, resolved right after the first and
// before the operation changes anything: on the same drive the drive root's identity and
// the change reports read for the first name serve it too, so both names are seen as
// they were when the operation began.
int resolve_next_name(std::string_view name, ResolvedName& out);

// A pattern search: the directory part (everything up to the last `\`, `/` or `:`)
// resolved as a directory, and the last part kept as the pattern.
struct ResolvedPattern {
    ResolvedName directory;
    std::string pattern;
};
int resolve_pattern(std::string_view name, ResolvedPattern& out);

// The regular files of a directory that match a pattern, in no particular order;
// names as on the host. Returns 0 or the DOS error (3 no such directory).
int find_files(const ResolvedPattern& where, std::vector<std::string>& names);

// DOS wildcard matching without regard to case: `*` fills the rest of the name or of
// the extension, `?` is one character or none at the end of the part. A name's
// extension follows its last dot.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);
bool has_wildcards(std::string_view name);

// Longest name the directory and tool operations accept.
inline constexpr std::size_t dos_name_limit = 64;

// ---- error numbers -----------------------------------------------------------------

// Host errno -> DOS error number; parent_missing turns "no such file" into "path not
// found".
int dos_error_from_errno(int host_errno, bool parent_missing = false);
// A write failed for want of room: no space, the quota, the file size limit.
bool disk_full(int host_errno);
// DOS error number -> tool error number.
int tool_error_from_dos(int dos_error);

// Sets the tool error number for a DOS error.
void fail_tool_with_dos_error(int dos_error);
// A name for a directory or tool operation: false (tool error 64 set) when it is empty
// or longer than dos_name_limit.
bool tool_name_usable(std::string_view name);

// The host's own working directory follows the current DOS directory, though nothing
// here depends on it (every host path is absolute, a child starts in the DOS directory):
// a change into the directory already entered is not made again.
void follow_host_directory(const std::string& path);

// Makes a directory the current directory of its drive (the current drive stays);
// returns 0 or the DOS error. Sets no error number.
int enter_directory(std::string_view path);

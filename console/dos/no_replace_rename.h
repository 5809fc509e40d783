// A rename that never replaces a file, for rename_file and for a copy put in place of a
// target that did not exist.
#pragma once

// Renames from (in the folder from_dir) to to (in to_dir); either folder a descriptor, or
// AT_FDCWD for a path. 0, or the host errno of the failure: EEXIST when the new name is
// taken. Where the file system has no such rename, a hard link never replaces either;
// where it has no hard links either (a FUSE FAT mount, some network file systems) the new
// name is checked and then renamed. That last way has a window: a file made under the
// new name by another program between the check and the rename is replaced by it. Such a
// file system offers nothing that closes it; the check is the last call before the
// rename, so the window is one system call wide.
int rename_without_replacing(int from_dir, const char* from, int to_dir, const char* to);

// Flushing files and folders to disk. A file system or device that keeps no flush of its
// own (EINVAL: a pipe, /dev/null; EROFS: nothing can have changed) has nothing to flush,
// which is no failure.
#pragma once

#include <string>

// The result of an fsync or fdatasync: true when it failed (errno tells why).
bool flush_failed(int result);
// Flushes a folder's entries; false when the disk reports a failure.
bool flush_folder(const std::string& path);

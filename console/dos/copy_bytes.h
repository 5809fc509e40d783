// Copying the bytes of one open file into another, shared by copy_file and replace_file.
#pragma once

#include <cstddef>

// Copies everything from the position of `from` to its end, to the position of `to`: in
// the kernel where the file system offers it (a reflink of a whole file, else
// copy_file_range), else through the buffer with read and write. Where the kernel refuses
// (across some file systems, near a file size limit, on a file system without it) the
// copy goes on through the buffer from where the kernel stopped, so a refusal never
// turns into a failure of its own. Returns 0, or the host errno of the failure, with
// read_failed telling whether it was the read side.
int copy_bytes(int from, int to, char* buffer, std::size_t size, bool& read_failed);

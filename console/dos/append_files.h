// Files opened for append (inside the console library). The new text goes in place of
// the DOS end-of-file marks (Ctrl-Z, 1Ah) the file ends with, where every DOS reader
// would otherwise stop before it; and an append that cannot be written whole leaves the
// file as it was when it was opened: cut back to its old length, its marks put back,
// and every later write to it before it is closed refused as well.
#pragma once

#include <sys/types.h>

// Where the Ctrl-Z bytes that a file of the given length ends with begin (the length when
// there are none); -1 when the file cannot be read (errno set) or is shorter than that.
off_t end_marks_start(int descriptor, off_t length);

// Sets the position of a file just opened for append: the first of the Ctrl-Z bytes it
// ends with, else its end. False (errno set) when the file cannot be read or positioned.
bool start_append(int descriptor);
// False when an append to the file failed before: the write is refused.
bool append_writable(int descriptor);
// A write to the file failed: the file is cut back (nothing for a file not appended).
void cut_back_append(int descriptor);
// The file (open here through descriptor, maybe not for append) was cut to length: a
// later cut back of any append to it goes no further than that.
void append_cut(int descriptor, off_t length);
// The file is closed.
void end_append(int descriptor);
